// The effect compiler's entries in the shader compiler's module
// (platform/d3d9/shader_module.h): CompileStage and WarmUpCompiler of
// effect_compiler.h as the module exports them, for the processes that
// compile. Only the module links effect_compiler.cpp into the program; the
// tests and tools that compile in their own process link it directly.
#pragma once

#include "platform/d3dx/effect/effect_compiler.h"

namespace rd::fx {

using CompileStageFn = bool (*)(const ShaderSource& source, const std::string& entry,
                                ShaderStage stage, const SamplerSlotFn& samplerSlot,
                                CompiledStage* out, std::vector<std::string>* messages);
inline constexpr char kCompileStageEntry[] = "rd_fx_compile_stage";

using WarmUpCompilerFn = void (*)();
inline constexpr char kWarmUpCompilerEntry[] = "rd_fx_warm_up_compiler";

} // namespace rd::fx
