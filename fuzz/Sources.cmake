# One libFuzzer target per outside input of the driver: fuzz/<target>.cpp with its seed corpus
# in fuzz/corpus/<target>/.
list(APPEND KRX_FUZZ_TARGETS
  fuzz_browser_results
  fuzz_device_path
  fuzz_extract_config
  fuzz_form_package
  fuzz_handler_sequence
  fuzz_hob_list
  fuzz_ovmf_var_store
  fuzz_route_config
  fuzz_setup_variable
)
set(KRX_FUZZ_SUPPORT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FuzzBootServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FuzzConfigString.cpp
)
