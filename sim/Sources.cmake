# The host-simulated platform (library krxsim).
list(APPEND KRX_SIM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Board.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BootServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigRouting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FormBrowser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HiiDatabase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HiiString.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Modules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Nvram.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PcdService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Platform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RuntimeServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SiliconServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TokenStore.cpp
)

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
list(APPEND KRX_SIM_SOURCES ${KRX_BUILTIN_BOARDS_CPP})
