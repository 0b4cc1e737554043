# The host-simulated platform (library krxsim).
list(APPEND KRX_SIM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Text.cpp
)
