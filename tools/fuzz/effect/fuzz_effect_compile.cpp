// Feeds arbitrary bytes through the effect's compile path as the effect
// takes it: the effect-syntax reader, the checks before the shader compiler
// (macro expansion, nesting, arrays, globals), then glslang and SPIRV-Cross
// for each stage of every pass. What passes the checks must not crash, hang
// or leak in the shader compiler; a refusal must say why; a stage that
// compiles gives GLSL 4.10.
//
// By default the shader compiler runs in the fuzzer's own process, so that a
// fault inside glslang shows and can be kept out by a check before it. With
// RD_FUZZ_EFFECT_WORKER=1 every effect goes through the compile worker, as
// the program runs it: then nothing may end the fuzzer at all, and a fault
// of the shader compiler must come back as a failure with its message.
#include "platform/d3dx/effect/effect_checks.h"
#include "platform/d3dx/effect/effect_compiler.h"
#include "platform/d3dx/effect/effect_syntax.h"
#include "platform/d3dx/effect/effect_worker.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string source(reinterpret_cast<const char*>(data), size);
    rd::fx::EffectSyntax syntax;
    std::vector<rd::fx::Diagnostic> errors;
    if (!rd::fx::ParseEffectSyntax(source, &syntax, &errors)) {
        if (errors.empty()) {
            std::abort();
        }
        return 0;
    }
    int registers = 0;
    std::string profile = "vs_3_0";
    for (const rd::fx::Technique& technique : syntax.techniques) {
        for (const rd::fx::Pass& pass : technique.passes) {
            for (const rd::fx::ShaderBinding* binding : {&pass.vertexShader, &pass.pixelShader}) {
                int count = binding->profile.empty()
                                ? 0
                                : rd::fx::ProfileConstantRegisters(binding->profile,
                                                                   binding == &pass.vertexShader);
                if (count > registers) {
                    registers = count;
                    profile = binding->profile;
                }
            }
        }
    }
    if (registers == 0) {
        registers = 256;
    }
    std::vector<const rd::fx::MacroDefinition*> macros;
    for (const rd::fx::MacroDefinition& macro : syntax.macros) {
        macros.push_back(&macro);
    }
    rd::fx::ExpansionLimits limits;
    limits.arrayElements = registers;
    if (!rd::fx::CheckExpansion(syntax.hlsl, macros, limits, &errors)) {
        if (errors.empty()) {
            std::abort();
        }
        return 0;
    }
    std::vector<rd::fx::DeclaredGlobal> globals;
    for (const rd::fx::Variable& variable : syntax.variables) {
        globals.push_back({"fuzz.fx", &variable});
    }
    std::vector<std::string> messages;
    if (!rd::fx::CheckGlobals(globals, {{"fuzz.fx", &syntax}}, registers, profile, &messages)) {
        if (messages.empty()) {
            std::abort();
        }
        return 0;
    }
    rd::fx::ShaderSource shader{syntax.hlsl, "fuzz.fx", {}};
    const rd::fx::SamplerSlots slot{{}, 0};
    static const bool throughWorker = [] {
        const char* mode = std::getenv("RD_FUZZ_EFFECT_WORKER");
        return mode && std::string_view(mode) == "1";
    }();
    std::set<std::pair<bool, std::string>> done;
    std::vector<rd::fx::StageJob> jobs;
    for (const rd::fx::Technique& technique : syntax.techniques) {
        for (const rd::fx::Pass& pass : technique.passes) {
            for (const rd::fx::ShaderBinding* binding : {&pass.vertexShader, &pass.pixelShader}) {
                bool vertex = binding == &pass.vertexShader;
                if (binding->entry.empty() || !done.emplace(vertex, binding->entry).second) {
                    continue;
                }
                if (throughWorker) {
                    jobs.push_back({binding->entry, vertex ? rd::fx::ShaderStage::Vertex
                                                           : rd::fx::ShaderStage::Pixel});
                    continue;
                }
                rd::fx::CompiledStage stage;
                bool ok = rd::fx::CompileStage(shader, binding->entry,
                                               vertex ? rd::fx::ShaderStage::Vertex
                                                      : rd::fx::ShaderStage::Pixel,
                                               slot, &stage, &messages);
                if (ok && stage.glsl.find("#version 410") == std::string::npos) {
                    std::abort();
                }
            }
        }
    }
    if (throughWorker && !jobs.empty()) {
        std::vector<rd::fx::StageResult> results;
        messages.clear();
        const bool whole = rd::fx::CompileStagesIsolated(shader, jobs, slot, rd::fx::WorkerLimits{},
                                                         &results, &messages);
        if (!whole && messages.empty()) {
            std::abort(); // a failed child must say what became of it
        }
        for (const rd::fx::StageResult& result : results) {
            if (result.ok && result.stage.glsl.find("#version 410") == std::string::npos) {
                std::abort();
            }
        }
    }
    return 0;
}
