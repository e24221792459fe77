# The shell's foundation: the startup choice of display settings, the frame
# statistics and the error reports, each tested apart from the shell object.
rd_add_test(shell_foundation_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/initial_settings_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/frame_statistics_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/error_report_test.cpp
  LIBS rd_shell rd_catalog rd_util rd_platform
  RESOURCES rd_resources)
