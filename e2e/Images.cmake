# Fixture images for the emulated firmware (QEMU + OVMF): the board simulator driver that
# stands in for the board's silicon services, and the test boot application. The e2e tests
# (e2e/test_*.py) put both on the boot disk next to KrxSetupDxe.efi.
set(KRX_FIXTURE_COMMON
  ${CMAKE_SOURCE_DIR}/e2e/fixture/DebugConsole.cpp
  ${CMAKE_SOURCE_DIR}/e2e/fixture/FwCfg.cpp
  ${CMAKE_SOURCE_DIR}/firmware/Intrinsics.cpp)

add_efi_image(KrxTestApp efi_application KrxTestAppEntry
  ${CMAKE_SOURCE_DIR}/e2e/testapp/TestApp.cpp
  ${CMAKE_SOURCE_DIR}/e2e/testapp/FormSetLookup.cpp
  ${CMAKE_SOURCE_DIR}/e2e/testapp/ImageFiles.cpp
  ${CMAKE_SOURCE_DIR}/e2e/testapp/LoadOptions.cpp
  ${CMAKE_SOURCE_DIR}/e2e/testapp/VariableReport.cpp
  ${CMAKE_SOURCE_DIR}/e2e/testapp/VariableRules.cpp
  ${KRX_FIXTURE_COMMON})

# The board table comes from the host simulator's board files, and from any other board file
# a run names (scripts/run-page.sh --board FILE), as krx_board_dump reads them.
set(KRX_EXTRA_BOARD_FILES "" CACHE STRING "Board files outside sim/boards for the board table")
list(APPEND KRX_BOARD_FILES ${KRX_EXTRA_BOARD_FILES})
set(KRX_BOARD_DUMP ${CMAKE_BINARY_DIR}/generated/e2e/Boards.json)
add_custom_command(
  OUTPUT ${KRX_BOARD_DUMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/e2e
  COMMAND krx_board_dump ${KRX_BOARD_DUMP} ${KRX_BOARD_FILES}
  DEPENDS krx_board_dump ${KRX_BOARD_FILES}
  COMMENT "Reading the board files for the board simulator")
set(KRX_BOARD_TABLE ${CMAKE_BINARY_DIR}/generated/e2e/BoardTable.cpp)
add_custom_command(
  OUTPUT ${KRX_BOARD_TABLE}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/e2e/boardsim/GenerateBoardTable.py
          ${KRX_BOARD_TABLE} ${KRX_BOARD_DUMP}
  DEPENDS ${CMAKE_SOURCE_DIR}/e2e/boardsim/GenerateBoardTable.py ${KRX_BOARD_DUMP}
  COMMENT "Generating the board simulator's board table")

add_efi_image(KrxBoardSim efi_boot_service_driver KrxBoardSimEntry
  ${CMAKE_SOURCE_DIR}/e2e/boardsim/BoardSimEntry.cpp
  ${CMAKE_SOURCE_DIR}/e2e/boardsim/BoardProtocols.cpp
  ${CMAKE_SOURCE_DIR}/e2e/boardsim/DispatchTrace.cpp
  ${CMAKE_SOURCE_DIR}/e2e/boardsim/PcdOverlay.cpp
  ${CMAKE_SOURCE_DIR}/e2e/boardsim/SiliconServices.cpp
  ${CMAKE_SOURCE_DIR}/e2e/boardsim/TokenServices.cpp
  ${CMAKE_SOURCE_DIR}/e2e/boardsim/Topology.cpp
  ${KRX_BOARD_TABLE}
  ${CMAKE_SOURCE_DIR}/firmware/CpuAccessX64.cpp
  ${KRX_FIXTURE_COMMON})
add_firmware_file(KrxBoardSim ${CMAKE_SOURCE_DIR}/e2e/boardsim/FirmwareFile.txt)
