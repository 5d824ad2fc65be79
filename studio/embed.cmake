# Writes OUTPUT, a C++ source that holds the page's files as byte arrays and
# the table find_page_file looks them up in. Run at build time by the studio
# part (cmake -P), with PAGE_DIR the folder of the files.
# Every file of the folder is served at /NAME, index.html at /; its type
# comes from its ending (all of them UTF-8 text).
file(GLOB names RELATIVE ${PAGE_DIR} ${PAGE_DIR}/*)
list(SORT names)
set(types "html|text/html" "css|text/css" "js|text/javascript" "svg|image/svg+xml")
set(arrays "")
set(table "")
set(number 0)
foreach(name ${names})
  string(REGEX REPLACE "^.*\\." "" ending "${name}")
  set(type "")
  foreach(entry ${types})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 known)
    if(ending STREQUAL known)
      list(GET parts 1 type)
    endif()
  endforeach()
  if(type STREQUAL "")
    message(FATAL_ERROR "studio/page/${name}: no type for files ending in .${ending}")
  endif()
  set(path "/${name}")
  if(name STREQUAL "index.html")
    set(path "/")
  endif()
  file(READ ${PAGE_DIR}/${name} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const unsigned char FILE_${number}[] = {\n${bytes}0};\n")
  string(APPEND table "    {\"${path}\", \"${type}; charset=utf-8\", FILE_${number}, ${size}},\n")
  math(EXPR number "${number} + 1")
endforeach()
file(WRITE ${OUTPUT}.new "// Generated from studio/page/ by studio/embed.cmake: the page's files.\n"
  "#include \"studio/studio.h\"\n\n#include <cstring>\n\nnamespace {\n${arrays}\n"
  "const PageFile FILES[] = {\n${table}};\n} // namespace\n\n"
  "const PageFile* find_page_file(const std::string& path) {\n"
  "    for (const PageFile& file : FILES)\n"
  "        if (path == file.path) return &file;\n"
  "    return nullptr;\n}\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
