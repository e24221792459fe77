# The Direct3D 9 device: lifecycle and state on the null renderer, pixels on
# OpenGL (headless, llvmpipe), and the real machine's description.
rd_add_test(d3d9_device_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/device_lifecycle_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device_pixels_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device_window_test.cpp
  LIBS rd_platform rd_test_machine
  RESOURCES rd_test_resources)

rd_add_test(d3d9_real_machine_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/real_machine_test.cpp
  LIBS rd_shell rd_catalog rd_platform)
