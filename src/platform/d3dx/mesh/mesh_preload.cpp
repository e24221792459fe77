// The mesh preload's threads and the record of what each one read.
#include "platform/d3dx/mesh/mesh_preload.h"

#include "platform/d3dx/d3dx9.h"
#include "platform/d3dx/mesh/optimize.h"
#include "platform/d3dx/mesh/scene_loader.h"
#include "platform/d3dx/mesh/x_loader.h"
#include "platform/win32/file_contents.h"

#include <algorithm>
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

struct Preload {
    std::string path;
    std::thread thread;
    // Written by the thread, read after it has been joined.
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
};

struct Registry {
    std::mutex mutex;
    std::list<std::unique_ptr<Preload>> preloads; // not yet taken
    int taken = 0;

    // Joins every preload; when drop, forgets them as well.
    void JoinAll(bool drop) {
        std::list<std::unique_ptr<Preload>> joining;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (drop)
                joining.swap(preloads);
            else
                for (const auto& p : preloads)
                    if (p->thread.joinable())
                        p->thread.join();
        }
        for (const auto& p : joining)
            if (p->thread.joinable())
                p->thread.join();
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
        // The thread allocates from an arena of its own, which the main
        // thread does not reuse: what the parse freed there goes back to the
        // system, or it would stay in the program's peak.
        preload->thread = std::thread([running] {
            running->Run();
            malloc_trim(0);
        });
        registry.preloads.push_back(std::move(preload));
    } catch (const std::exception&) {
        // No thread or no memory: the load reads the file itself.
    }
}

bool TakeMeshPreload(const char* path, MeshData* data, std::vector<DWORD>* adjacency) {
    if (!path)
        return false;
    Registry& registry = TheRegistry();
    std::unique_ptr<Preload> preload;
    {
        std::lock_guard<std::mutex> lock(registry.mutex);
        auto found = std::find_if(registry.preloads.begin(), registry.preloads.end(),
                                  [&](const auto& p) { return p->path == path; });
        if (found == registry.preloads.end())
            return false;
        preload = std::move(*found);
        registry.preloads.erase(found);
    }
    if (preload->thread.joinable())
        preload->thread.join();
    if (!preload->usable || !preload->StillTheFile())
        return false;
    *data = std::move(preload->data);
    *adjacency = std::move(preload->adjacency);
    std::lock_guard<std::mutex> lock(registry.mutex);
    ++registry.taken;
    return true;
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
