# Writes a C++ source holding the text of every board file, so the built-in boards travel
# inside the program. Run as: cmake -DOUTPUT=... -DBOARDS=a.json|b.json -P EmbedBoards.cmake
string(REPLACE "|" ";" BOARDS "${BOARDS}")
set(body "")
foreach(file ${BOARDS})
  get_filename_component(name ${file} NAME_WE)
  file(READ ${file} text)
  string(APPEND body "  {\"${name}\", R\"krxboard(${text})krxboard\"},\n")
endforeach()
list(LENGTH BOARDS count)
file(WRITE ${OUTPUT}.tmp
"// Generated from sim/boards/*.json by sim/EmbedBoards.cmake; do not edit.
#include \"sim/BuiltinBoards.h\"

namespace sim {
const BUILTIN_BOARD_TEXT BUILTIN_BOARD_TEXTS[] = {
${body}};
const size_t BUILTIN_BOARD_COUNT = ${count};
}  // namespace sim
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
