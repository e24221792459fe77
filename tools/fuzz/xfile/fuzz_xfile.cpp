// libFuzzer target: any bytes as an X file. Besides not crashing, hanging or
// leaking, a file that loads must be a mesh the rest of D3DX can trust:
// indices within the vertices, one attribute per face naming a material,
// and every optimisation keeping its faces.
#include "platform/d3dx/mesh/optimize.h"
#include "platform/d3dx/mesh/x_loader.h"

#include <cstdint>
#include <cstdlib>

// Assimp's X parser keeps the partial scene of a file that fails to parse
// (the failure leaves its constructor, so its destructor never runs); that
// is the library's leak, not ours, and every broken input would report it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libassimp.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rd::d3dx::MeshData mesh;
    if (FAILED(rd::d3dx::LoadXFileFromMemory(data, size, mesh)))
        return 0;
    const DWORD vertices = mesh.VertexCount();
    if (mesh.indices.size() != 3 * mesh.attributes.size() ||
        mesh.vertices.size() != vertices * rd::d3dx::FloatsPerVertex(mesh.fvf))
        std::abort();
    for (std::uint32_t index : mesh.indices)
        if (index >= vertices)
            std::abort();
    for (DWORD attribute : mesh.attributes)
        if (attribute >= mesh.materials.size())
            std::abort();
    if (rd::d3dx::ComputeAdjacency(mesh).size() != mesh.indices.size())
        std::abort();
    rd::d3dx::OptimizeResult result;
    const DWORD faces = mesh.FaceCount();
    if (FAILED(rd::d3dx::OptimizeMeshData(
            mesh, D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE, result)) ||
        mesh.FaceCount() != faces)
        std::abort();
    return 0;
}
