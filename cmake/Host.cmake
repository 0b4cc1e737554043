# Host build: the driver sources as a library, the simulated platform, what runs the driver on
# it, the host readers, the krx tool and the tests. Libraries depend one way, lower first:
#   krxdriver (freestanding)   krxboards   krxpagegen
#   krxsim -> krxboards
#   krxpagereaders -> krxsim   krxsettingnames -> krxdriver
#   krxharness -> krxdriver, krxsim, krxpagereaders
#   krxtools -> krxharness, krxpagereaders, krxsettingnames
# The driver's processor seam (platform/CpuAccess.h) is answered by the simulator through the
# object set krxsimcpu, which every host program links besides its libraries.
option(KRX_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(KRX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
option(KRX_FUZZ "Instrument the host libraries for libFuzzer and build the fuzz targets" OFF)
if(KRX_FUZZ)
  include(fuzz/Fuzz.cmake)
endif()
include(sim/BoardReader.cmake)
include(sim/Sources.cmake)
include(harness/Sources.cmake)
include(pagereaders/Sources.cmake)
include(settingnames/Sources.cmake)
include(tools/Sources.cmake)
include(tests/Sources.cmake)

# Freestanding here too, so that a host-only header or library call in driver code fails the
# host build, not only the firmware build.
add_library(krxdriver STATIC ${KRX_DRIVER_SOURCES})
target_include_directories(krxdriver PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_compile_options(krxdriver PRIVATE ${KRX_DRIVER_WARNINGS} -ffreestanding -fno-exceptions -fno-rtti)

add_library(krxsim STATIC ${KRX_SIM_SOURCES})
target_include_directories(krxsim PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(krxsim PUBLIC krxboards)
target_compile_options(krxsim PRIVATE ${KRX_HOST_WARNINGS})

add_library(krxsimcpu OBJECT ${KRX_SIM_CPU_SOURCES})
target_link_libraries(krxsimcpu PUBLIC krxsim)
target_compile_options(krxsimcpu PRIVATE ${KRX_HOST_WARNINGS})

add_library(krxpagereaders STATIC ${KRX_PAGE_READER_SOURCES})
target_link_libraries(krxpagereaders PUBLIC krxsim)
target_compile_options(krxpagereaders PRIVATE ${KRX_HOST_WARNINGS})

add_library(krxsettingnames STATIC ${KRX_SETTING_NAME_SOURCES})
target_link_libraries(krxsettingnames PUBLIC krxdriver)
target_compile_options(krxsettingnames PRIVATE ${KRX_HOST_WARNINGS})

add_library(krxharness STATIC ${KRX_HARNESS_SOURCES})
target_link_libraries(krxharness PUBLIC krxdriver krxsim krxpagereaders)
target_compile_options(krxharness PRIVATE ${KRX_HOST_WARNINGS})

find_package(CLI11 REQUIRED)
find_package(nlohmann_json REQUIRED)

add_library(krxtools STATIC ${KRX_TOOL_SOURCES})
target_link_libraries(krxtools PUBLIC krxharness krxpagereaders krxsettingnames CLI11::CLI11
                      nlohmann_json::nlohmann_json)
target_compile_options(krxtools PRIVATE ${KRX_HOST_WARNINGS})

add_executable(krx ${KRX_TOOL_MAIN})
target_link_libraries(krx PRIVATE krxtools krxsimcpu)
target_compile_options(krx PRIVATE ${KRX_HOST_WARNINGS})
target_compile_definitions(krxtools PUBLIC KRX_VERSION="${PROJECT_VERSION}")
# One file to copy to the machine being tuned: the tool makes no name-service lookups, so
# glibc's static link needs nothing of the target's libraries.
option(KRX_STATIC "Link the krx tool statically" OFF)
if(KRX_STATIC)
  target_link_options(krx PRIVATE -static)
endif()

enable_testing()
find_package(GTest REQUIRED)
add_executable(krx_tests ${KRX_TEST_SOURCES})
target_link_libraries(krx_tests PRIVATE krxtools krxpagegen krxsimcpu GTest::gtest GTest::gtest_main)
target_compile_options(krx_tests PRIVATE ${KRX_HOST_WARNINGS})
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
# The list of boards the emulator can run (run-page.sh --list-boards), from the driver's classifier.
add_test(NAME RunPage.ListsTheRunnableBoards
  COMMAND python3 ${CMAKE_SOURCE_DIR}/e2e/boards.py $<TARGET_FILE:krx>)
set_tests_properties(RunPage.ListsTheRunnableBoards PROPERTIES PASS_REGULAR_EXPRESSION "^[a-z0-9]+\n")
