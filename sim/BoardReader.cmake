# The board-file reader, a library of its own in both builds: the simulator reads its boards
# through it, and krx_board_dump, a host program (in the firmware build the same compiler
# without the firmware flags), writes what the emulator's board table is generated from
# (e2e/Images.cmake), so that the board-file format has this one reader.
find_package(nlohmann_json REQUIRED)

# The built-in boards: every sim/boards/*.json, embedded in the program.
string(REPLACE ";" "|" KRX_BOARD_FILE_ARG "${KRX_BOARD_FILES}")
set(KRX_BUILTIN_BOARDS_CPP ${CMAKE_BINARY_DIR}/generated/sim/BuiltinBoards.cpp)
add_custom_command(
  OUTPUT ${KRX_BUILTIN_BOARDS_CPP}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${KRX_BUILTIN_BOARDS_CPP} -DBOARDS=${KRX_BOARD_FILE_ARG}
          -P ${CMAKE_CURRENT_LIST_DIR}/EmbedBoards.cmake
  DEPENDS ${KRX_BOARD_FILES} ${CMAKE_CURRENT_LIST_DIR}/EmbedBoards.cmake
  COMMENT "Embedding the built-in boards"
  VERBATIM)

add_library(krxboards STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Board.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BoardValues.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Text.cpp
  ${KRX_BUILTIN_BOARDS_CPP}
)
target_include_directories(krxboards PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(krxboards PUBLIC nlohmann_json::nlohmann_json)
target_compile_options(krxboards PRIVATE ${KRX_HOST_WARNINGS})

add_executable(krx_board_dump ${CMAKE_CURRENT_LIST_DIR}/DumpBoards.cpp)
target_link_libraries(krx_board_dump PRIVATE krxboards)
target_compile_options(krx_board_dump PRIVATE ${KRX_HOST_WARNINGS})
