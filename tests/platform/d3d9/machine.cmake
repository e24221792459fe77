# Machine descriptions and the Direct3D object that answers from them.
rd_add_test(d3d9_machine_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/machine_description_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/direct3d9_test.cpp
  LIBS rd_platform)
