// The ID3DXMesh object: vertex and index buffers on its device (pools and
// index size from the mesh options), the attribute buffer and attribute
// table in memory. A mesh holds a reference on its device, and its buffers
// hold their own.
#pragma once

#include "platform/d3dx/d3dx9.h"
#include "platform/d3dx/mesh/mesh_data.h"

#include <vector>

namespace rd::d3dx {

// Makes a mesh holding data (materials aside) with the given attribute table.
// D3DERR_INVALIDCALL for 16-bit indices and more than 65535 vertices, or the
// device's failure to make a buffer.
HRESULT CreateMeshFromData(IDirect3DDevice9* device, DWORD options, const MeshData& data,
                           const std::vector<D3DXATTRIBUTERANGE>& table, ID3DXMesh** mesh);

} // namespace rd::d3dx
