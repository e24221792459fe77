// What loading an effect costs: the effect-syntax reading alone, the compile
// of both stages (glslang to SPIR-V, SPIRV-Cross to GLSL), and the whole
// D3DXCreateEffectFromFile on an OpenGL device (file, compile, the driver's
// GLSL compile, release). Nothing is cached between iterations; glslang's
// process set-up happens once, before the first measured iteration. The
// isolated compile adds what the compile worker (effect_worker.h) costs.
#include "platform/d3d9/machine_description.h"
#include "platform/d3dx/d3dx9.h"
#include "platform/d3dx/effect/effect_compiler.h"
#include "platform/d3dx/effect/effect_syntax.h"
#include "platform/d3dx/effect/effect_worker.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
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

// The same two stages as the effect compiles them: in one child process
// (fork, compile, the reply through a pipe, wait). The difference with the
// benchmark above is what the isolation costs.
void BM_CompileEffectStagesIsolated(benchmark::State& state) {
    const std::string source = ReadEffect();
    const rd::fx::SamplerSlots slot{{}, 0};
    const std::vector<rd::fx::StageJob> jobs = {{"VS", rd::fx::ShaderStage::Vertex},
                                                {"PS", rd::fx::ShaderStage::Pixel}};
    for (auto _ : state) {
        rd::fx::EffectSyntax syntax;
        std::vector<rd::fx::Diagnostic> errors;
        rd::fx::ParseEffectSyntax(source, &syntax, &errors);
        rd::fx::ShaderSource shader{syntax.hlsl, "rough.fx", {}};
        std::vector<rd::fx::StageResult> results;
        std::vector<std::string> messages;
        bool ok = rd::fx::CompileStagesIsolated(shader, jobs, slot, rd::fx::WorkerLimits{},
                                                &results, &messages) &&
                  results[0].ok && results[1].ok;
        if (!ok) {
            state.SkipWithError("the effect did not compile");
            break;
        }
        benchmark::DoNotOptimize(results[1].stage.glsl.data());
    }
}
BENCHMARK(BM_CompileEffectStagesIsolated)->Unit(benchmark::kMillisecond);

IDirect3DDevice9* MakeOpenGlDevice() {
    // Headless, as the tests run.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    rd::d3d9::MachineDescription machine;
    machine.renderer = rd::d3d9::RendererKind::OpenGL;
    rd::d3d9::MachineAdapter adapter{};
    std::snprintf(adapter.identifier.Description, sizeof adapter.identifier.Description,
                  "Benchmark adapter");
    adapter.desktopMode = {1024, 768, 60, D3DFMT_X8R8G8B8};
    adapter.modes = {{1024, 768, 60, D3DFMT_X8R8G8B8}};
    rd::d3d9::MachineDevice device{};
    device.type = D3DDEVTYPE_HAL;
    device.caps.DeviceType = D3DDEVTYPE_HAL;
    device.caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    device.caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
    device.caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
    device.caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE;
    device.deviceTypes.push_back({D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true, true});
    device.multisample.push_back({D3DFMT_X8R8G8B8, true, true, D3DMULTISAMPLE_NONE, 1});
    adapter.devices.push_back(device);
    machine.adapters.push_back(adapter);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 64;
    p.BackBufferHeight = 64;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice9* made = nullptr;
    HRESULT hr = rd::d3d9::CreateDeviceOnMachine(nullptr, machine, 0, D3DDEVTYPE_HAL, nullptr,
                                                 D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &made);
    if (FAILED(hr)) {
        std::fprintf(stderr, "device creation failed: 0x%08X\n", static_cast<unsigned>(hr));
    }
    return made;
}

void BM_CreateEffectFromFile(benchmark::State& state) {
    IDirect3DDevice9* device = MakeOpenGlDevice();
    if (!device) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    for (auto _ : state) {
        ID3DXEffect* effect = nullptr;
        HRESULT hr = D3DXCreateEffectFromFile(device, RD_EFFECT_FILE, nullptr, nullptr,
                                              D3DXSHADER_DEBUG, nullptr, &effect, nullptr);
        if (FAILED(hr)) {
            state.SkipWithError("the effect did not load");
            break;
        }
        effect->Release();
    }
    device->Release();
}
BENCHMARK(BM_CreateEffectFromFile)->Unit(benchmark::kMillisecond);

} // namespace
