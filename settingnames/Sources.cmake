# Host-only data of the settings: the names of the display-control rows (library
# krxsettingnames).
list(APPEND KRX_SETTING_NAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DisplayControlNames.cpp
)
