# Warnings on for every target of the project; sanitizers when asked for.
add_library(rd_options INTERFACE)
target_compile_options(rd_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
  -Woverloaded-virtual -Wimplicit-fallthrough -Wno-missing-field-initializers)
if(RD_WERROR)
  target_compile_options(rd_options INTERFACE -Werror)
endif()
target_include_directories(rd_options INTERFACE ${CMAKE_SOURCE_DIR}/src)

if(RD_SANITIZE)
  # The vptr check needs RTTI of every polymorphic class it meets, and
  # Debian's glslang is built without RTTI, so that one check stays off.
  set(RD_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize=vptr
      -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${RD_SANITIZER_FLAGS})
  add_link_options(${RD_SANITIZER_FLAGS})
endif()

# rd_add_library(name SOURCES ... [LIBS ...]): one static library per folder.
function(rd_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC rd_options ${ARG_LIBS})
endfunction()

# rd_folder_library(name DIR dir [RECURSE] [EXCLUDE file ...] [LIBS ...]): the
# static library of one source folder, built from every .cpp in it but the
# files named in EXCLUDE (paths under dir, built elsewhere). A folder that has
# no sources yet gives an interface library, so the tree configures while it
# grows.
function(rd_folder_library name)
  cmake_parse_arguments(ARG "RECURSE" "DIR" "LIBS;EXCLUDE" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.c)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.c)
  endif()
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM srcs ${ARG_DIR}/${excluded})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC rd_options ${ARG_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE rd_options ${ARG_LIBS})
  endif()
endfunction()

# Relative relocations packed (DT_RELR; binutils 2.38 and glibc 2.36 on): an
# executable's table of them, 360 KB for the demo, becomes a few KB, which the
# dynamic loader reads and keeps resident at every start.
include(CheckLinkerFlag)
check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" RD_HAVE_PACKED_RELOCS)
if(RD_HAVE_PACKED_RELOCS)
  add_link_options(LINKER:-z,pack-relative-relocs)
endif()
