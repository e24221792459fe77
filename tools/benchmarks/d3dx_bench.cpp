// X-file loading with optimisation, the way ModelMesh loads its model:
// D3DXLoadMeshFromXA into system memory, then OptimizeInplace with COMPACT,
// ATTRSORT and VERTEXCACHE, on a device with the null renderer.
#include "../../tests/platform/d3d9/test_machine.h"
#include "../../tests/platform/d3dx/x_file_writer.h"
#include "platform/d3dx/d3dx9.h"
#include "platform/d3dx/mesh/optimize.h"
#include "platform/d3dx/mesh/x_file_binary.h"
#include "platform/d3dx/mesh/x_file_check.h"
#include "platform/d3dx/mesh/x_file_input.h"
#include "platform/d3dx/mesh/x_loader.h"

#include <assimp/Importer.hpp>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Times the full cycle of load, optimise and release for one file. The device is made once outside
// the loop, while the mesh and both buffers are released in every iteration, so their destruction
// is part of the measured time and memory does not grow with the iteration count.
void LoadAndOptimise(benchmark::State& state, const std::string& path) {
    IDirect3DDevice9* device = rd::d3d9::test::MakeDevice(rd::d3d9::RendererKind::Null);
    DWORD faces = 0, vertices = 0;
    for (auto _ : state) {
        ID3DXMesh* mesh = nullptr;
        ID3DXBuffer* adjacency = nullptr;
        ID3DXBuffer* materials = nullptr;
        DWORD count = 0;
        if (FAILED(D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_SYSTEMMEM, device, &adjacency,
                                      &materials, nullptr, &count, &mesh))) {
            // After SkipWithError the loop has to be left by hand; the code behind it still runs,
            // so the device is released on this path too.
            state.SkipWithError("load failed");
            break;
        }
        // The adjacency from the load is the input the optimiser needs, so that buffer may be
        // released only after this call. The three null arguments decline the new adjacency and
        // the face and vertex remaps.
        mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                              static_cast<DWORD*>(adjacency->GetBufferPointer()), nullptr, nullptr,
                              nullptr);
        // Read after optimising, so the reported counters describe the compacted mesh and not the
        // one in the file.
        faces = mesh->GetNumFaces();
        vertices = mesh->GetNumVertices();
        adjacency->Release();
        materials->Release();
        mesh->Release();
    }
    state.counters["faces"] = faces;
    state.counters["vertices"] = vertices;
    device->Release();
}

void BM_LoadSphere20k(benchmark::State& state) {
    // The library may call this function several times while it looks for an iteration count; the
    // static writes the file only once per process. A grid of 100 by 100 quads with two triangles
    // each gives the 20,000.
    static const std::string path =
        xtest::WriteSphere("/tmp/rd_d3dx_bench_sphere.x", 100, 100); // 20,000 triangles
    LoadAndOptimise(state, path);
}
BENCHMARK(BM_LoadSphere20k)->Unit(benchmark::kMillisecond);

void BM_LoadDog(benchmark::State& state) {
    LoadAndOptimise(state, std::string(RD_MEDIA_DIR) + "/dog.x");
}
BENCHMARK(BM_LoadDog)->Unit(benchmark::kMillisecond);

// D3DXLoadMeshFromXA alone, with the adjacency the model object asks for.
void BM_LoadDogUnoptimised(benchmark::State& state) {
    IDirect3DDevice9* device = rd::d3d9::test::MakeDevice(rd::d3d9::RendererKind::Null);
    const std::string path = std::string(RD_MEDIA_DIR) + "/dog.x";
    for (auto _ : state) {
        ID3DXMesh* mesh = nullptr;
        ID3DXBuffer* adjacency = nullptr;
        // The null arguments decline materials, effect instances and the material count, which
        // leaves only the adjacency and the mesh to release.
        if (FAILED(D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_SYSTEMMEM, device, &adjacency, nullptr,
                                      nullptr, nullptr, &mesh))) {
            state.SkipWithError("load failed");
            break;
        }
        adjacency->Release();
        mesh->Release();
    }
    device->Release();
}
BENCHMARK(BM_LoadDogUnoptimised)->Unit(benchmark::kMillisecond);

// The phases of a load, each alone, on the dog and on the file that
// RD_BENCH_X_FILE names (tools/perf/bench.py's 1 M-face sphere, say; the
// File benchmarks are skipped without it).
struct PhaseInput {
    std::string file;             // the bytes as read
    rd::win32::PageString text;   // prepared and checked, as text
    // Holds a copy of the text instead when the rewriting to binary fails, so the phases that read
    // it have input in either case.
    rd::win32::PageString binary; // what the importer reads: the binary form
    rd::d3dx::MeshData mesh;      // loaded
};

