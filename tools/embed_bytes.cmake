# Writes a C++ source that holds the bytes of FILES, joined in their order, as one constant array:
#   cmake -DOUT=<file.cpp> -DHEADER=<include> -DNS=<namespace> -DNAME=<array> -DFILES=<a|b|...> -P embed_bytes.cmake
# The array is NAME, its length NAME_LEN; a NUL follows the last byte (not counted). The build runs
# this whenever one of the files changes, so the program always holds the files as they stand.
foreach(v OUT HEADER NS NAME FILES)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "embed_bytes: ${v} is not given")
  endif()
endforeach()
string(REPLACE "|" ";" FILES "${FILES}")
set(hex "")
set(names "")
foreach(f ${FILES})
  file(READ ${f} chunk HEX)
  string(APPEND hex "${chunk}")
  get_filename_component(base ${f} NAME)
  string(APPEND names " ${base}")
endforeach()
string(LENGTH "${hex}" digits)
math(EXPR n "${digits} / 2")
if(n EQUAL 0)
  message(FATAL_ERROR "embed_bytes: the files are empty")
endif()
# Sixteen bytes a line.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" body "${body}")
file(WRITE ${OUT}.tmp
  "// Made by tools/embed_bytes.cmake from${names}; not edited by hand.\n"
  "#include \"${HEADER}\"\n\nnamespace ${NS} {\n\n"
  "const uint8_t ${NAME}[] = {\n${body}0x00};\nconst uint64_t ${NAME}_LEN = ${n};\n\n}  // namespace ${NS}\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
