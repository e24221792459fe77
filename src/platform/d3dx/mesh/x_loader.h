// Loads an X file (text, binary or compressed) into MeshData through Assimp:
// every mesh of the frame hierarchy in one, with its frame's transform
// applied, in Direct3D's left-handed coordinates and winding as the file
// has them, vertices shared as in the file.
#pragma once

#include "platform/d3dx/mesh/mesh_data.h"
#include "platform/win32/page_string.h"

#include <cstddef>

struct aiMaterial;
struct aiScene;

namespace rd::d3dx {

// S_OK; HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when the file does not
// exist; D3DXERR_INVALIDDATA when it cannot be read or parsed;
// D3DXERR_LOADEDMESHASNODATA when it holds no triangle. out is complete only
// on S_OK.
HRESULT LoadXFile(const char* path, MeshData& out);
HRESULT LoadXFileFromMemory(const void* data, std::size_t size, MeshData& out);
// The same from bytes the load takes over: they are released as soon as
// they are prepared, before the importer runs.
HRESULT LoadXFileFromBytes(rd::win32::PageString bytes, MeshData& out);

// The last step of the load on its own: the scene the importer made of a
// prepared and checked file, its conversions undone, flattened into out.
// S_OK or D3DXERR_INVALIDDATA (a scene the importer should not have made).
HRESULT FlattenXScene(const aiScene& scene, MeshData& out);

// A colour of an imported material (an AI_MATKEY_COLOR_* key), or fallback
// when the material has none. Every importer's materials are read with it.
D3DCOLORVALUE MaterialColour(const aiMaterial& material, const char* key, unsigned type,
                             unsigned index, D3DCOLORVALUE fallback);

} // namespace rd::d3dx