// Runs the steps of a load once and keeps what each one produces, so that a phase can be timed
// without the phases before it. A path that cannot be opened leaves the file bytes empty, which
// Input later turns into a skipped benchmark.
PhaseInput MakePhaseInput(const std::string& path) {
    PhaseInput in;
    std::ifstream stream(path, std::ios::binary);
    std::stringstream bytes;
    bytes << stream.rdbuf();
    in.file = bytes.str();
    rd::d3dx::PrepareXFileInput(reinterpret_cast<const unsigned char*>(in.file.data()),
                                in.file.size(), in.text);
    rd::d3dx::CheckXFileStructure(in.text);
    if (!rd::d3dx::TextXFileToBinary(in.text, in.binary))
        in.binary = in.text;
    // Starts again from the raw bytes, not from the text or binary prepared above, so the mesh is
    // what a complete load yields.
    rd::d3dx::LoadXFileFromMemory(in.file.data(), in.file.size(), in.mesh);
    return in;
}

// Built on the first call and then shared, so a run filtered to other benchmarks does not pay for
// loading the dog. Callers get it as const and must copy what they want to change.
const PhaseInput* Dog() {
    static const PhaseInput in = MakePhaseInput(std::string(RD_MEDIA_DIR) + "/dog.x");
    return &in;
}

const PhaseInput* NamedFile() {
    // A pointer instead of an object, because null has to stand for an unset variable. The
    // environment is read once, and the input is kept until the process ends.
    static const PhaseInput* in = [] {
        const char* path = std::getenv("RD_BENCH_X_FILE");
        return path ? new PhaseInput(MakePhaseInput(path)) : nullptr;
    }();
    return in;
}

using InputOf = const PhaseInput* (*)();

// Null means there is nothing to measure, and callers must return at once. For an empty file the
// pointer is valid but the state is already marked as skipped, so the caller's loop runs no
// iterations.
const PhaseInput* Input(benchmark::State& state, InputOf inputOf) {
    const PhaseInput* in = inputOf();
    if (!in || in->file.empty())
        state.SkipWithError("no file (RD_BENCH_X_FILE)");
    return in;
}

void PhasePrepare(benchmark::State& state, InputOf inputOf) {
    const PhaseInput* in = Input(state, inputOf);
    if (!in)
        return;
    for (auto _ : state) {
        // A new string in every iteration, so the cost of growing and freeing the output counts as
        // part of preparing.
        rd::win32::PageString prepared;
        benchmark::DoNotOptimize(rd::d3dx::PrepareXFileInput(
            reinterpret_cast<const unsigned char*>(in->file.data()), in->file.size(), prepared));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in->file.size()));
}

void PhaseCheck(benchmark::State& state, InputOf inputOf) {
    const PhaseInput* in = Input(state, inputOf);
    if (!in)
        return;
    for (auto _ : state) {
        // Each check gets its own copy, which keeps the shared input unchanged whatever the check
        // does with its argument. Copying is paused out of the timing, or it would be measured
        // along with the check.
        state.PauseTiming();
        rd::win32::PageString prepared = in->text;
        state.ResumeTiming();
        benchmark::DoNotOptimize(rd::d3dx::CheckXFileStructure(prepared));
    }
    // The rate is based on the prepared text, not on the file, whose size can differ; PhasePrepare
    // uses the file's size.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in->text.size()));
}

void PhaseToBinary(benchmark::State& state, InputOf inputOf) {
    const PhaseInput* in = Input(state, inputOf);
    if (!in)
        return;
    for (auto _ : state) {
        rd::win32::PageString binary;
        // An input that cannot be rewritten is reported here as skipped, whereas MakePhaseInput
        // falls back to the text for the other phases.
        if (!rd::d3dx::TextXFileToBinary(in->text, binary)) {
            state.SkipWithError("not rewritten");
            break;
        }
        benchmark::DoNotOptimize(binary.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in->text.size()));
}

void PhaseCheckBinary(benchmark::State& state, InputOf inputOf) {
    const PhaseInput* in = Input(state, inputOf);
    if (!in)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        rd::win32::PageString prepared = in->binary;
        state.ResumeTiming();
        benchmark::DoNotOptimize(rd::d3dx::CheckXFileStructure(prepared));
    }
}

void AssimpRead(benchmark::State& state, std::string_view file) {
    for (auto _ : state) {
        // The importer is made and destroyed inside the loop, so its setup and the freeing of the
        // scene are timed too. The flags of 0 ask for no post-processing, and the "x" hint stands
        // in for the file extension that data in memory lacks.
        Assimp::Importer importer;
        if (!importer.ReadFileFromMemory(file.data(), file.size(), 0, "x")) {
            state.SkipWithError("import failed");
            break;
        }
    }
}
void PhaseAssimpRead(benchmark::State& state, InputOf inputOf) {
    if (const PhaseInput* in = Input(state, inputOf))
        AssimpRead(state, in->binary);
}
// The same file read by the importer as text, for comparison.
void AssimpReadText(benchmark::State& state, InputOf inputOf) {
    if (const PhaseInput* in = Input(state, inputOf))
        AssimpRead(state, in->text);
}

