// The mesh preload: an X file read, parsed and welded (and its adjacency
// made) on a thread of its own while the program starts its window and
// device, for the D3DXLoadMeshFromX that comes later (D3DXPreloadMeshFromXA,
// d3dx9.h).
//
// The load takes a preload only when it names the same path and the file is
// still the one the preload read: the same device, inode, size, change and
// modification times as when the preload began and ended its reading, and,
// for a file last changed in the same tick of the kernel's clock as the
// preload began reading it (whose times need not show a change made in that
// tick), the same bytes. Each
// preload is taken at most once, by the first load of its path; every other
// load reads the file as always. A preload that failed in any way is never
// taken: the load then reads the file itself and fails with its own result
// and its own message, at its own time, as without a preload. Nothing
// outlives the process.
#pragma once

#include "platform/d3dx/mesh/mesh_data.h"

#include <memory>
#include <vector>

namespace rd::d3dx {

// Starts the preload of the X file at path. Scene files (glTF, OBJ, PLY)
// are not preloaded: they may read other files beside them.
void StartMeshPreload(const char* path);

struct Preload;

// A preload's results, lent to the load that took them. The preload's
// thread frees them and ends when the lease goes: its heap's memory goes
// back to the system only when the thread itself frees it all.
class MeshPreloadLease {
public:
    MeshPreloadLease() noexcept;
    explicit MeshPreloadLease(std::unique_ptr<Preload> preload) noexcept;
    MeshPreloadLease(MeshPreloadLease&& other) noexcept;
    MeshPreloadLease& operator=(MeshPreloadLease&& other) noexcept;
    ~MeshPreloadLease();

    explicit operator bool() const noexcept { return preload_ != nullptr; }
    const MeshData& Data() const;
    const std::vector<DWORD>& Adjacency() const; // ComputeAdjacency's

private:
    friend MeshPreloadLease TakeMeshPreload(const char* path);
    std::unique_ptr<Preload> preload_;
};

// The preload of path, when there is one not yet taken: waits for its
// results, and when it succeeded and the file is unchanged since, lends
// them. Otherwise drops it (its thread ends) and returns an empty lease.
MeshPreloadLease TakeMeshPreload(const char* path);

// Waits for every preload still running and drops those no load took.
void EndMeshPreloads();

// Waits until every preload has its results, keeping them (tests change the
// file after a preload has read it).
void WaitForMeshPreloads();

// How many preloads loads have taken in this process.
int MeshPreloadsTaken();

} // namespace rd::d3dx
