# The application shell driven through the headless host: creation, the
# frame loop, pausing, resizing, lost devices, mode switches, the settings
# dialog from F2, closing and the error boxes; and the device cursor
# conversion, which only the shell uses.
rd_add_test(shell_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/recording_app.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell_scenarios_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell_pause_test.cpp
  LIBS rd_shell
  RESOURCES rd_resources)

rd_add_test(set_device_cursor_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/cursor_device.cpp
    ${CMAKE_CURRENT_LIST_DIR}/set_device_cursor_test.cpp
  LIBS rd_util rd_platform
  RESOURCES rd_resources)
