# The effect framework: the effect-syntax reader, the HLSL-to-GLSL stage
# compiler and ID3DXEffect on the device.
rd_add_test(rd_effect_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/effect_syntax_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effect_compiler_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effect_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effect_pixel_test.cpp
  LIBS rd_platform rd_test_machine)
# The compiler test checks the GLSL with glslang, which has no RTTI for
# UBSan's vptr check.
if(RD_SANITIZE)
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/effect_compiler_test.cpp
    PROPERTIES COMPILE_OPTIONS -fno-sanitize=vptr)
endif()
