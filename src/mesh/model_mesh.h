// ModelMesh: one model from an X file with its materials and textures. The
// mesh as loaded and optimised lives in system memory for the life of the
// device; a copy in the device's default memory is made after every device
// creation or reset and dropped before every reset, and that copy is drawn.
#pragma once

#include "platform/d3dx/d3dx9.h"

class ModelMesh {
public:
    // Keeps at most 511 characters of name.
    explicit ModelMesh(const char* objectName);
    virtual ~ModelMesh();

    ModelMesh(const ModelMesh&) = delete;
    ModelMesh& operator=(const ModelMesh&) = delete;

    // Finds fileName by the media search, loads and optimises it, copies its
    // materials and loads the texture each one names (a texture that cannot
    // be loaded leaves its entry empty). The load's HRESULT on failure, with
    // nothing held; E_OUTOFMEMORY when the arrays cannot be made.
    HRESULT LoadFromFile(IDirect3DDevice9* device, const char* fileName);
    // Starts reading fileName, found by the same media search, ahead of its
    // LoadFromFile (D3DXPreloadMeshFromX): for the start of main, while the
    // window and the device do not exist yet.
    static void Preload(const char* fileName);
    // Makes deviceMesh from systemMesh: E_FAIL without a loaded mesh or when
    // the copy cannot be made.
    HRESULT CreateDeviceMesh(IDirect3DDevice9* device);
    // Releases deviceMesh; always S_OK.
    HRESULT ReleaseDeviceMesh();
    // Releases everything; always S_OK. The object can be loaded again.
    HRESULT Destroy();

    char name[512];
    ID3DXMesh* systemMesh = nullptr;
    ID3DXMesh* deviceMesh = nullptr;
    DWORD materialCount = 0;
    D3DMATERIAL9* materials = nullptr;      // materialCount entries
    IDirect3DTexture9** textures = nullptr; // materialCount entries, empty where none
};
