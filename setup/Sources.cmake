list(APPEND KRX_DRIVER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BrowserSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigHeader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DevicePathLength.cpp
)
