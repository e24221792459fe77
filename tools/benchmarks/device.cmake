# The device's own CPU cost per frame with the null renderer: the overlay's
# text work and one large indexed draw.
add_executable(rd_device_bench
  ${CMAKE_CURRENT_LIST_DIR}/device_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/platform/d3d9/test_machine.cpp)
target_include_directories(rd_device_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform/d3d9)
target_link_libraries(rd_device_bench PRIVATE rd_options rd_platform
  benchmark::benchmark benchmark::benchmark_main GTest::gtest)
