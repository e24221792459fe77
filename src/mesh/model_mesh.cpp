/*
 * Loads a model into a system-memory mesh with parallel material and texture arrays, and clones
 * that mesh for the device to draw. LoadFromFile has to succeed before CreateDeviceMesh, which
 * copies from systemMesh. Around a device reset only the clone is dropped and made again, so the
 * file is not read twice. Destroy gives up everything and also runs before each load and at
 * destruction.
 */
#include "mesh/model_mesh.h"

#include "util/media_search.h"

#include <new>

ModelMesh::ModelMesh(const char* objectName) {
    name[0] = '\0';
    CopyTextBounded(name, objectName ? objectName : "", static_cast<int>(sizeof name));
}

ModelMesh::~ModelMesh() {
    Destroy();
}

HRESULT ModelMesh::LoadFromFile(IDirect3DDevice9* device, const char* fileName) {
    // A second load without Destroy would lose what the first one holds.
    Destroy();

    // When the search finds nothing the path holds the name as given, and
    // the load reports the file as missing.
    char path[MAX_PATH] = "";
    LocateMediaFile(path, MAX_PATH, fileName);

    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* loadedMaterials = nullptr;
    // glTF, OBJ and PLY files load through the same call (docs/meshes.md).
    HRESULT hr = D3DXLoadMeshFromX(path, D3DXMESH_SYSTEMMEM, device, &adjacency, &loadedMaterials,
                                   nullptr, &materialCount, &systemMesh);
    // Clearing the outputs keeps a later Destroy from acting on values of a failed load.
    if (FAILED(hr)) {
        materialCount = 0;
        systemMesh = nullptr;
        return hr;
    }

    // Grouping the faces by subset makes each DrawSubset one draw.
    hr = systemMesh->OptimizeInplace(
        D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
        static_cast<const DWORD*>(adjacency->GetBufferPointer()), nullptr, nullptr, nullptr);
    if (SUCCEEDED(hr) && loadedMaterials && materialCount > 0) {
        const auto* loaded = static_cast<const D3DXMATERIAL*>(loadedMaterials->GetBufferPointer());
        // Non-throwing allocation turns a shortage into an HRESULT.
        materials = new (std::nothrow) D3DMATERIAL9[materialCount];
        if (materials)
            textures = new (std::nothrow) IDirect3DTexture9*[materialCount]();
        if (!materials || !textures) {
            hr = E_OUTOFMEMORY;
        } else {
            for (DWORD i = 0; i < materialCount; ++i) {
                materials[i] = loaded[i].MatD3D;
                textures[i] = nullptr;
                // A material without a texture name keeps its null entry, so index i means the
                // same material in both arrays.
                if (!loaded[i].pTextureFilename)
                    continue;
                char textureName[MAX_PATH];
                CopyTextBounded(textureName, loaded[i].pTextureFilename, MAX_PATH);
                char texturePath[MAX_PATH] = "";
                LocateMediaFile(texturePath, MAX_PATH, textureName);
                // A texture that cannot be loaded leaves the material untextured.
                if (FAILED(D3DXCreateTextureFromFile(device, texturePath, &textures[i])))
                    textures[i] = nullptr;
            }
            hr = S_OK;
        }
    }
    if (adjacency)
        adjacency->Release();
    // The loaded materials and their texture names live inside this buffer, so it can go only
    // after the loop has copied them.
    if (loadedMaterials)
        loadedMaterials->Release();
    return hr;
}

// Resolves the name exactly as LoadFromFile does, so both pass on the same path.
void ModelMesh::Preload(const char* fileName) {
    char path[MAX_PATH] = "";
    LocateMediaFile(path, MAX_PATH, fileName);
    D3DXPreloadMeshFromX(path);
}

HRESULT ModelMesh::CreateDeviceMesh(IDirect3DDevice9* device) {
    if (!systemMesh)
        return E_FAIL;
    ReleaseDeviceMesh();
    // Options of 0 ask for neither system nor managed memory, which puts the clone in the default
    // pool; it must be released before a reset.
    if (FAILED(systemMesh->CloneMeshFVF(0, systemMesh->GetFVF(), device, &deviceMesh))) {
        deviceMesh = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT ModelMesh::ReleaseDeviceMesh() {
    if (deviceMesh) {
        deviceMesh->Release();
        // Nulling the pointer makes a repeated call harmless.
        deviceMesh = nullptr;
    }
    return S_OK;
}

HRESULT ModelMesh::Destroy() {
    ReleaseDeviceMesh();
    // The loop needs materialCount, which is therefore zeroed only at the end. The test on
    // textures covers an object that has no array.
    for (DWORD i = 0; textures && i < materialCount; ++i)
        if (textures[i]) {
            textures[i]->Release();
            textures[i] = nullptr;
        }
    delete[] textures;
    textures = nullptr;
    delete[] materials;
    materials = nullptr;
    if (systemMesh) {
        systemMesh->Release();
        systemMesh = nullptr;
    }
    materialCount = 0;
    return S_OK;
}
