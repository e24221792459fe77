# The device's own CPU cost per frame with the null renderer: the overlay's
# text work (in the font's own draw state) and one large indexed draw.
add_executable(rd_device_bench
  ${CMAKE_CURRENT_LIST_DIR}/device_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/allocation_count.cpp
  ${CMAKE_SOURCE_DIR}/tests/platform/d3d9/test_machine.cpp)
target_include_directories(rd_device_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform/d3d9)
target_link_libraries(rd_device_bench PRIVATE rd_options rd_font rd_platform rd_resources
  benchmark::benchmark benchmark::benchmark_main GTest::gtest)
