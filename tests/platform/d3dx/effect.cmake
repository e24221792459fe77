# The effect framework: the effect-syntax reader, the HLSL-to-GLSL stage
# compiler and ID3DXEffect on the device.
rd_add_test(rd_effect_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/effect_syntax_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effect_compiler_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effect_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effect_pixel_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effect_hostile_test.cpp
  LIBS rd_platform rd_test_machine rd_shader_compiler_code
  RESOURCES rd_test_resources)
