// One HLSL entry point to GLSL 4.10 for the device: glslang's HLSL front end
// (DX9-compatible) makes SPIR-V, SPIRV-Cross makes the GLSL and reflects the
// constant layout. The GLSL meets the device's contract (platform/d3d9/d3d9.h,
// CreateVertexShaderGLSL): vertex inputs at the locations of their semantics,
// varyings at locations derived from their semantics (so a vertex and a
// pixel shader compiled apart still meet), the globals as the std140 block
// "VSConstants" or "PSConstants" whose byte offset o is register o / 16, and
// samplers named rd_sN.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace rd::fx {

enum class ShaderStage { Vertex, Pixel };

// A global as laid out in the stage's constant registers.
struct ConstantMember {
    std::string name;
    std::uint32_t offset = 0; // bytes from register 0
    std::uint32_t size = 0;   // bytes, as declared
    int rows = 1;             // HLSL's view: float4x3 has 4 rows, 3 columns
    int cols = 1;
    std::uint32_t matrixStride = 16;
    // HLSL's default column_major packing: each register holds one column of
    // the HLSL matrix, so a row-major D3DX matrix is written transposed.
    bool columnMajor = false;
    std::uint32_t arraySize = 0; // 0: not an array
    std::uint32_t arrayStride = 0;
};

struct CompiledStage {
    std::string glsl;
    std::uint32_t constantBytes = 0; // size of the globals block; 0 when it has none
    // The registers of the globals the entry point reads, each global whole:
    // what a D3D9 compiler would allocate in the profile's register file.
    std::uint32_t usedRegisters = 0;
    std::vector<ConstantMember> constants;
    std::vector<std::string> samplers; // names of the samplers the stage uses
};

// Finds the sampler register of a sampler by name; -1 when it has none.
using SamplerSlotFn = std::function<int(const std::string& name)>;

// A file that the effect includes, as the loader found it: `#include
// "header"` in the file named includer opens the file named name.
struct IncludedFile {
    std::string includer;
    std::string header;
    std::string name;
    std::string text; // its HLSL, effect constructs blanked
};

// The effect's HLSL with the files it includes, already read: the compiler
// opens no file.
struct ShaderSource {
    std::string hlsl;
    std::string fileName;
    std::vector<IncludedFile> includes;
};

// Compiles entry of source in this process. The shader compiler can fault on
// hostile input: the effect uses CompileStagesIsolated (effect_worker.h).
bool CompileStage(const ShaderSource& source, const std::string& entry, ShaderStage stage,
                  const SamplerSlotFn& samplerSlot, CompiledStage* out,
                  std::vector<std::string>* messages);

// Builds glslang's tables for both stages, once per process, from a fixed
// shader, so that a child process inherits them.
void WarmUpCompiler();

// Compiles entry of hlsl (the effect's whole HLSL, named fileName in
// messages) for stage. Messages, one per line in the shape
// "file(line): error: text", are appended to *messages.
bool CompileStage(const std::string& hlsl, const std::string& fileName, const std::string& entry,
                  ShaderStage stage, const SamplerSlotFn& samplerSlot, CompiledStage* out,
                  std::vector<std::string>* messages);

} // namespace rd::fx
