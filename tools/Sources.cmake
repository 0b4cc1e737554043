# The krx command-line program: its main, and its commands as a library (krxtools) that the
# tests link too.
set(KRX_TOOL_MAIN ${CMAKE_CURRENT_LIST_DIR}/Main.cpp)
list(APPEND KRX_TOOL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Boards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Boot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BootSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BrowserScript.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordJson.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sim.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ToolFiles.cpp
)
# The page data: krx ifr, krx strings, krx page.
list(APPEND KRX_TOOL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Ifr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageJson.cpp
)
# The fault sweep report: krx sweep.
list(APPEND KRX_TOOL_SOURCES ${CMAKE_CURRENT_LIST_DIR}/SweepCommand.cpp)
# The start and the handlers once each, for the benchmark: krx handlers.
list(APPEND KRX_TOOL_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Handlers.cpp)
# The token rows by setting, for the emulator runners' reports: krx tokens.
list(APPEND KRX_TOOL_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Tokens.cpp)
# Settings outside the browser: krx settings and its stores.
list(APPEND KRX_TOOL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsEdit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsProfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OpenedPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EfivarsStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoreFileCalls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OvmfVarStore.cpp
)
