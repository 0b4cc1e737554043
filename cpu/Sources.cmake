list(APPEND KRX_DRIVER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ClassifyProcessor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CpuidDecode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Package2Class.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcessorTables.cpp
)
