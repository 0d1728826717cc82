# The WebP project's decoder test vectors against the reference decoder's RGBA checksums.
add_executable(webp_suite_runner ${CMAKE_CURRENT_SOURCE_DIR}/webp_suite_runner.cpp)
target_link_libraries(webp_suite_runner PRIVATE tamrel_all)
target_include_directories(webp_suite_runner PRIVATE ${PROJECT_SOURCE_DIR}/tests)
file(GLOB webp_vectors CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/data/webp/*.webp)
add_test(NAME image/webp_vectors
         COMMAND webp_suite_runner --deviations ${CMAKE_CURRENT_SOURCE_DIR}/webp_deviations.txt
                 --md5 ${PROJECT_SOURCE_DIR}/tests/data/webp/libwebp_tests.md5
                 --md5 ${PROJECT_SOURCE_DIR}/tests/data/webp/reference_images.md5 ${webp_vectors}
         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
