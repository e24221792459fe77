# The rule of which folder may call which (docs/architecture.md), checked on
# the includes of every file under src/: each quoted include that names a
# folder of src/ must match one of the patterns its folder allows. Run as
#   cmake -DSOURCE_ROOT=<repo>/src -P check_layers.cmake
# and exits non-zero naming every include that breaks the rule.

# The declarations the application is written against.
set(decl "^platform/win32/(win32|win32_types|gdi)\\.h$"
         "^platform/d3d9/(d3d9|d3d9_types)\\.h$"
         "^platform/d3dx/d3dx9\\.h$")
# The window layer's public calls, and its entry points for the host.
set(win32_public "^platform/win32/(win32|win32_types|gdi|resources)\\.h$")
set(host_entry "^platform/win32/host_entry\\.h$")
# The bounded reading of outside files, shared by every loader of the platform,
# and the storage of their own that large ones are read into.
set(file_reading "^platform/win32/(file_contents|page_string)\\.h$")
set(host_shared "^platform/host/[a-z_]+\\.h$")
# Whether a sanitizer instruments the build (the effect compiler's limits).
set(build_facts "^platform/win32/sanitized\\.h$")

# Folder (longest first where one holds another) and what it may include.
set(folders
  platform/host/sdl platform/host/headless platform/host platform/win32
  platform/d3d9 platform/d3dx
  demo shell settings_dialog catalog util font mesh resources)
set(allow_platform/host/sdl ${host_shared} "^platform/host/sdl/" ${win32_public} ${host_entry})
set(allow_platform/host/headless ${host_shared} "^platform/host/headless/" ${win32_public}
    ${host_entry})
set(allow_platform/host ${host_shared} ${win32_public} ${host_entry})
set(allow_platform/win32 "^platform/win32/" "^platform/host/(host|host_windows|host_driver)\\.h$")
set(allow_platform/d3d9 "^platform/d3d9/" "^platform/host/host\\.h$" ${win32_public}
    ${file_reading})
set(allow_platform/d3dx "^platform/d3dx/" "^platform/d3d9/" ${win32_public} ${file_reading}
    ${build_facts})
set(allow_demo "^demo/" "^shell/" "^font/" "^mesh/" "^util/" "^catalog/"
    "^resources/resource_ids\\.h$" ${decl})
set(allow_shell "^shell/" "^settings_dialog/" "^catalog/" "^util/"
    "^resources/resource_ids\\.h$" ${decl})
set(allow_settings_dialog "^settings_dialog/" "^catalog/" "^util/"
    "^resources/resource_ids\\.h$" ${decl})
set(allow_catalog "^catalog/" "^util/" ${decl})
set(allow_util "^util/" ${decl})
set(allow_font "^font/" "^util/" ${decl})
set(allow_mesh "^mesh/" "^util/" ${decl})
set(allow_resources "^resources/" ${win32_public})

if(NOT SOURCE_ROOT OR NOT IS_DIRECTORY "${SOURCE_ROOT}")
  message(FATAL_ERROR "check_layers: SOURCE_ROOT is not a folder: '${SOURCE_ROOT}'")
endif()
file(GLOB_RECURSE files RELATIVE "${SOURCE_ROOT}" "${SOURCE_ROOT}/*.h" "${SOURCE_ROOT}/*.cpp")
list(SORT files)
set(broken 0)
set(checked 0)
foreach(file ${files})
  set(folder "")
  foreach(f ${folders})
    if(folder STREQUAL "" AND file MATCHES "^${f}/")
      set(folder ${f})
    endif()
  endforeach()
  if(folder STREQUAL "")
    continue()
  endif()
  file(STRINGS "${SOURCE_ROOT}/${file}" lines REGEX "^#include \"[^\"]+\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    # Only includes that name a folder of src/ are the project's own.
    string(REGEX MATCH "^[a-z_]+/" top "${included}")
    if(top STREQUAL "" OR NOT IS_DIRECTORY "${SOURCE_ROOT}/${top}")
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    set(allowed FALSE)
    foreach(pattern ${allow_${folder}})
      if(included MATCHES "${pattern}")
        set(allowed TRUE)
      endif()
    endforeach()
    if(NOT allowed)
      message("src/${file}: ${folder}/ may not include \"${included}\"")
      math(EXPR broken "${broken} + 1")
    endif()
  endforeach()
endforeach()
if(broken GREATER 0)
  message(FATAL_ERROR "check_layers: ${broken} include(s) break the rule of the layers")
endif()
if(checked EQUAL 0)
  message(FATAL_ERROR "check_layers: no include of the project found under ${SOURCE_ROOT}")
endif()
message("check_layers: ${checked} includes follow the rule of the layers")
