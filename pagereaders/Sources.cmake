# Host-only readers of the page data: IFR and string package decoders, the package search,
# the condition evaluator and the page view (library krxsim; never part of the driver image).
list(APPEND KRX_SIM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ConditionEval.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IfrDecode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IfrListing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PackageScan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StringDecode.cpp
)
