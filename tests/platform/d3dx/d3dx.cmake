# D3DX: maths, buffers, error trace, texture fill and files, X-file meshes.
rd_add_test(d3dx_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/math_test.cpp
  LIBS rd_platform)
