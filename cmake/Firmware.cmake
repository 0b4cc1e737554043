# PE32+ UEFI images built with clang for the x86_64-windows target and linked by lld-link.
# Sources compile as object libraries; the link is a custom command, because the target
# has no C runtime and CMake's own link rules assume one.
find_program(KRX_LLD_LINK NAMES lld-link-14 lld-link REQUIRED)

# Optimisation of the images: scripts/bench.py --variants compares the levels and LTO.
set(KRX_FIRMWARE_OPTIMIZE "-Oz" CACHE STRING "Optimisation flag of the firmware images")
option(KRX_FIRMWARE_LTO "Link-time optimisation of the firmware images" ON)

# Every function and datum in a section of its own, so that the link keeps only what is
# referenced and folds identical ones.
set(KRX_FIRMWARE_FLAGS
  --target=x86_64-unknown-windows -ffreestanding -fno-exceptions -fno-rtti -mno-red-zone
  -fno-stack-protector -fshort-wchar -fno-builtin -mgeneral-regs-only ${KRX_FIRMWARE_OPTIMIZE}
  -ffunction-sections -fdata-sections -Wglobal-constructors)
if(KRX_FIRMWARE_LTO)
  list(APPEND KRX_FIRMWARE_FLAGS -flto)
endif()
# Linked as firmware drivers are: 32-byte section and file alignment, unreferenced sections
# dropped and identical ones folded; no time stamp, so that a build is reproducible.
set(KRX_FIRMWARE_LINK_FLAGS /align:32 /filealign:32 /driver /opt:ref,icf /Brepro)

# add_efi_image(NAME SUBSYSTEM ENTRY SOURCES...) -> ${CMAKE_BINARY_DIR}/NAME.efi
function(add_efi_image NAME SUBSYSTEM ENTRY)
  add_library(${NAME}_objects OBJECT ${ARGN})
  target_include_directories(${NAME}_objects PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_compile_options(${NAME}_objects PRIVATE ${KRX_FIRMWARE_FLAGS} ${KRX_DRIVER_WARNINGS})
  set(image ${CMAKE_BINARY_DIR}/${NAME}.efi)
  add_custom_command(
    OUTPUT ${image}
    COMMAND ${KRX_LLD_LINK} /nologo /subsystem:${SUBSYSTEM} /entry:${ENTRY} /nodefaultlib
            /dll /machine:x64 ${KRX_FIRMWARE_LINK_FLAGS} /out:${image}
            $<TARGET_OBJECTS:${NAME}_objects>
    DEPENDS $<TARGET_OBJECTS:${NAME}_objects>
    COMMAND_EXPAND_LISTS
    COMMENT "Linking ${NAME}.efi")
  add_custom_target(${NAME} ALL DEPENDS ${image})
  # The link rule names object files only; the object target must be built first.
  add_dependencies(${NAME} ${NAME}_objects)
endfunction()

# add_firmware_file(NAME DESCRIPTION) -> ${CMAKE_BINARY_DIR}/NAME.ffs: NAME.efi as a DXE
# driver file for a firmware volume, named and ordered as DESCRIPTION says.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
function(add_firmware_file NAME DESCRIPTION)
  set(file ${CMAKE_BINARY_DIR}/${NAME}.ffs)
  # The dependency expression names GUIDs of the uefi/ headers.
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/uefi/*.h)
  add_custom_command(
    OUTPUT ${file}
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/ffs.py pack ${DESCRIPTION}
            ${CMAKE_BINARY_DIR}/${NAME}.efi ${file}
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/ffs.py ${DESCRIPTION} ${CMAKE_BINARY_DIR}/${NAME}.efi
            ${headers}
    COMMENT "Packing ${NAME}.ffs")
  add_custom_target(${NAME}_ffs ALL DEPENDS ${file})
  add_dependencies(${NAME}_ffs ${NAME})
endfunction()

add_efi_image(KrxSetupDxe efi_boot_service_driver KrxSetupDxeEntry
  ${KRX_DRIVER_SOURCES} ${KRX_FIRMWARE_SOURCES})
add_firmware_file(KrxSetupDxe ${CMAKE_SOURCE_DIR}/driver/FirmwareFile.txt)

# Test fixtures for the emulated firmware (board simulator driver, test application); the
# board table is generated from what the board reader makes of the board files.
include(sim/BoardReader.cmake)
include(e2e/Images.cmake)
