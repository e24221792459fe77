// X-file loading with optimisation, the way ModelMesh loads its model:
// D3DXLoadMeshFromXA into system memory, then OptimizeInplace with COMPACT,
// ATTRSORT and VERTEXCACHE, on a device with the null renderer.
#include "../../tests/platform/d3d9/test_machine.h"
#include "../../tests/platform/d3dx/x_file_writer.h"
#include "platform/d3dx/d3dx9.h"
#include "platform/d3dx/mesh/x_file_check.h"
#include "platform/d3dx/mesh/x_file_input.h"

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

// Our part of the load alone: preparing the input and checking its structure.
void BM_PrepareAndCheckDog(benchmark::State& state) {
    std::ifstream in(std::string(RD_MEDIA_DIR) + "/dog.x", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string file = bytes.str();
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
