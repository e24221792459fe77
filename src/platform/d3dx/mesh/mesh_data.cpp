/*
 * Derives the floats in one vertex from its FVF bits, and from that how many vertices a flat float
 * array holds.
 */
#include "platform/d3dx/mesh/mesh_data.h"

namespace rd::d3dx {

unsigned FloatsPerVertex(DWORD fvf) {
    unsigned floats = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
        floats += 3;
        break;
    case D3DFVF_XYZRHW:
        floats += 4;
        break;
    default:
        break;
    }
    if (fvf & D3DFVF_NORMAL)
        floats += 3;
    if (fvf & D3DFVF_PSIZE)
        floats += 1;
    if (fvf & D3DFVF_DIFFUSE)
        floats += 1;
    if (fvf & D3DFVF_SPECULAR)
        floats += 1;
    // Two floats per set: XYZ with NORMAL and TEX2 gives 3 + 3 + 4 = 10.
    floats += 2 * ((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    return floats;
}

DWORD MeshData::VertexCount() const {
    const unsigned stride = FloatsPerVertex(fvf);
    return stride ? static_cast<DWORD>(vertices.size() / stride) : 0;
}

} // namespace rd::d3dx
