# The demo's frame on the null renderer, whole and by phase (update, render,
# overlay, lookup view, statistics, Present), with heap allocations counted
# per frame: the CPU work outside OpenGL.
if(TARGET rd_demo)
  add_executable(rd_demo_frame_bench ${CMAKE_CURRENT_LIST_DIR}/demo_frame_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/allocation_count.cpp)
  target_link_libraries(rd_demo_frame_bench PRIVATE rd_options rd_demo rd_resources benchmark::benchmark)
  target_compile_definitions(rd_demo_frame_bench PRIVATE RD_MEDIA_DIR="${RD_MEDIA_DIR}")
endif()
