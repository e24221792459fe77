# The headless host: presenting frames, reading them back, the frame hook and
# the script's frame triggers.
rd_add_test(rd_window_host_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_host_test.cpp
  LIBS rd_platform rd_resources
  LABELS platform)
