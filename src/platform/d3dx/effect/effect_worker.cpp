// The compile worker: fork, compile in the child, send the results back
// through a pipe, and judge the child by how it ended; the compile server
// that forks those children when the program started one.
//
// The program may have threads (SDL, Mesa) when it forks. The child is a copy
// of the forking thread only, so it does nothing but the compile (glslang and
// SPIRV-Cross, with the heap, which glibc keeps usable after fork) and
// _exit; it touches no window, device or stdio buffer of the parent. The
// server is forked before those threads exist, and is just as careful: it
// reads requests, forks children and sends back how they ended, and leaves
// with _exit when the program closes its socket (or dies).
//
// The compilers are the shader compiler's module (platform/d3d9/shader_module.h),
// loaded by whichever process forks the children (the server, or the program
// without one) before its first fork, so that every child inherits it and its
// tables, and the child itself calls no dynamic loader.
#include "platform/d3dx/effect/effect_worker.h"

#include "platform/d3d9/shader_module.h"
#include "platform/d3dx/d3dx9.h"
#include "platform/d3dx/effect/effect_compiler_module.h"
#include "platform/win32/sanitized.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>

#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rd::fx {
namespace {

// [SECTION] The reply: length-prefixed fields, written by the child, read by the parent.
class Writer {
public:
    void U32(std::uint32_t value) { text_.append(reinterpret_cast<const char*>(&value), 4); }
    void U64(std::uint64_t value) {
        U32(static_cast<std::uint32_t>(value));
        U32(static_cast<std::uint32_t>(value >> 32));
    }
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
    bool U64(std::uint64_t* value) {
        std::uint32_t low = 0, high = 0;
        if (!U32(&low) || !U32(&high)) {
            return false;
        }
        *value = low | (std::uint64_t{high} << 32);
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

[[noreturn]] void RunChild(int fd, CompileStageFn compileStage, const ShaderSource& source,
                           const std::vector<StageJob>& jobs, const SamplerSlots& samplerSlot,
                           const WorkerLimits& limits, std::uint64_t addressSpace) {
    // A fault ends the child with its signal, for the parent to report.
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGPIPE}) {
        std::signal(sig, SIG_DFL);
    }
    LowerLimit(RLIMIT_CPU, static_cast<rlim_t>(limits.seconds) + 1);
#ifndef RD_SANITIZED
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
            results[i].ok = compileStage(source, jobs[i].entry, jobs[i].stage,
                                         std::cref(samplerSlot), &results[i].stage, &messages);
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

// How one child ended, before anyone judged it: what the direct path sees
// itself and the server sends back.
struct ChildOutcome {
    std::string startError; // fork or pipe failed: nothing ran
    bool finished = false;  // replied and closed the pipe before the deadline
    bool tooLong = false;
    int status = 0;
    std::string reply;
};

// The compilers' tables built in this process (the module loaded first), so
// that the children this process forks inherit them.
void WarmUpCompilerModule() {
    const auto warmUp = reinterpret_cast<WarmUpCompilerFn>(
        rd::d3d9::ShaderCompilerEntry(kWarmUpCompilerEntry, nullptr));
    if (warmUp) {
        warmUp();
    }
}

// Forks one child for the jobs and waits for it. glslang's tables are
// whatever this process holds: the caller builds them first.
ChildOutcome RunOneChild(const ShaderSource& source, const std::vector<StageJob>& jobs,
                         const SamplerSlots& samplerSlots, const WorkerLimits& limits) {
    ChildOutcome outcome;
    const auto compileStage = reinterpret_cast<CompileStageFn>(
        rd::d3d9::ShaderCompilerEntry(kCompileStageEntry, &outcome.startError));
    if (!compileStage) {
        return outcome;
    }
    const std::uint64_t addressSpace = AddressSpaceBytes();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        outcome.startError = std::strerror(errno);
        return outcome;
    }
    pid_t pid = fork();
    if (pid < 0) {
        outcome.startError = std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return outcome;
    }
    if (pid == 0) {
        close(fds[0]);
        RunChild(fds[1], compileStage, source, jobs, samplerSlots, limits, addressSpace);
    }
    close(fds[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.seconds);
    outcome.finished =
        ReadReply(fds[0], deadline, limits.replyBytes, &outcome.reply, &outcome.tooLong);
    close(fds[0]);
    if (!outcome.finished || outcome.tooLong) {
        kill(pid, SIGKILL);
    }
    while (waitpid(pid, &outcome.status, 0) < 0 && errno == EINTR) {
    }
    return outcome;
}

bool JudgeOutcome(const ChildOutcome& outcome, const ShaderSource& source,
                  const std::vector<StageJob>& jobs, const WorkerLimits& limits,
                  std::vector<StageResult>* results, std::vector<std::string>* messages) {
    if (!outcome.startError.empty()) {
        messages->push_back(source.fileName +
                            ": error: cannot start the shader compiler: " + outcome.startError);
        return false;
    }
    const int status = outcome.status;
    std::string failure;
    if (!outcome.finished) {
        failure = "took longer than " + std::to_string(limits.seconds) + " s and was stopped";
    } else if (outcome.tooLong) {
        failure = "sent back more than " + std::to_string(limits.replyBytes >> 20) + " MiB";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failure = Describe(status, limits);
    } else {
        std::vector<std::string> lines;
        if (ReadResults(outcome.reply, jobs.size(), results, &lines)) {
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

// [SECTION] The compile server
//
// A frame on the socket is a 32-bit length and that many bytes. A request
// holds the source, its includes, the jobs, the sampler table and the
// limits; a reply holds the ChildOutcome.

// The most a request may hold: the largest media file, with room for its
// includes.
constexpr std::uint64_t kMaxRequestBytes = std::uint64_t{1} << 31;

bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

bool SendFrame(int fd, const std::string& payload) {
    if (payload.size() > kMaxRequestBytes) {
        return false;
    }
    Writer length;
    length.U32(static_cast<std::uint32_t>(payload.size()));
    return SendAll(fd, length.Text().data(), 4) && SendAll(fd, payload.data(), payload.size());
}

// Reads exactly size bytes. With a deadline (the program's side) false once
// it passes, *timedOut set; without one (the server's side) it waits.
bool ReceiveAll(int fd, char* data, size_t size,
                const std::chrono::steady_clock::time_point* deadline, bool* timedOut) {
    while (size > 0) {
        if (deadline) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                *deadline - std::chrono::steady_clock::now());
            pollfd watch{fd, POLLIN, 0};
            int ready = left.count() > 0 ? poll(&watch, 1, static_cast<int>(left.count())) : 0;
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready == 0) {
                *timedOut = true;
                return false;
            }
            if (ready < 0) {
                return false;
            }
        }
        ssize_t got = recv(fd, data, size, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        data += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool ReceiveFrame(int fd, std::string* payload,
                  const std::chrono::steady_clock::time_point* deadline, bool* timedOut) {
    char length[4];
    if (!ReceiveAll(fd, length, 4, deadline, timedOut)) {
        return false;
    }
    std::uint32_t size = 0;
    std::memcpy(&size, length, 4);
    if (size > kMaxRequestBytes) {
        return false;
    }
    payload->resize(size);
    return ReceiveAll(fd, payload->data(), size, deadline, timedOut);
}

void WriteRequest(const ShaderSource& source, const std::vector<StageJob>& jobs,
                  const SamplerSlots& slots, const WorkerLimits& limits, Writer* out) {
    out->Str(source.hlsl);
    out->Str(source.fileName);
    out->U32(static_cast<std::uint32_t>(source.includes.size()));
    for (const IncludedFile& file : source.includes) {
        out->Str(file.includer);
        out->Str(file.header);
        out->Str(file.name);
        out->Str(file.text);
    }
    out->U32(static_cast<std::uint32_t>(jobs.size()));
    for (const StageJob& job : jobs) {
        out->Str(job.entry);
        out->U32(job.stage == ShaderStage::Vertex ? 0 : 1);
    }
    out->U32(static_cast<std::uint32_t>(slots.byName.size()));
    for (const auto& [name, slot] : slots.byName) {
        out->Str(name);
        out->Int(slot);
    }
    out->Int(slots.otherwise);
    out->Int(limits.seconds);
    out->U64(limits.memoryBytes);
    out->U64(limits.replyBytes);
}

bool ReadRequest(const std::string& text, ShaderSource* source, std::vector<StageJob>* jobs,
                 SamplerSlots* slots, WorkerLimits* limits) {
    Reader in(text);
    std::uint32_t includes = 0, jobCount = 0, slotCount = 0;
    if (!in.Str(&source->hlsl) || !in.Str(&source->fileName) || !in.U32(&includes) ||
        includes > text.size()) {
        return false;
    }
    for (std::uint32_t i = 0; i < includes; ++i) {
        IncludedFile& file = source->includes.emplace_back();
        if (!in.Str(&file.includer) || !in.Str(&file.header) || !in.Str(&file.name) ||
            !in.Str(&file.text)) {
            return false;
        }
    }
    if (!in.U32(&jobCount) || jobCount > text.size()) {
        return false;
    }
    for (std::uint32_t i = 0; i < jobCount; ++i) {
        StageJob& job = jobs->emplace_back();
        std::uint32_t stage = 0;
        if (!in.Str(&job.entry) || !in.U32(&stage)) {
            return false;
        }
        job.stage = stage == 0 ? ShaderStage::Vertex : ShaderStage::Pixel;
    }
    if (!in.U32(&slotCount) || slotCount > text.size()) {
        return false;
    }
    for (std::uint32_t i = 0; i < slotCount; ++i) {
        std::string name;
        int slot = 0;
        if (!in.Str(&name) || !in.Int(&slot)) {
            return false;
        }
        slots->byName[name] = slot;
    }
    return in.Int(&slots->otherwise) && in.Int(&limits->seconds) && in.U64(&limits->memoryBytes) &&
           in.U64(&limits->replyBytes) && in.AtEnd();
}

void WriteOutcome(const ChildOutcome& outcome, Writer* out) {
    out->Str(outcome.startError);
    out->U32(outcome.finished ? 1 : 0);
    out->U32(outcome.tooLong ? 1 : 0);
    out->Int(outcome.status);
    out->Str(outcome.reply);
}

bool ReadOutcome(const std::string& text, ChildOutcome* outcome) {
    Reader in(text);
    std::uint32_t finished = 0, tooLong = 0;
    if (!in.Str(&outcome->startError) || !in.U32(&finished) || !in.U32(&tooLong) ||
        !in.Int(&outcome->status) || !in.Str(&outcome->reply) || !in.AtEnd()) {
        return false;
    }
    outcome->finished = finished != 0;
    outcome->tooLong = tooLong != 0;
    return true;
}

[[noreturn]] void ServeCompiles(int fd) {
    WarmUpCompilerModule();
    for (;;) {
        std::string request;
        if (!ReceiveFrame(fd, &request, nullptr, nullptr)) {
            _exit(0); // the program closed its end, or went
        }
        ShaderSource source;
        std::vector<StageJob> jobs;
        SamplerSlots slots;
        WorkerLimits limits;
        ChildOutcome outcome;
        if (!ReadRequest(request, &source, &jobs, &slots, &limits)) {
            _exit(kExitWriteFailed);
        }
        outcome = RunOneChild(source, jobs, slots, limits);
        Writer reply;
        WriteOutcome(outcome, &reply);
        if (!SendFrame(fd, reply.Text())) {
            _exit(0);
        }
    }
}

// Compiles sent ahead and not yet answered: at most this many, each request
// at most this long.
constexpr size_t kMaxPrefetches = 4;
constexpr size_t kMaxPrefetchBytes = 32 * 1024;

// A compile sent ahead (PrefetchStagesIsolated): the request as sent, and
// once the server's reply to it has been read, that reply.
struct Prefetch {
    std::string request;
    bool answered = false;
    ChildOutcome outcome;
};

// The program's side of the server. Compiles from several threads take
// turns. The server answers in the order it was asked.
struct Server {
    std::mutex mutex;
    int fd = -1;
    pid_t pid = 0;
    int answers = 0;
    std::vector<Prefetch> prefetches; // those not yet taken, in the order sent

    // The server is no more use: ends it and reaps it.
    void Drop() {
        if (fd >= 0) {
            close(fd);
        }
        fd = -1;
        if (pid > 0) {
            kill(pid, SIGKILL);
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        pid = 0;
        prefetches.clear();
    }

    // Reads the reply to the oldest prefetch not yet answered. False when
    // the server has gone (dropped).
    bool ReadNextPrefetchReply(const WorkerLimits& limits) {
        for (Prefetch& prefetch : prefetches) {
            if (prefetch.answered) {
                continue;
            }
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::seconds(limits.seconds + 5);
            std::string reply;
            bool timedOut = false;
            if (!ReceiveFrame(fd, &reply, &deadline, &timedOut) ||
                !ReadOutcome(reply, &prefetch.outcome)) {
                Drop();
                return false;
            }
            prefetch.answered = true;
            return true;
        }
        return true;
    }

    // Reads the replies to every prefetch sent, so that the next reply is
    // the next request's.
    bool ReadAllPrefetchReplies(const WorkerLimits& limits) {
        for (const Prefetch& prefetch : prefetches) {
            if (!prefetch.answered && !ReadNextPrefetchReply(limits)) {
                return false;
            }
        }
        return true;
    }
};

// A prefetched compile stands for a compile only when it ran to a good end:
// the child replied in time and exited cleanly. Any other end (a time limit
// met on a busy machine) is left to the compile itself.
bool CleanEnd(const ChildOutcome& outcome) {
    return outcome.startError.empty() && outcome.finished && !outcome.tooLong &&
           WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0;
}

Server& TheServer() {
    static Server* server = new Server; // never destroyed: in use up to exit
    return *server;
}

// The reply of a server answering with the same deadline a child has, and
// a little more for the round trip. False when there is no server, or it has
// gone (the caller forks the child itself).
bool CompileThroughServer(const ShaderSource& source, const std::vector<StageJob>& jobs,
                          const SamplerSlots& samplerSlots, const WorkerLimits& limits,
                          ChildOutcome* outcome) {
    Server& server = TheServer();
    std::lock_guard<std::mutex> lock(server.mutex);
    if (server.fd < 0) {
        return false;
    }
    Writer request;
    WriteRequest(source, jobs, samplerSlots, limits, &request);
    // The same request sent ahead: its reply is this compile's.
    for (size_t i = 0; i < server.prefetches.size(); ++i) {
        if (server.prefetches[i].request != request.Text()) {
            continue;
        }
        while (server.fd >= 0 && !server.prefetches[i].answered) {
            if (!server.ReadNextPrefetchReply(limits)) {
                return false;
            }
        }
        Prefetch taken = std::move(server.prefetches[i]);
        server.prefetches.erase(server.prefetches.begin() + static_cast<std::ptrdiff_t>(i));
        if (CleanEnd(taken.outcome)) {
            *outcome = std::move(taken.outcome);
            ++server.answers;
            return true;
        }
        break;
    }
    if (!server.ReadAllPrefetchReplies(limits)) {
        return false;
    }
    if (!SendFrame(server.fd, request.Text())) {
        server.Drop();
        return false;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(limits.seconds + 5);
    std::string reply;
    bool timedOut = false;
    if (!ReceiveFrame(server.fd, &reply, &deadline, &timedOut) || !ReadOutcome(reply, outcome)) {
        server.Drop();
        if (!timedOut) {
            return false;
        }
        *outcome = ChildOutcome{}; // not finished: reported as the child's time running out
        return true;
    }
    ++server.answers;
    return true;
}

} // namespace

int SamplerSlots::operator()(const std::string& name) const {
    auto found = byName.find(name);
    return found == byName.end() ? otherwise : found->second;
}

bool StartCompileServer() {
    Server& server = TheServer();
    std::lock_guard<std::mutex> lock(server.mutex);
    if (server.fd >= 0) {
        return true;
    }
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        return false;
    }
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        // Ends with the program even when the program cannot close the
        // socket (killed); a parent gone before this line is seen here.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(0);
        }
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            std::signal(sig, SIG_DFL);
        }
        ServeCompiles(fds[1]);
    }
    close(fds[1]);
    server.fd = fds[0];
    server.pid = pid;
    return true;
}

void PrefetchStagesIsolated(const ShaderSource& source, const std::vector<StageJob>& jobs,
                            const SamplerSlots& samplerSlots, const WorkerLimits& limits) {
    if (jobs.empty()) {
        return;
    }
    Server& server = TheServer();
    std::lock_guard<std::mutex> lock(server.mutex);
    if (server.fd < 0) {
        return;
    }
    Prefetch prefetch;
    Writer request;
    WriteRequest(source, jobs, samplerSlots, limits, &request);
    prefetch.request = request.Text();
    // The server may be blocked sending a long reply nobody reads yet: what
    // is sent ahead stays well inside the socket's buffer, so that this
    // send never waits on it.
    size_t waiting = 0;
    for (const Prefetch& sent : server.prefetches) {
        waiting += sent.answered ? 0 : 1;
    }
    if (prefetch.request.size() > kMaxPrefetchBytes || waiting >= kMaxPrefetches) {
        return;
    }
    if (!SendFrame(server.fd, prefetch.request)) {
        server.Drop();
        return;
    }
    server.prefetches.push_back(std::move(prefetch));
}

pid_t CompileServerPid() {
    Server& server = TheServer();
    std::lock_guard<std::mutex> lock(server.mutex);
    return server.pid;
}

int CompileServerAnswers() {
    Server& server = TheServer();
    std::lock_guard<std::mutex> lock(server.mutex);
    return server.answers;
}

bool CompileStagesIsolated(const ShaderSource& source, const std::vector<StageJob>& jobs,
                           const SamplerSlots& samplerSlots, const WorkerLimits& limits,
                           std::vector<StageResult>* results, std::vector<std::string>* messages) {
    results->clear();
    if (jobs.empty()) {
        return true;
    }
    ChildOutcome outcome;
    if (!CompileThroughServer(source, jobs, samplerSlots, limits, &outcome)) {
        WarmUpCompilerModule();
        outcome = RunOneChild(source, jobs, samplerSlots, limits);
    }
    return JudgeOutcome(outcome, source, jobs, limits, results, messages);
}

} // namespace rd::fx

void D3DXStartEffectCompiler() {
    rd::fx::StartCompileServer();
}
