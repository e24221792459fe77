# D3DX: maths, buffers, error trace, texture fill and files, X-file meshes.
# The device-side tests use the device tests' small machine.
rd_add_test(d3dx_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/math_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/x_loader_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/optimize_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/texture_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/mesh_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/mesh_preload_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/mesh_pixels_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/trace_test.cpp
  LIBS rd_platform rd_test_machine ZLIB::ZLIB PkgConfig::ASSIMP
  RESOURCES rd_test_resources)
