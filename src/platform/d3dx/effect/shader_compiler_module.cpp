// The shader compiler's module (platform/d3d9/shader_module.h): the only
// names it exports, each one forwarding to the compilers linked into it.

// glslang declares its HLSL settings only when built with HLSL, as Debian's is.
#ifndef ENABLE_HLSL
#define ENABLE_HLSL 1
#endif
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <mutex>

#include "platform/d3d9/shader_module.h"
#include "platform/d3dx/effect/effect_compiler_module.h"

#define RD_MODULE_ENTRY extern "C" __attribute__((visibility("default")))

RD_MODULE_ENTRY bool rd_fx_compile_stage(const rd::fx::ShaderSource& source,
                                         const std::string& entry, rd::fx::ShaderStage stage,
                                         const rd::fx::SamplerSlotFn& samplerSlot,
                                         rd::fx::CompiledStage* out,
                                         std::vector<std::string>* messages) {
    return rd::fx::CompileStage(source, entry, stage, samplerSlot, out, messages);
}

RD_MODULE_ENTRY void rd_fx_warm_up_compiler() {
    rd::fx::WarmUpCompiler();
}

RD_MODULE_ENTRY bool rd_check_glsl(bool vertex, const char* text, std::string* log) {
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
    glslang::TShader checked(vertex ? EShLangVertex : EShLangFragment);
    checked.setStrings(&text, 1);
    if (!checked.parse(GetDefaultResources(), 410, ECoreProfile, false, false, EShMsgDefault)) {
        if (log)
            *log += checked.getInfoLog();
        return false;
    }
    return true;
}

// The entries have the types their callers cast them to.
static_assert(std::is_same_v<decltype(&rd_fx_compile_stage), rd::fx::CompileStageFn>);
static_assert(std::is_same_v<decltype(&rd_fx_warm_up_compiler), rd::fx::WarmUpCompilerFn>);
static_assert(std::is_same_v<decltype(&rd_check_glsl), rd::d3d9::CheckGlslFn>);
