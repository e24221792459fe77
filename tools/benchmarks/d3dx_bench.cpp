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
#include <fstream>
#include <sstream>
#include <string>

namespace {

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
            state.SkipWithError("load failed");
            break;
        }
        mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                              static_cast<DWORD*>(adjacency->GetBufferPointer()), nullptr, nullptr,
                              nullptr);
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

// The phases of the dog's load, each alone.
const std::string& DogFile() {
    static const std::string file = [] {
        std::ifstream in(std::string(RD_MEDIA_DIR) + "/dog.x", std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }();
    return file;
}

// The dog prepared and checked, as text.
const std::string& DogPreparedText() {
    static const std::string prepared = [] {
        std::string out;
        rd::d3dx::PrepareXFileInput(reinterpret_cast<const unsigned char*>(DogFile().data()),
                                    DogFile().size(), out);
        rd::d3dx::CheckXFileStructure(out);
        return out;
    }();
    return prepared;
}

// What the importer reads: the same in the binary form.
const std::string& DogPrepared() {
    static const std::string binary = [] {
        std::string out;
        rd::d3dx::TextXFileToBinary(DogPreparedText(), out);
        return out;
    }();
    return binary;
}

void BM_DogPhasePrepare(benchmark::State& state) {
    const std::string& file = DogFile();
    for (auto _ : state) {
        std::string prepared;
        benchmark::DoNotOptimize(rd::d3dx::PrepareXFileInput(
            reinterpret_cast<const unsigned char*>(file.data()), file.size(), prepared));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_DogPhasePrepare)->Unit(benchmark::kMillisecond);

void BM_DogPhaseCheck(benchmark::State& state) {
    std::string prepared = DogPreparedText();
    for (auto _ : state)
        benchmark::DoNotOptimize(rd::d3dx::CheckXFileStructure(prepared));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * prepared.size()));
}
BENCHMARK(BM_DogPhaseCheck)->Unit(benchmark::kMillisecond);

void BM_DogPhaseToBinary(benchmark::State& state) {
    const std::string& text = DogPreparedText();
    for (auto _ : state) {
        std::string binary;
        if (!rd::d3dx::TextXFileToBinary(text, binary)) {
            state.SkipWithError("not rewritten");
            break;
        }
        benchmark::DoNotOptimize(binary.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DogPhaseToBinary)->Unit(benchmark::kMillisecond);

void BM_DogPhaseCheckBinary(benchmark::State& state) {
    std::string prepared = DogPrepared();
    for (auto _ : state)
        benchmark::DoNotOptimize(rd::d3dx::CheckXFileStructure(prepared));
}
BENCHMARK(BM_DogPhaseCheckBinary)->Unit(benchmark::kMillisecond);

void AssimpRead(benchmark::State& state, const std::string& file) {
    for (auto _ : state) {
        Assimp::Importer importer;
        if (!importer.ReadFileFromMemory(file.data(), file.size(), 0, "x")) {
            state.SkipWithError("import failed");
            break;
        }
    }
}
void BM_DogPhaseAssimpRead(benchmark::State& state) {
    AssimpRead(state, DogPrepared());
}
BENCHMARK(BM_DogPhaseAssimpRead)->Unit(benchmark::kMillisecond);
// The same file read by the importer as text, for comparison.
void BM_DogAssimpReadText(benchmark::State& state) {
    AssimpRead(state, DogPreparedText());
}
BENCHMARK(BM_DogAssimpReadText)->Unit(benchmark::kMillisecond);

void BM_DogPhaseFlatten(benchmark::State& state) {
    Assimp::Importer importer;
    const aiScene* scene =
        importer.ReadFileFromMemory(DogPrepared().data(), DogPrepared().size(), 0, "x");
    for (auto _ : state) {
        rd::d3dx::MeshData mesh;
        if (!scene || FAILED(rd::d3dx::FlattenXScene(*scene, mesh))) {
            state.SkipWithError("flatten failed");
            break;
        }
        benchmark::DoNotOptimize(mesh.vertices.data());
    }
}
BENCHMARK(BM_DogPhaseFlatten)->Unit(benchmark::kMillisecond);

const rd::d3dx::MeshData& DogMesh() {
    static const rd::d3dx::MeshData mesh = [] {
        rd::d3dx::MeshData out;
        rd::d3dx::LoadXFileFromMemory(DogFile().data(), DogFile().size(), out);
        return out;
    }();
    return mesh;
}

void BM_DogPhaseAdjacency(benchmark::State& state) {
    const rd::d3dx::MeshData& mesh = DogMesh();
    for (auto _ : state)
        benchmark::DoNotOptimize(rd::d3dx::ComputeAdjacency(mesh).data());
}
BENCHMARK(BM_DogPhaseAdjacency)->Unit(benchmark::kMillisecond);

void BM_DogPhaseOptimise(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        rd::d3dx::MeshData mesh = DogMesh();
        state.ResumeTiming();
        rd::d3dx::OptimizeResult result;
        benchmark::DoNotOptimize(rd::d3dx::OptimizeMeshData(
            mesh, D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE, result));
    }
}
BENCHMARK(BM_DogPhaseOptimise)->Unit(benchmark::kMillisecond);

// Our part of the load before the importer: preparing the input and
// checking its structure.
void BM_PrepareAndCheckDog(benchmark::State& state) {
    const std::string& file = DogFile();
    for (auto _ : state) {
        std::string prepared;
        rd::d3dx::PrepareXFileInput(reinterpret_cast<const unsigned char*>(file.data()),
                                    file.size(), prepared);
        benchmark::DoNotOptimize(rd::d3dx::CheckXFileStructure(prepared));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_PrepareAndCheckDog)->Unit(benchmark::kMillisecond);

} // namespace
