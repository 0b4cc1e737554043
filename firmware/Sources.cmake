# Sources that exist only in the firmware image: the processor seam and the C intrinsics.
list(APPEND KRX_FIRMWARE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CpuAccessX64.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Intrinsics.cpp
)
