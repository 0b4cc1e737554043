list(APPEND KRX_DRIVER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BrowserSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigHeader.cpp
)
list(APPEND KRX_DRIVER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CallbackQuestions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigAccess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CoreCountOptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EcoMode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FormUpdate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OpcodeBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlatformOverlay.cpp
)
# The form and string packages, encoded at build time (pagegen/).
list(APPEND KRX_DRIVER_SOURCES ${KRX_SETUP_GENERATED_SOURCES})
