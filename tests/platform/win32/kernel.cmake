# The kernel side: clocks, files and the buffers large ones are read into, the
# registry stand-in and the text helpers.
rd_add_test(win32_kernel_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/clock_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/files_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/page_string_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/registry_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/text_test.cpp
  LIBS rd_platform_win32)
