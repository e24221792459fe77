// D3DXLoadMeshFromXA: the X-file loader's data made into a mesh, with its
// adjacency, materials and effect instances in buffers as the platform
// returns them.
#include "platform/d3d9/refusal.h"
#include "platform/d3dx/d3dx9.h"
#include "platform/d3dx/mesh/mesh_object.h"
#include "platform/d3dx/mesh/mesh_preload.h"
#include "platform/d3dx/mesh/optimize.h"
#include "platform/d3dx/mesh/scene_loader.h"
#include "platform/d3dx/mesh/x_loader.h"

#include <cstring>
#include <new>

using rd::d3d9::Refusal;
using rd::d3d9::Refuse;

namespace {

// The materials buffer: the records, then every texture name after them,
// each record's pTextureFilename pointing into the same buffer.
HRESULT MaterialBuffer(const rd::d3dx::MeshData& data, ID3DXBuffer** out) {
    std::size_t bytes = data.materials.size() * sizeof(D3DXMATERIAL);
    for (const rd::d3dx::LoadedMaterial& m : data.materials)
        if (!m.textureFile.empty())
            bytes += m.textureFile.size() + 1;
    ID3DXBuffer* buffer = nullptr;
    const HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(bytes), &buffer);
    if (FAILED(hr))
        return hr;
    auto* base = static_cast<unsigned char*>(buffer->GetBufferPointer());
    auto* records = reinterpret_cast<D3DXMATERIAL*>(base);
    char* names = reinterpret_cast<char*>(base + data.materials.size() * sizeof(D3DXMATERIAL));
    for (std::size_t i = 0; i < data.materials.size(); ++i) {
        records[i].MatD3D = data.materials[i].material;
        records[i].pTextureFilename = nullptr;
        const std::string& name = data.materials[i].textureFile;
        if (!name.empty()) {
            std::memcpy(names, name.c_str(), name.size() + 1);
            records[i].pTextureFilename = names;
            names += name.size() + 1;
        }
    }
    *out = buffer;
    return S_OK;
}

// A loader's data made into the mesh and its buffers.
HRESULT LoadMeshWith(HRESULT (*load)(const char*, rd::d3dx::MeshData&), LPCSTR filename,
                     DWORD options, IDirect3DDevice9* device, ID3DXBuffer** adjacency,
                     ID3DXBuffer** materials, ID3DXBuffer** effectInstances, DWORD* numMaterials,
                     ID3DXMesh** mesh) {
    for (ID3DXBuffer** out : {adjacency, materials, effectInstances})
        if (out)
            *out = nullptr;
    if (numMaterials)
        *numMaterials = 0;
    if (!mesh || !device || !filename)
        return Refuse(Refusal::NullPointer);
    *mesh = nullptr;

    // A preload of this file (mesh_preload.h) stands for the load and the
    // adjacency when the file is the one it read; its results are read where
    // they are, and its thread frees them when this returns.
    rd::d3dx::MeshData loaded;
    rd::d3dx::MeshPreloadLease preload;
    HRESULT hr = S_OK;
    try {
        preload = rd::d3dx::TakeMeshPreload(filename);
    } catch (const std::bad_alloc&) {
    }
    if (!preload) {
        hr = load(filename, loaded);
        if (FAILED(hr))
            return hr;
    }
    const rd::d3dx::MeshData& data = preload ? preload.Data() : loaded;

    ID3DXMesh* made = nullptr;
    ID3DXBuffer* adjacencyBuffer = nullptr;
    ID3DXBuffer* materialBuffer = nullptr;
    ID3DXBuffer* instanceBuffer = nullptr;
    auto fail = [&](HRESULT code) {
        for (ID3DXBuffer* b : {adjacencyBuffer, materialBuffer, instanceBuffer})
            if (b)
                b->Release();
        if (made)
            made->Release();
        return code;
    };
    try {
        hr = rd::d3dx::CreateMeshFromData(device, options, data,
                                          rd::d3dx::GroupedAttributeTable(data), &made);
        if (FAILED(hr))
            return fail(hr);
        if (adjacency) {
            std::vector<DWORD> computed;
            if (!preload)
                computed = rd::d3dx::ComputeAdjacency(data);
            const std::vector<DWORD>& table = preload ? preload.Adjacency() : computed;
            hr = D3DXCreateBuffer(static_cast<DWORD>(table.size() * sizeof(DWORD)),
                                  &adjacencyBuffer);
            if (FAILED(hr))
                return fail(hr);
            std::memcpy(adjacencyBuffer->GetBufferPointer(), table.data(),
                        table.size() * sizeof(DWORD));
        }
        if (materials && FAILED(hr = MaterialBuffer(data, &materialBuffer)))
            return fail(hr);
        if (effectInstances) {
            hr = D3DXCreateBuffer(
                static_cast<DWORD>(data.materials.size() * sizeof(D3DXEFFECTINSTANCE)),
                &instanceBuffer);
            if (FAILED(hr))
                return fail(hr);
            auto* instances = static_cast<D3DXEFFECTINSTANCE*>(instanceBuffer->GetBufferPointer());
            for (std::size_t i = 0; i < data.materials.size(); ++i)
                instances[i] = D3DXEFFECTINSTANCE{nullptr, 0, nullptr};
        }
    } catch (const std::bad_alloc&) {
        return fail(E_OUTOFMEMORY);
    }

    if (adjacency)
        *adjacency = adjacencyBuffer;
    if (materials)
        *materials = materialBuffer;
    if (effectInstances)
        *effectInstances = instanceBuffer;
    if (numMaterials)
        *numMaterials = static_cast<DWORD>(data.materials.size());
    *mesh = made;
    return S_OK;
}

} // namespace

// This platform's one addition to the call: a name ending in .gltf, .glb,
// .obj or .ply (any case) is read by the scene loader; every other name is an
// X file, as on the platform.
HRESULT D3DXLoadMeshFromXA(LPCSTR filename, DWORD options, IDirect3DDevice9* device,
                           ID3DXBuffer** adjacency, ID3DXBuffer** materials,
                           ID3DXBuffer** effectInstances, DWORD* numMaterials, ID3DXMesh** mesh) {
    const bool scene = filename && rd::d3dx::IsSceneFileName(filename);
    return LoadMeshWith(scene ? rd::d3dx::LoadSceneFile : rd::d3dx::LoadXFile, filename, options,
                        device, adjacency, materials, effectInstances, numMaterials, mesh);
}
