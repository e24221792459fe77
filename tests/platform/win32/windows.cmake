# The window layer on the headless host: windows and the queue, menus and
# accelerators, styles and geometry, dialogs and their controls.
rd_add_test(rd_windows_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_test_support.cpp
          ${CMAKE_CURRENT_LIST_DIR}/windows_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dialogs_test.cpp
  LIBS rd_platform
  LABELS platform
  RESOURCES rd_resources)
