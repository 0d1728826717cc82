# gumbo, when installed, is parsed against in bench_html_parse for comparison only; it is never
# linked into tamrel. No test needs it, so it is not in test.sh's package list: install Debian's
# libgumbo-dev by hand to get the comparison (apt-get install libgumbo-dev).
find_library(GUMBO_LIBRARY gumbo)
find_path(GUMBO_INCLUDE gumbo.h)
if(GUMBO_LIBRARY AND GUMBO_INCLUDE AND TARGET bench_html_parse)
  target_compile_definitions(bench_html_parse PRIVATE TAMREL_HAVE_GUMBO=1)
  target_include_directories(bench_html_parse PRIVATE ${GUMBO_INCLUDE})
  target_link_libraries(bench_html_parse PRIVATE ${GUMBO_LIBRARY})
endif()
# cairo, when installed, fills and rasterises the same shapes in bench_graphics_fill,
# bench_graphics_raster and bench_paint, and draws the same text in bench_paint_text, for
# comparison only; it is never linked into tamrel.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(BENCH_CAIRO QUIET IMPORTED_TARGET cairo)
endif()
foreach(target bench_graphics_fill bench_graphics_raster bench_paint bench_paint_text)
  if(BENCH_CAIRO_FOUND AND TARGET ${target})
    target_compile_definitions(${target} PRIVATE TAMREL_HAVE_CAIRO=1)
    target_link_libraries(${target} PRIVATE PkgConfig::BENCH_CAIRO)
  endif()
endforeach()

# FreeType, when installed, loads and decomposes the same glyphs in bench_font_outlines for
# comparison only; it is never linked into tamrel.
if(PkgConfig_FOUND AND TARGET bench_font_outlines)
  pkg_check_modules(FREETYPE QUIET freetype2)
  if(FREETYPE_FOUND)
    target_compile_definitions(bench_font_outlines PRIVATE TAMREL_HAVE_FREETYPE=1)
    target_include_directories(bench_font_outlines PRIVATE ${FREETYPE_INCLUDE_DIRS})
    target_link_libraries(bench_font_outlines PRIVATE ${FREETYPE_LINK_LIBRARIES})
  endif()
endif()

# zlib and libpng, when installed, inflate, deflate and decode the same data in bench_image_codecs
# for comparison only; they are never linked into tamrel (Debian: zlib1g-dev, libpng-dev).
if(TARGET bench_image_codecs)
  find_package(ZLIB QUIET)
  find_package(PNG QUIET)
  if(ZLIB_FOUND OR PNG_FOUND)
    target_sources(bench_image_codecs PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/peers/zlib_png_peer.cpp)
  endif()
  if(ZLIB_FOUND)
    target_compile_definitions(bench_image_codecs PRIVATE TAMREL_HAVE_ZLIB=1)
    target_link_libraries(bench_image_codecs PRIVATE ZLIB::ZLIB)
  endif()
  if(PNG_FOUND)
    target_compile_definitions(bench_image_codecs PRIVATE TAMREL_HAVE_LIBPNG=1)
    target_link_libraries(bench_image_codecs PRIVATE PNG::PNG)
  endif()
endif()

# The start-up and photo benchmarks run the browser program itself.
foreach(target bench_page_load bench_page_photo)
  if(TARGET ${target})
    target_compile_definitions(${target} PRIVATE TAMREL_BIN="$<TARGET_FILE:tamrel>")
    add_dependencies(${target} tamrel)
  endif()
endforeach()

# The promise and bytecode-compile benchmarks run their scripts through the engine's test host.
foreach(target bench_js_promise bench_js_bc_compile)
  if(TARGET ${target})
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/js/js_host.cpp)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  endif()
endforeach()

# libjpeg-turbo, libwebp and libpng decode the same pictures in bench_image_faults, bench_image_jpeg
# and bench_image_webp, for comparison only; they are never linked into tamrel.
find_package(JPEG QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(BENCH_WEBP QUIET IMPORTED_TARGET libwebp)
endif()
foreach(target bench_image_faults bench_image_jpeg bench_image_webp)
  if(JPEG_FOUND AND TARGET ${target})
    target_compile_definitions(${target} PRIVATE TAMREL_HAVE_LIBJPEG=1)
    target_link_libraries(${target} PRIVATE JPEG::JPEG)
  endif()
  if(BENCH_WEBP_FOUND AND TARGET ${target})
    target_compile_definitions(${target} PRIVATE TAMREL_HAVE_LIBWEBP=1)
    target_link_libraries(${target} PRIVATE PkgConfig::BENCH_WEBP)
  endif()
endforeach()
if(TARGET bench_image_faults)
  find_package(PNG QUIET)
  if(PNG_FOUND)
    target_sources(bench_image_faults PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/peers/zlib_png_peer.cpp)
    target_compile_definitions(bench_image_faults PRIVATE TAMREL_HAVE_LIBPNG=1)
    target_link_libraries(bench_image_faults PRIVATE PNG::PNG)
  endif()
endif()

# OpenSSL's libcrypto seals, hashes and verifies the same data in bench_crypto, in the same
# process, for comparison only; it is never linked into tamrel (Debian: libssl-dev).
if(TARGET bench_crypto)
  find_package(OpenSSL QUIET COMPONENTS Crypto)
  if(OpenSSL_FOUND)
    target_compile_definitions(bench_crypto PRIVATE TAMREL_HAVE_OPENSSL=1)
    target_link_libraries(bench_crypto PRIVATE OpenSSL::Crypto)
  endif()
endif()
