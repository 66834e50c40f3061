# Writes a C++ source holding every file below SOURCE_DIR as a byte array, for
# webClientFiles(). A missing folder gives an empty list. The output is only
# replaced when its content changes, so an unchanged build compiles nothing.
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -P embed_files.cmake
set(names)
if(IS_DIRECTORY "${SOURCE_DIR}")
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
  list(SORT files)
  set(names ${files})
endif()

set(text "// Generated from the web client's build folder; do not edit.\n")
string(APPEND text "#include \"internal/api/site/web_client.hpp\"\n\nnamespace wardmere::api::site {\nnamespace {\n\n")
set(entries "")
set(index 0)
foreach(name IN LISTS names)
  file(READ "${SOURCE_DIR}/${name}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND text "constexpr char file${index}[] = {${bytes}'\\0'};\n")
  string(APPEND entries "    {\"${name}\", {file${index}, ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()

if(index EQUAL 0)
  string(APPEND text "}  // namespace\n\nstd::span<const http::EmbeddedFile> webClientFiles() { return {}; }\n")
else()
  string(APPEND text "constexpr http::EmbeddedFile files[] = {\n${entries}};\n\n}  // namespace\n\n")
  string(APPEND text "std::span<const http::EmbeddedFile> webClientFiles() { return files; }\n")
endif()
string(APPEND text "\n}  // namespace wardmere::api::site\n")

file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
