# Every library comes from Debian's packages (scripts/deps.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(nlohmann_json 3 REQUIRED)
find_package(SDL2 REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
# The platform takes stb_image from Debian's static archive where it has one:
# the program calls three of its functions, and a shared library costs every
# process that maps it its headers, symbol tables and start-up code (about
# 110 KB resident), whether it decodes an image or not.
find_library(RD_STB_ARCHIVE NAMES libstb.a HINTS ${STB_LIBRARY_DIRS} NO_CACHE)
add_library(rd_stb INTERFACE)
if(RD_STB_ARCHIVE)
  target_include_directories(rd_stb INTERFACE ${STB_INCLUDE_DIRS})
  target_link_libraries(rd_stb INTERFACE ${RD_STB_ARCHIVE} m)
else()
  target_link_libraries(rd_stb INTERFACE PkgConfig::STB)
endif()
# Dear ImGui's archive calls stb_truetype and stb_rect_pack: from the same
# archive, so that no program of the platform maps libstb.so.
add_library(rd_imgui INTERFACE)
target_include_directories(rd_imgui INTERFACE ${IMGUI_INCLUDE_DIRS})
target_compile_options(rd_imgui INTERFACE ${IMGUI_CFLAGS_OTHER})
set(rd_imgui_libs ${IMGUI_LINK_LIBRARIES})
if(RD_STB_ARCHIVE)
  list(TRANSFORM rd_imgui_libs REPLACE "^.*/libstb\\.so$" "${RD_STB_ARCHIVE}")
endif()
target_link_libraries(rd_imgui INTERFACE ${rd_imgui_libs})
pkg_check_modules(ASSIMP REQUIRED IMPORTED_TARGET assimp)
find_package(meshoptimizer REQUIRED)
# zlib inflates compressed X files before the importer sees them.
find_package(ZLIB REQUIRED)
# glslang's config needs Threads found first.
find_package(glslang CONFIG REQUIRED)
find_package(spirv_cross_core CONFIG REQUIRED)
find_package(spirv_cross_glsl CONFIG REQUIRED)

if(RD_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(RD_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
