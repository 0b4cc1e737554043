# Host-only data of the settings: the names of the display-control rows (library krxsim;
# never part of the driver image).
list(APPEND KRX_SIM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DisplayControlNames.cpp
)
