// Models in the formats Assimp reads besides X (glTF 2.0, OBJ, PLY and the
// others it knows), made into the mesh data the X loader makes: one mesh
// with the scene's node transforms applied, Direct3D's left-handed axes and
// clockwise front faces, position, normal and (where the file has them)
// one texture coordinate pair per vertex, one subset per material.
#pragma once

#include "platform/d3dx/d3dx9.h"
#include "platform/d3dx/mesh/mesh_data.h"

namespace rd::d3dx {

// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for a file that does not open,
// D3DXERR_INVALIDDATA for one Assimp cannot read, D3DXERR_LOADEDMESHASNODATA
// for one without triangles.
HRESULT LoadSceneFile(const char* path, MeshData& out);

// D3DXLoadMeshFromXA's contract for such a file: the mesh, its adjacency and
// its materials buffer (D3DXMATERIAL records).
HRESULT LoadMeshFromSceneFile(const char* path, DWORD options, IDirect3DDevice9* device,
                              ID3DXBuffer** adjacency, ID3DXBuffer** materials, DWORD* numMaterials,
                              ID3DXMesh** mesh);

} // namespace rd::d3dx
