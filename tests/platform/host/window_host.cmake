# The headless host: presenting frames, reading them back, the frame hook and
# the script's frame triggers.
rd_add_test(rd_window_host_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_host_test.cpp
  LIBS rd_platform
  LABELS platform
  RESOURCES rd_test_resources)

# The interactive host on its own Xvfb, driven with xdotool (see the script).
add_test(NAME rd_window_interactive_xvfb
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/interactive_xvfb.sh $<TARGET_FILE:window_demo>
          ${CMAKE_CURRENT_BINARY_DIR}/interactive_xvfb)
set_tests_properties(rd_window_interactive_xvfb PROPERTIES
  TIMEOUT 90 LABELS "platform;interactive")
