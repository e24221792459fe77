// The shader compilers (glslang, SPIRV-Cross and SPIRV-Tools) are a module of
// their own, librd_shader_compiler.so, that only the processes which compile
// load: the effect compile server and its children, a program that compiles
// without the server, and the null renderer's GLSL check. The program's own
// image then holds none of their code, tables or relocations, and a process
// that never compiles maps none of their pages.
//
// The module is found as the dynamic loader finds a library the program
// names: in the folders of the executable's run path (the build folder's
// lib/roughdiffuse, or the installed module's folder relative to the
// installed program), then by the loader's own search.
#pragma once

#include <string>

namespace rd::d3d9 {

// The file the module is loaded from, as dlopen is given it.
inline constexpr char kShaderCompilerModule[] = "librd_shader_compiler.so";

// The module's entry point called name, loading the module on the first call
// (once per process; thread-safe). Null with *error saying why (the module
// not found or not loadable, with the dynamic loader's message, or the entry
// missing) when it cannot be had.
void* ShaderCompilerEntry(const char* name, std::string* error);

// The module's check of a GLSL 4.10 core shader: false with glslang's log
// appended to *log when it does not compile.
using CheckGlslFn = bool (*)(bool vertex, const char* text, std::string* log);
inline constexpr char kCheckGlslEntry[] = "rd_check_glsl";

} // namespace rd::d3d9
