# libFuzzer targets, built only by the "fuzz" preset (clang). Every library of the host build
# is instrumented for coverage, AddressSanitizer and UndefinedBehaviorSanitizer; only the
# targets link libFuzzer's main. The targets are listed in fuzz/Sources.cmake.
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                    -fno-omit-frame-pointer
                    -fsanitize-coverage-ignorelist=${CMAKE_CURRENT_LIST_DIR}/CoverageIgnore.txt)
add_link_options(-fsanitize=address,undefined)

set(KRX_FUZZ_TARGETS)
include(${CMAKE_CURRENT_LIST_DIR}/Sources.cmake)

add_custom_target(fuzz)
foreach(target IN LISTS KRX_FUZZ_TARGETS)
  add_executable(${target} ${CMAKE_CURRENT_LIST_DIR}/${target}.cpp ${KRX_FUZZ_SUPPORT_SOURCES})
  target_link_libraries(${target} PRIVATE krxsim)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  add_dependencies(fuzz ${target})
endforeach()
# An input of the krx tool rather than of the driver: its reader is a tool source.
target_sources(fuzz_ovmf_var_store PRIVATE ${CMAKE_SOURCE_DIR}/tools/OvmfVarStore.cpp)
list(JOIN KRX_FUZZ_TARGETS "\n" targets)
file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${targets}\n")
