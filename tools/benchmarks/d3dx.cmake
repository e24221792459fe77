# D3DX meshes: loading an X file of 20,000 triangles and optimising it as
# the model object does, and the same for the demo's own model, whole and
# phase by phase.
add_executable(rd_d3dx_bench ${CMAKE_CURRENT_LIST_DIR}/d3dx_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/platform/d3d9/test_machine.cpp)
target_link_libraries(rd_d3dx_bench PRIVATE rd_options rd_platform rd_resources PkgConfig::ASSIMP
  GTest::gtest benchmark::benchmark benchmark::benchmark_main)
target_compile_definitions(rd_d3dx_bench PRIVATE RD_MEDIA_DIR="${RD_MEDIA_DIR}")
