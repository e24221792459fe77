// The shader compiler (glslang and SPIRV-Cross) runs in a child process: a
// fault inside it (a crash, a stack overflow, memory without bound, a loop)
// ends the child, never the program, and comes back as a compile failure
// with a message naming the file. One child compiles every stage an effect
// needs; the parent warms glslang's tables once, so the child inherits them.
#pragma once

#include "platform/d3dx/effect/effect_compiler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rd::fx {

struct StageJob {
    std::string entry;
    ShaderStage stage = ShaderStage::Vertex;
};

struct StageResult {
    bool ok = false;
    CompiledStage stage;
};

struct WorkerLimits {
    int seconds = 5;                        // wall clock, for every stage together
    std::uint64_t memoryBytes = 1ull << 30; // address space the child may add
    std::uint64_t replyBytes = 64ull << 20; // the most the child may send back
};

// Compiles every job of source in one child process. results gets one entry
// per job. Returns false when the child failed as a whole (crash, time or
// memory limit), with a message saying so; a stage that does not compile is
// a result with ok false and its messages, as with CompileStage.
bool CompileStagesIsolated(const ShaderSource& source, const std::vector<StageJob>& jobs,
                           const SamplerSlotFn& samplerSlot, const WorkerLimits& limits,
                           std::vector<StageResult>* results, std::vector<std::string>* messages);

} // namespace rd::fx
