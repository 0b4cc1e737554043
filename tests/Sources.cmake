# The GoogleTest tests (one binary, krx_tests).
list(APPEND KRX_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TextTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcessorClassTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StartGateTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimPlatformTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VariableRulesTest.cpp
  ${CMAKE_SOURCE_DIR}/e2e/testapp/VariableRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimBoardTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FirmwareImageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KrxBootTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SetupRecordTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordJsonTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsStoreTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SetupStoreEdgesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AvailabilityTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BringUpTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BringUpEdgesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordToolTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ToolErrorsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsEditTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TokenPassTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TokenWriterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TokenRowEdgesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigHeaderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BrowserSettingsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigRoutingTest.cpp
)
# Page data readers: IFR and string decoders, package search, condition evaluator, page view.
list(APPEND KRX_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ConditionEvalTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IfrDecodeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PackageScanTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageToolTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SetupPageVisibilityTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StringDecodeTest.cpp
)
# The carried form and string packages, and the build-time builders that write them.
list(APPEND KRX_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FormPackageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HiddenQuestionListTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StringPackageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageQuestions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageTextsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IfrBuilderTest.cpp
)
# Publication, the HII database, the handlers, the run-time option lists and browser sessions.
list(APPEND KRX_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/HiiDatabaseTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PublishTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CoreCountOptionsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigAccessTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BrowserSessionTest.cpp
)
# The fault sweep over every entry point.
list(APPEND KRX_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/FaultSweepTest.cpp)
# krx settings and the variable store formats it reads and writes.
list(APPEND KRX_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OvmfVarStoreTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsToolTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsProfileTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EfivarfsStoreTest.cpp
)