void PhaseFlatten(benchmark::State& state, InputOf inputOf) {
    const PhaseInput* in = Input(state, inputOf);
    if (!in)
        return;
    // The importer owns the scene, so it has to outlive the loop. Reading happens once before the
    // timing starts; a failed read shows up as a null scene in the first iteration.
    Assimp::Importer importer;
    const aiScene* scene =
        importer.ReadFileFromMemory(in->binary.data(), in->binary.size(), 0, "x");
    for (auto _ : state) {
        rd::d3dx::MeshData mesh;
        if (!scene || FAILED(rd::d3dx::FlattenXScene(*scene, mesh))) {
            state.SkipWithError("flatten failed");
            break;
        }
        benchmark::DoNotOptimize(mesh.vertices.data());
    }
}

void PhaseAdjacency(benchmark::State& state, InputOf inputOf) {
    const PhaseInput* in = Input(state, inputOf);
    if (!in)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(rd::d3dx::ComputeAdjacency(in->mesh).data());
}

void PhaseOptimise(benchmark::State& state, InputOf inputOf) {
    const PhaseInput* in = Input(state, inputOf);
    if (!in)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        // Every iteration optimises a fresh copy of the loaded mesh, so none starts from the order
        // an earlier one produced, which would be different work.
        rd::d3dx::MeshData mesh = in->mesh;
        state.ResumeTiming();
        rd::d3dx::OptimizeResult result;
        benchmark::DoNotOptimize(rd::d3dx::OptimizeMeshData(
            mesh, D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE, result));
    }
}

// The whole of LoadXFileFromMemory: every phase up to the mesh data.
void PhaseLoad(benchmark::State& state, InputOf inputOf) {
    const PhaseInput* in = Input(state, inputOf);
    if (!in)
        return;
    for (auto _ : state) {
        // Covers the way from raw bytes to mesh data only; no device or ID3DXMesh is involved,
        // unlike in LoadAndOptimise.
        rd::d3dx::MeshData mesh;
        if (FAILED(rd::d3dx::LoadXFileFromMemory(in->file.data(), in->file.size(), mesh))) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(mesh.vertices.data());
    }
}

// Registers every phase for one input, under names such as PhasePrepare/Dog. It passes the
// function and not its result, so the input is loaded only when a benchmark runs. A new phase must
// be added here to be run for both inputs; the last line has no semicolon because the use supplies
// it.
#define RD_PHASES(Name, inputOf)                                                                   \
    BENCHMARK_CAPTURE(PhasePrepare, Name, inputOf)->Unit(benchmark::kMillisecond);                 \
    BENCHMARK_CAPTURE(PhaseCheck, Name, inputOf)->Unit(benchmark::kMillisecond);                   \
    BENCHMARK_CAPTURE(PhaseToBinary, Name, inputOf)->Unit(benchmark::kMillisecond);                \
    BENCHMARK_CAPTURE(PhaseCheckBinary, Name, inputOf)->Unit(benchmark::kMillisecond);             \
    BENCHMARK_CAPTURE(PhaseAssimpRead, Name, inputOf)->Unit(benchmark::kMillisecond);              \
    BENCHMARK_CAPTURE(AssimpReadText, Name, inputOf)->Unit(benchmark::kMillisecond);               \
    BENCHMARK_CAPTURE(PhaseFlatten, Name, inputOf)->Unit(benchmark::kMillisecond);                 \
    BENCHMARK_CAPTURE(PhaseAdjacency, Name, inputOf)->Unit(benchmark::kMillisecond);               \
    BENCHMARK_CAPTURE(PhaseOptimise, Name, inputOf)->Unit(benchmark::kMillisecond);                \
    BENCHMARK_CAPTURE(PhaseLoad, Name, inputOf)->Unit(benchmark::kMillisecond)

RD_PHASES(Dog, Dog);
RD_PHASES(File, NamedFile);

// Our part of the load before the importer: preparing the input and
// checking its structure.
void BM_PrepareAndCheckDog(benchmark::State& state) {
    const std::string& file = Dog()->file;
    for (auto _ : state) {
        rd::win32::PageString prepared;
        // No paused copy is needed here, since the check works on the string prepared in the same
        // iteration.
        rd::d3dx::PrepareXFileInput(reinterpret_cast<const unsigned char*>(file.data()),
                                    file.size(), prepared);
        benchmark::DoNotOptimize(rd::d3dx::CheckXFileStructure(prepared));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_PrepareAndCheckDog)->Unit(benchmark::kMillisecond);

} // namespace
