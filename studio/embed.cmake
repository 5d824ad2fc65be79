# Writes OUTPUT, a C++ source that holds the page's files as byte arrays and
# the table find_page_file looks them up in. Run at build time by the studio
# part (cmake -P), with PAGE_DIR the folder of the files.
# Each file: its path on the server, its name in the folder, its type (all
# of them UTF-8 text).
set(files "/|index.html|text/html" "/studio.css|studio.css|text/css"
  "/studio.js|studio.js|text/javascript")
set(arrays "")
set(table "")
set(number 0)
foreach(entry ${files})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 path)
  list(GET parts 1 name)
  list(GET parts 2 type)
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
