// The mesh preload's threads and the record of what each one read.
#include "platform/d3dx/mesh/mesh_preload.h"

#include "platform/d3dx/d3dx9.h"
#include "platform/d3dx/mesh/optimize.h"
#include "platform/d3dx/mesh/scene_loader.h"
#include "platform/d3dx/mesh/x_loader.h"
#include "platform/win32/file_contents.h"

#include <algorithm>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>

#include <ctime>

#include <malloc.h>
#include <sys/stat.h>

namespace rd::d3dx {
namespace {

// What makes a file the same file for the preload.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileIdentity& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

bool IdentityOf(const std::string& path, FileIdentity* out) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    *out = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    return true;
}

// File times move with the kernel's coarse clock: a file last changed in
// the tick the preload began reading may change again in that tick without
// its times showing it. Such a file is compared by its bytes as well.
bool NotBefore(const timespec& a, const timespec& b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

} // namespace

struct Preload {
    std::string path;
    std::thread thread;
    // The thread's handover: it sets finished once its results are made,
    // then waits until the program sets released, having taken what it keeps.
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    bool released = false;
    // Written by the thread before finished, read by the program after it.
    bool usable = false;
    FileIdentity identity;
    bool racy = false;
    rd::win32::PageString racyBytes; // the bytes read, kept only when racy
    MeshData data;
    std::vector<DWORD> adjacency;

    // Whether the file at path now is the one the preload read.
    bool StillTheFile() const {
        FileIdentity now;
        if (!IdentityOf(path, &now) || !(now == identity))
            return false;
        if (!racy)
            return true;
        rd::win32::PageString bytes;
        return rd::win32::ReadRegularFile(path.c_str(), rd::win32::kMaxMediaFileBytes, &bytes,
                                          nullptr) == rd::win32::FileReadResult::Ok &&
               bytes == racyBytes;
    }

    // The load as LoadXFile makes it, without its messages (the load that
    // takes no preload prints them), then the adjacency the load would make.
    void Run() {
        timespec started{};
        clock_gettime(CLOCK_REALTIME_COARSE, &started);
        FileIdentity before, after;
        rd::win32::PageString bytes;
        if (!IdentityOf(path, &before) ||
            rd::win32::ReadRegularFile(path.c_str(), rd::win32::kMaxMediaFileBytes, &bytes,
                                       nullptr) != rd::win32::FileReadResult::Ok ||
            !IdentityOf(path, &after) || !(before == after))
            return;
        try {
            // A racy file's bytes are kept for the comparison; any other
            // file's go as soon as the load has prepared them.
            racy = NotBefore(before.modified, started) || NotBefore(before.changed, started);
            if (racy) {
                if (FAILED(LoadXFileFromMemory(bytes.data(), bytes.size(), data)))
                    return;
                racyBytes.swap(bytes);
            } else if (FAILED(LoadXFileFromBytes(std::move(bytes), data))) {
                return;
            }
            adjacency = ComputeAdjacency(data);
        } catch (const std::bad_alloc&) {
            return;
        }
        identity = before;
        usable = true;
    }

    // However it is dropped, the thread is let go and joined first.
    ~Preload() { Release(); }

    void WaitUntilFinished() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return finished; });
    }

    // Lets the thread free what is left of its results and end; joins it.
    void Release() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        changed.notify_all();
        if (thread.joinable())
            thread.join();
    }

    // The thread's whole life. Its blocks come from a heap of its own (a
    // glibc arena), whose free memory at the top no trim gives back; only a
    // free that leaves that top above the trimming threshold shrinks it. A
    // block another thread frees goes first to that thread's cache of small
    // blocks, where its heap still counts it in use: one such block of the
    // results (the materials, freed by the program) at the top of the parse
    // kept the free memory above it resident for good (0.8 MB for the dog
    // model). So the load reads the results where they are (a
    // MeshPreloadLease) and the thread frees all it made itself once the
    // lease goes, then ends: its cache goes back to its heap when it ends,
    // the heap is then free from end to end, and the free that joins it
    // all into the top gives it back to the system when it is larger than
    // the trimming threshold (twice the largest mapped block freed so far:
    // 3.3 MB against 2.8 MB for the dog model).
    void Live() {
        Run();
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        changed.notify_all();
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return released; });
        }
        data = MeshData();
        adjacency = std::vector<DWORD>();
        racyBytes = rd::win32::PageString();
        malloc_trim(0);
    }
};

namespace {

struct Registry {
    std::mutex mutex;
    std::list<std::unique_ptr<Preload>> preloads; // not yet taken
    int taken = 0;

    // Waits for every preload's results; when drop, releases and forgets
    // them as well.
    void JoinAll(bool drop) {
        std::list<std::unique_ptr<Preload>> joining;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (drop)
                joining.swap(preloads);
            else
                for (const auto& p : preloads)
                    p->WaitUntilFinished();
        }
        for (const auto& p : joining)
            p->Release();
    }

    // A program that ends without EndMeshPreloads still waits for them.
    ~Registry() { JoinAll(true); }
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

} // namespace

void StartMeshPreload(const char* path) {
    if (!path || !*path || IsSceneFileName(path))
        return;
    Registry& registry = TheRegistry();
    try {
        auto preload = std::make_unique<Preload>();
        preload->path = path;
        Preload* running = preload.get();
        std::lock_guard<std::mutex> lock(registry.mutex);
        preload->thread = std::thread([running] { running->Live(); });
        registry.preloads.push_back(std::move(preload));
    } catch (const std::exception&) {
        // No thread or no memory: the load reads the file itself.
    }
}

MeshPreloadLease::MeshPreloadLease() noexcept = default;
MeshPreloadLease::MeshPreloadLease(std::unique_ptr<Preload> preload) noexcept
    : preload_(std::move(preload)) {}
MeshPreloadLease::MeshPreloadLease(MeshPreloadLease&& other) noexcept = default;

MeshPreloadLease& MeshPreloadLease::operator=(MeshPreloadLease&& other) noexcept = default;
MeshPreloadLease::~MeshPreloadLease() = default;

const MeshData& MeshPreloadLease::Data() const {
    return preload_->data;
}

const std::vector<DWORD>& MeshPreloadLease::Adjacency() const {
    return preload_->adjacency;
}

MeshPreloadLease TakeMeshPreload(const char* path) {
    if (!path)
        return {};
    Registry& registry = TheRegistry();
    std::unique_ptr<Preload> preload;
    {
        std::lock_guard<std::mutex> lock(registry.mutex);
        auto found = std::find_if(registry.preloads.begin(), registry.preloads.end(),
                                  [&](const auto& p) { return p->path == path; });
        if (found == registry.preloads.end())
            return {};
        preload = std::move(*found);
        registry.preloads.erase(found);
    }
    preload->WaitUntilFinished();
    // Whatever this returns, the lease ends the thread when it goes.
    MeshPreloadLease lease(std::move(preload));
    if (!lease.preload_->usable || !lease.preload_->StillTheFile())
        return {};
    std::lock_guard<std::mutex> lock(registry.mutex);
    ++registry.taken;
    return lease;
}

void EndMeshPreloads() {
    TheRegistry().JoinAll(true);
}

void WaitForMeshPreloads() {
    TheRegistry().JoinAll(false);
}

int MeshPreloadsTaken() {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.taken;
}

} // namespace rd::d3dx

void D3DXPreloadMeshFromXA(LPCSTR filename) {
    rd::d3dx::StartMeshPreload(filename);
}

void D3DXEndPreloads() {
    rd::d3dx::EndMeshPreloads();
}
