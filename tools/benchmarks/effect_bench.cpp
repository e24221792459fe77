// What loading an effect costs: the effect-syntax reading alone, and the
// whole compile of both stages (glslang to SPIR-V, SPIRV-Cross to GLSL).
// Nothing is cached between iterations; glslang's process set-up happens
// once, before the first measured iteration.
#include "platform/d3dx/effect/effect_compiler.h"
#include "platform/d3dx/effect/effect_syntax.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

namespace {

std::string ReadEffect() {
    std::ifstream file(RD_EFFECT_FILE, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void BM_ReadEffectSyntax(benchmark::State& state) {
    const std::string source = ReadEffect();
    for (auto _ : state) {
        rd::fx::EffectSyntax syntax;
        std::vector<rd::fx::Diagnostic> errors;
        bool ok = rd::fx::ParseEffectSyntax(source, &syntax, &errors);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(syntax.hlsl.data());
    }
}
BENCHMARK(BM_ReadEffectSyntax);

// Read, then compile the vertex and the pixel entry point as the effect does.
void BM_CompileEffectStages(benchmark::State& state) {
    const std::string source = ReadEffect();
    auto slot = [](const std::string&) { return 0; };
    for (auto _ : state) {
        rd::fx::EffectSyntax syntax;
        std::vector<rd::fx::Diagnostic> errors;
        rd::fx::ParseEffectSyntax(source, &syntax, &errors);
        std::vector<std::string> messages;
        rd::fx::CompiledStage vertex;
        rd::fx::CompiledStage pixel;
        bool ok = rd::fx::CompileStage(syntax.hlsl, "rough.fx", "VS", rd::fx::ShaderStage::Vertex,
                                       slot, &vertex, &messages) &&
                  rd::fx::CompileStage(syntax.hlsl, "rough.fx", "PS", rd::fx::ShaderStage::Pixel,
                                       slot, &pixel, &messages);
        if (!ok) {
            state.SkipWithError("the effect did not compile");
            break;
        }
        benchmark::DoNotOptimize(pixel.glsl.data());
    }
}
BENCHMARK(BM_CompileEffectStages)->Unit(benchmark::kMillisecond);

} // namespace
