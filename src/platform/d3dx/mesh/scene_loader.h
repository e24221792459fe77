// Models in glTF 2.0, OBJ and PLY (read by Assimp), made into the mesh data
// the X loader makes, for D3DXLoadMeshFromXA: one mesh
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

// Whether a file name ends in one of the extensions D3DXLoadMeshFromXA
// hands to LoadSceneFile: .gltf, .glb, .obj, .ply, in any case.
bool IsSceneFileName(const char* name);

} // namespace rd::d3dx
