# The effect framework: reading and compiling a realistic effect file.
add_executable(rd_effect_bench ${CMAKE_CURRENT_LIST_DIR}/effect_bench.cpp)
target_link_libraries(rd_effect_bench PRIVATE rd_options rd_platform rd_shader_compiler_code rd_resources
  benchmark::benchmark benchmark::benchmark_main)
target_compile_definitions(rd_effect_bench PRIVATE
  RD_EFFECT_FILE="${CMAKE_SOURCE_DIR}/tests/platform/d3dx/fixtures/effect/rough.fx")
