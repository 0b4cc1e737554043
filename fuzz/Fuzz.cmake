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
  target_link_libraries(${target} PRIVATE krxtools krxsimcpu)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  target_compile_options(${target} PRIVATE ${KRX_HOST_WARNINGS})
  add_dependencies(fuzz ${target})
endforeach()
list(JOIN KRX_FUZZ_TARGETS "\n" targets)
file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${targets}\n")
