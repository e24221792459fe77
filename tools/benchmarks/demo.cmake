# The demo's whole frame (keys, update, effect parameters, subset draws,
# overlay text, lookup view, statistics, Present) on the null renderer: the
# CPU work that is ours, without OpenGL's.
if(TARGET rd_demo)
  add_executable(demo_benchmarks ${CMAKE_CURRENT_LIST_DIR}/demo_frame_benchmark.cpp)
  target_link_libraries(demo_benchmarks PRIVATE rd_options rd_demo benchmark::benchmark)
  target_compile_definitions(demo_benchmarks PRIVATE RD_MEDIA_DIR="${RD_MEDIA_DIR}")
endif()
