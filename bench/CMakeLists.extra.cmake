# gumbo, when installed, is parsed against in bench_html_parse for comparison only; it is never
# linked into tamrel.
find_library(GUMBO_LIBRARY gumbo)
find_path(GUMBO_INCLUDE gumbo.h)
if(GUMBO_LIBRARY AND GUMBO_INCLUDE AND TARGET bench_html_parse)
  target_compile_definitions(bench_html_parse PRIVATE TAMREL_HAVE_GUMBO=1)
  target_include_directories(bench_html_parse PRIVATE ${GUMBO_INCLUDE})
  target_link_libraries(bench_html_parse PRIVATE ${GUMBO_LIBRARY})
endif()

# cairo, when installed, is the reference of bench_graphics_raster only; it is never linked into
# tamrel.
find_package(PkgConfig)
if(PkgConfig_FOUND)
  pkg_check_modules(BENCH_CAIRO IMPORTED_TARGET cairo)
endif()
if(BENCH_CAIRO_FOUND AND TARGET bench_graphics_raster)
  target_compile_definitions(bench_graphics_raster PRIVATE TAMREL_HAVE_CAIRO=1)
  target_link_libraries(bench_graphics_raster PRIVATE PkgConfig::BENCH_CAIRO)
endif()
