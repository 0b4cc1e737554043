# Host build: the driver sources as a library, the simulated platform, the krx tool and
# the tests.
option(KRX_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(KRX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
option(KRX_FUZZ "Instrument the host libraries for libFuzzer and build the fuzz targets" OFF)
if(KRX_FUZZ)
  include(fuzz/Fuzz.cmake)
endif()
include(sim/Sources.cmake OPTIONAL)
include(harness/Sources.cmake)
include(pagereaders/Sources.cmake)
include(settingnames/Sources.cmake)
include(tools/Sources.cmake OPTIONAL)
include(tests/Sources.cmake OPTIONAL)

add_library(krxdriver STATIC ${KRX_DRIVER_SOURCES})
target_include_directories(krxdriver PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_compile_options(krxdriver PRIVATE ${KRX_DRIVER_WARNINGS} -fno-exceptions -fno-rtti)

add_library(krxsim STATIC ${KRX_SIM_SOURCES})
target_include_directories(krxsim PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(krxsim PUBLIC krxdriver)
# The driver's processor seam (platform/CpuAccess.h) is implemented by the simulator, so the
# two static libraries need each other; CMake repeats them on the link line.
target_link_libraries(krxdriver PUBLIC krxsim)
target_compile_options(krxsim PRIVATE -Wall -Wextra -Werror)

find_package(CLI11 REQUIRED)
find_package(nlohmann_json REQUIRED)

add_executable(krx ${KRX_TOOL_SOURCES})
target_link_libraries(krx PRIVATE krxsim CLI11::CLI11 nlohmann_json::nlohmann_json)
target_compile_options(krx PRIVATE -Wall -Wextra -Werror)

enable_testing()
find_package(GTest REQUIRED)
add_executable(krx_tests ${KRX_TEST_SOURCES})
target_link_libraries(krx_tests PRIVATE krxsim GTest::gtest GTest::gtest_main nlohmann_json::nlohmann_json)
target_compile_options(krx_tests PRIVATE -Wall -Wextra -Werror)
if(KRX_SANITIZE)
  # Tests compare fields of the byte-packed settings record with EXPECT_EQ, which binds
  # references to them; misaligned access is checked in the driver and the simulator only.
  target_compile_options(krx_tests PRIVATE -fno-sanitize=alignment)
endif()
target_compile_definitions(krx_tests PRIVATE
  KRX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KRX_BINARY_DIR="${CMAKE_BINARY_DIR}"
  KRX_TOOL="$<TARGET_FILE:krx>")
add_dependencies(krx_tests krx)
include(GoogleTest)
gtest_discover_tests(krx_tests DISCOVERY_TIMEOUT 60)
