# The page's form and string packages are encoded from the page catalogue when the driver is
# built: krx_setup_gen is a host program (in the firmware build the same compiler without the
# firmware flags), and its output, two constant byte arrays, is part of the driver sources.
# The builders are a library of their own, which the tests link too.
add_library(krxpagegen STATIC
  ${CMAKE_CURRENT_LIST_DIR}/IfrBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageEncoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StringPackageBuilder.cpp
)
target_include_directories(krxpagegen PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(krxpagegen PRIVATE ${KRX_DRIVER_WARNINGS})
add_executable(krx_setup_gen ${CMAKE_CURRENT_LIST_DIR}/GenerateSetupPackages.cpp)
target_link_libraries(krx_setup_gen PRIVATE krxpagegen)
target_compile_options(krx_setup_gen PRIVATE ${KRX_DRIVER_WARNINGS})

set(KRX_SETUP_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated/setup)
set(KRX_SETUP_GENERATED_SOURCES
  ${KRX_SETUP_GENERATED_DIR}/FormPackage.cpp
  ${KRX_SETUP_GENERATED_DIR}/StringPackage.cpp
)
add_custom_command(
  OUTPUT ${KRX_SETUP_GENERATED_SOURCES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KRX_SETUP_GENERATED_DIR}
  COMMAND krx_setup_gen ${KRX_SETUP_GENERATED_DIR}
  DEPENDS krx_setup_gen
  COMMENT "Encoding the setup page's form and string packages")
