// The compile worker: fork, compile in the child, send the results back
// through a pipe, and judge the child by how it ended.
//
// The program may have threads (SDL, Mesa) when it forks. The child is a copy
// of the forking thread only, so it does nothing but the compile (glslang and
// SPIRV-Cross, with the heap, which glibc keeps usable after fork) and
// _exit; it touches no window, device or stdio buffer of the parent.
#include "platform/d3dx/effect/effect_worker.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <new>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define RD_WORKER_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) ||                         \
    __has_feature(thread_sanitizer)
#define RD_WORKER_SANITIZED 1
#endif
#endif

namespace rd::fx {
namespace {

// [SECTION] The reply: length-prefixed fields, written by the child, read by the parent.
class Writer {
public:
    void U32(std::uint32_t value) { text_.append(reinterpret_cast<const char*>(&value), 4); }
    void Int(int value) { U32(static_cast<std::uint32_t>(value)); }
    void Str(const std::string& value) {
        U32(static_cast<std::uint32_t>(value.size()));
        text_ += value;
    }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

class Reader {
public:
    explicit Reader(const std::string& text) : text_(text) {}
    bool U32(std::uint32_t* value) {
        if (text_.size() - at_ < 4) {
            return false;
        }
        std::memcpy(value, text_.data() + at_, 4);
        at_ += 4;
        return true;
    }
    bool Int(int* value) {
        std::uint32_t word = 0;
        if (!U32(&word)) {
            return false;
        }
        *value = static_cast<int>(word);
        return true;
    }
    bool Str(std::string* value) {
        std::uint32_t size = 0;
        if (!U32(&size) || text_.size() - at_ < size) {
            return false;
        }
        value->assign(text_, at_, size);
        at_ += size;
        return true;
    }
    bool AtEnd() const { return at_ == text_.size(); }

private:
    const std::string& text_;
    size_t at_ = 0;
};

void WriteResults(const std::vector<StageResult>& results, const std::vector<std::string>& messages,
                  Writer* out) {
    out->U32(static_cast<std::uint32_t>(results.size()));
    for (const StageResult& result : results) {
        const CompiledStage& stage = result.stage;
        out->U32(result.ok ? 1 : 0);
        out->Str(stage.glsl);
        out->U32(stage.constantBytes);
        out->U32(stage.usedRegisters);
        out->U32(static_cast<std::uint32_t>(stage.constants.size()));
        for (const ConstantMember& member : stage.constants) {
            out->Str(member.name);
            out->U32(member.offset);
            out->U32(member.size);
            out->Int(member.rows);
            out->Int(member.cols);
            out->U32(member.matrixStride);
            out->U32(member.columnMajor ? 1 : 0);
            out->U32(member.arraySize);
            out->U32(member.arrayStride);
        }
        out->U32(static_cast<std::uint32_t>(stage.samplers.size()));
        for (const std::string& sampler : stage.samplers) {
            out->Str(sampler);
        }
    }
    out->U32(static_cast<std::uint32_t>(messages.size()));
    for (const std::string& message : messages) {
        out->Str(message);
    }
}

bool ReadResults(const std::string& text, size_t jobs, std::vector<StageResult>* results,
                 std::vector<std::string>* messages) {
    Reader in(text);
    std::uint32_t count = 0;
    if (!in.U32(&count) || count != jobs) {
        return false;
    }
    results->assign(jobs, StageResult{});
    for (StageResult& result : *results) {
        CompiledStage& stage = result.stage;
        std::uint32_t ok = 0, members = 0, samplers = 0;
        if (!in.U32(&ok) || !in.Str(&stage.glsl) || !in.U32(&stage.constantBytes) ||
            !in.U32(&stage.usedRegisters) || !in.U32(&members) || members > text.size()) {
            return false;
        }
        result.ok = ok != 0;
        for (std::uint32_t i = 0; i < members; ++i) {
            ConstantMember& member = stage.constants.emplace_back();
            std::uint32_t columnMajor = 0;
            if (!in.Str(&member.name) || !in.U32(&member.offset) || !in.U32(&member.size) ||
                !in.Int(&member.rows) || !in.Int(&member.cols) || !in.U32(&member.matrixStride) ||
                !in.U32(&columnMajor) || !in.U32(&member.arraySize) ||
                !in.U32(&member.arrayStride)) {
                return false;
            }
            member.columnMajor = columnMajor != 0;
        }
        if (!in.U32(&samplers) || samplers > text.size()) {
            return false;
        }
        for (std::uint32_t i = 0; i < samplers; ++i) {
            if (!in.Str(&stage.samplers.emplace_back())) {
                return false;
            }
        }
    }
    std::uint32_t lines = 0;
    if (!in.U32(&lines) || lines > text.size()) {
        return false;
    }
    for (std::uint32_t i = 0; i < lines; ++i) {
        if (!in.Str(&messages->emplace_back())) {
            return false;
        }
    }
    return in.AtEnd();
}

// [SECTION] The child

// The address space the process has now, from /proc/self/statm.
std::uint64_t AddressSpaceBytes() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// Lowers a limit to value, never raising one the process was given.
void LowerLimit(int resource, rlim_t value) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0) {
        return;
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > value) {
        limit.rlim_cur = value;
    }
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
    }
    setrlimit(resource, &limit);
}

