# JPEG against djpeg: pictures generated and encoded with cjpeg at test time (libjpeg-turbo-progs).
add_executable(jpeg_djpeg_runner ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_djpeg_runner.cpp)
target_link_libraries(jpeg_djpeg_runner PRIVATE tamrel_all)
target_include_directories(jpeg_djpeg_runner PRIVATE ${PROJECT_SOURCE_DIR}/tests)
add_test(NAME image/jpeg_djpeg
         COMMAND jpeg_djpeg_runner ${CMAKE_CURRENT_BINARY_DIR}/jpeg_djpeg_work
                 --deviations ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_deviations.txt
         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
