list(APPEND KRX_DRIVER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Availability.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplayControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SetupDefaults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SetupHobOverride.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SetupStore.cpp
)
