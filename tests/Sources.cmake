# The GoogleTest tests (one binary, krx_tests).
list(APPEND KRX_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TextTest.cpp
)
