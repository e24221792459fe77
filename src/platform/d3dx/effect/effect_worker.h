// The shader compiler (glslang and SPIRV-Cross) runs in a child process: a
// fault inside it (a crash, a stack overflow, memory without bound, a loop)
// ends the child, never the program, and comes back as a compile failure
// with a message naming the file. One child compiles every stage an effect
// needs.
//
// Where the children come from: when the program started the compile server
// (StartCompileServer, at the start of main), each child is forked by that
// server, a small process forked before the program had threads, a window
// or a driver, which built glslang's tables while the program started. The
// request and the reply go over a socket; the server judges nothing and
// sends back how the child ended. Without a server (or once it has gone),
// the program forks the child itself, after building the tables once in its
// own memory, so that every child inherits them. Both ways give the same
// results and the same messages.
#pragma once

#include "platform/d3dx/effect/effect_compiler.h"

#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>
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

// The sampler registers a compile assigns: by name, and `otherwise` for a
// name the table does not hold. A table, not a function, as it travels to
// the compile server.
struct SamplerSlots {
    std::map<std::string, int> byName;
    int otherwise = -1;

    int operator()(const std::string& name) const;
};

// Compiles every job of source in one child process. results gets one entry
// per job. Returns false when the child failed as a whole (crash, time or
// memory limit), with a message saying so; a stage that does not compile is
// a result with ok false and its messages, as with CompileStage.
bool CompileStagesIsolated(const ShaderSource& source, const std::vector<StageJob>& jobs,
                           const SamplerSlots& samplerSlots, const WorkerLimits& limits,
                           std::vector<StageResult>* results, std::vector<std::string>* messages);

// Forks the compile server, which builds glslang's tables at once and then
// waits for compiles. Meant for the start of main, before any thread starts
// (a fork copies only the calling thread); a second call does nothing.
// False when it cannot start: compiles then fork from the program.
bool StartCompileServer();

// Sends the compile to the server now, without waiting: a later
// CompileStagesIsolated with the very same source, includes, jobs, sampler
// table and limits takes its reply when that compile ended cleanly, and
// compiles afresh otherwise. Nothing without a server.
void PrefetchStagesIsolated(const ShaderSource& source, const std::vector<StageJob>& jobs,
                            const SamplerSlots& samplerSlots, const WorkerLimits& limits);

// The running server's process id, 0 when there is none; and how many
// compiles it has answered in this process.
pid_t CompileServerPid();
int CompileServerAnswers();

} // namespace rd::fx
