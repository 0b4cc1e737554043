# Host-only readers of the page data: IFR and string package decoders, the package search,
# the condition evaluator, the page view and the listing (library krxpagereaders).
list(APPEND KRX_PAGE_READER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ConditionEval.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FormSetModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IfrDecode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IfrListing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PackageScan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StringDecode.cpp
)
