# What runs the driver on the simulated platform: the start, the driver-state reset, the
# harness of a started driver and the fault sweep.
list(APPEND KRX_SIM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CpuAccess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DriverHarness.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DriverStart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DriverState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FaultSweep.cpp
)