constexpr int kExitOutOfMemory = 3;
constexpr int kExitWriteFailed = 4;

[[noreturn]] void RunChild(int fd, const ShaderSource& source, const std::vector<StageJob>& jobs,
                           const SamplerSlotFn& samplerSlot, const WorkerLimits& limits,
                           std::uint64_t addressSpace) {
    // A fault ends the child with its signal, for the parent to report.
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGPIPE}) {
        std::signal(sig, SIG_DFL);
    }
    LowerLimit(RLIMIT_CPU, static_cast<rlim_t>(limits.seconds) + 1);
#ifndef RD_WORKER_SANITIZED
    // Sanitizers reserve terabytes of shadow memory: under them the time
    // limit is the only one.
    LowerLimit(RLIMIT_AS, addressSpace + limits.memoryBytes);
#else
    (void)addressSpace;
#endif
    Writer writer;
    try {
        std::vector<StageResult> results(jobs.size());
        std::vector<std::string> messages;
        for (size_t i = 0; i < jobs.size(); ++i) {
            results[i].ok = CompileStage(source, jobs[i].entry, jobs[i].stage, samplerSlot,
                                         &results[i].stage, &messages);
        }
        WriteResults(results, messages, &writer);
    } catch (const std::bad_alloc&) {
        _exit(kExitOutOfMemory);
    }
    const std::string& text = writer.Text();
    size_t done = 0;
    while (done < text.size()) {
        ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            _exit(kExitWriteFailed);
        }
        done += static_cast<size_t>(written);
    }
    _exit(0);
}

// [SECTION] The parent

// Reads the child's reply until it closes the pipe, the deadline passes or
// the reply grows past its limit. Returns false on the deadline.
bool ReadReply(int fd, std::chrono::steady_clock::time_point deadline, std::uint64_t limit,
               std::string* reply, bool* tooLong) {
    char buffer[65536];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd watch{fd, POLLIN, 0};
        int ready = poll(&watch, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return ready == 0 ? false : true;
        }
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return true;
        }
        reply->append(buffer, static_cast<size_t>(got));
        if (reply->size() > limit) {
            *tooLong = true;
            return true;
        }
    }
}

std::string Describe(int status, const WorkerLimits& limits) {
    if (WIFSIGNALED(status)) {
        int sig = WTERMSIG(status);
        if (sig == SIGXCPU || sig == SIGKILL) {
            return "took longer than " + std::to_string(limits.seconds) + " s and was stopped";
        }
        const char* name = strsignal(sig);
        return "crashed (" + std::string(name ? name : "signal") + ")";
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kExitOutOfMemory) {
        return "ran out of memory (limit " + std::to_string(limits.memoryBytes >> 20) + " MiB)";
    }
    return "failed (exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
           ")";
}

} // namespace

bool CompileStagesIsolated(const ShaderSource& source, const std::vector<StageJob>& jobs,
                           const SamplerSlotFn& samplerSlot, const WorkerLimits& limits,
                           std::vector<StageResult>* results, std::vector<std::string>* messages) {
    results->clear();
    if (jobs.empty()) {
        return true;
    }
    WarmUpCompiler();
    const std::uint64_t addressSpace = AddressSpaceBytes();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        messages->push_back(source.fileName +
                            ": error: cannot start the shader compiler: " + std::strerror(errno));
        return false;
    }
    pid_t pid = fork();
    if (pid < 0) {
        int error = errno;
        close(fds[0]);
        close(fds[1]);
        messages->push_back(source.fileName +
                            ": error: cannot start the shader compiler: " + std::strerror(error));
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        RunChild(fds[1], source, jobs, samplerSlot, limits, addressSpace);
    }
    close(fds[1]);
    std::string reply;
    bool tooLong = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.seconds);
    bool finished = ReadReply(fds[0], deadline, limits.replyBytes, &reply, &tooLong);
    close(fds[0]);
    if (!finished || tooLong) {
        kill(pid, SIGKILL);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::string failure;
    if (!finished) {
        failure = "took longer than " + std::to_string(limits.seconds) + " s and was stopped";
    } else if (tooLong) {
        failure = "sent back more than " + std::to_string(limits.replyBytes >> 20) + " MiB";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failure = Describe(status, limits);
    } else {
        std::vector<std::string> lines;
        if (ReadResults(reply, jobs.size(), results, &lines)) {
            messages->insert(messages->end(), lines.begin(), lines.end());
            return true;
        }
        failure = "sent back a reply that does not read";
    }
    results->clear();
    std::string entries;
    for (const StageJob& job : jobs) {
        entries += (entries.empty() ? "" : ", ") + job.entry;
    }
    messages->push_back(source.fileName + ": error: the shader compiler " + failure +
                        " while compiling " + entries +
                        "; the file holds something it cannot compile");
    return false;
}

} // namespace rd::fx
