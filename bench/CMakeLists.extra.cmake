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
