# What runs the driver on the simulated platform: the start, the driver-state reset, the
# harness of a started driver, the fault sweep with its power-cut mode and the browser
# session with the record differences it reports (library krxharness), and the host side of
# the processor seam (object set krxsimcpu, linked into every host program).
set(KRX_SIM_CPU_SOURCES ${CMAKE_CURRENT_LIST_DIR}/CpuAccess.cpp)
list(APPEND KRX_HARNESS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BrowserRawCalls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BrowserSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DriverHarness.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DriverStart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DriverState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FaultSweep.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PowerCutSweep.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordDiff.cpp
)
