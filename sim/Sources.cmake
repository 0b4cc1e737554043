# The host-simulated platform (library krxsim); it reads its boards through krxboards
# (sim/BoardReader.cmake).
list(APPEND KRX_SIM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BootServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigRouting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FormBrowser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HiiDatabase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HiiString.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Modules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Nvram.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PcdService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Platform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtocolNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RuntimeServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SiliconServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TokenStore.cpp
)

