# The page's form and string packages are encoded from the page catalogue when the driver is
# built: krx_setup_gen is a host program (in the firmware build the same compiler without the
# firmware flags), and its output, two constant byte arrays, is part of the driver sources.
add_executable(krx_setup_gen
  ${CMAKE_CURRENT_LIST_DIR}/GenerateSetupPackages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IfrBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageEncoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StringPackageBuilder.cpp
)
target_include_directories(krx_setup_gen PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(krx_setup_gen PRIVATE -Wall -Wextra -Wconversion -Wsign-conversion -Werror)

set(KRX_SETUP_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated/setup)
add_custom_command(
  OUTPUT ${KRX_SETUP_GENERATED_DIR}/FormPackage.cpp ${KRX_SETUP_GENERATED_DIR}/StringPackage.cpp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KRX_SETUP_GENERATED_DIR}
  COMMAND krx_setup_gen ${KRX_SETUP_GENERATED_DIR}
  DEPENDS krx_setup_gen
  COMMENT "Encoding the setup page's form and string packages")
list(APPEND KRX_DRIVER_SOURCES
  ${KRX_SETUP_GENERATED_DIR}/FormPackage.cpp
  ${KRX_SETUP_GENERATED_DIR}/StringPackage.cpp
)
