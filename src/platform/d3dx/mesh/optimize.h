// The mesh algorithms behind ID3DXMesh, on CPU arrays: in-place optimisation
// (compaction, attribute sort, vertex-cache order), attribute tables,
// adjacency and vertex-format conversion.
#pragma once

#include "platform/d3dx/d3dx9.h"
#include "platform/d3dx/mesh/mesh_data.h"

#include <vector>

namespace rd::d3dx {

struct OptimizeResult {
    std::vector<D3DXATTRIBUTERANGE> table; // one range per attribute that has faces
    std::vector<DWORD> faceRemap;          // new face -> old face
    std::vector<DWORD> vertexRemap;        // new vertex -> old vertex
};

// Reorders mesh's faces and vertices as the D3DXMESHOPT_ flags ask: COMPACT
// drops unused faces (an index past the vertices) and unreferenced vertices;
// ATTRSORT (which implies COMPACT) groups the faces by attribute id, stably,
// and unless DONOTSPLIT gives each group its own run of vertices, copying a
// vertex that several groups share; VERTEXCACHE and STRIPREORDER (which
// imply ATTRSORT) reorder the faces of each group for the post-transform
// cache and the vertices in first-use order. Every used face is kept. S_OK;
// D3DERR_INVALIDCALL for flags that ask for nothing, or for both
// VERTEXCACHE and STRIPREORDER.
HRESULT OptimizeMeshData(MeshData& mesh, DWORD flags, OptimizeResult& result);

// The attribute table of faces already grouped by attribute (ids not
// decreasing), vertex ranges from the smallest to the largest index used;
// empty when the faces are not grouped.
std::vector<D3DXATTRIBUTERANGE> GroupedAttributeTable(const MeshData& mesh);

// Three entries per face, for its edges (v0 v1), (v1 v2), (v2 v0): the face
// across that edge, or 0xFFFFFFFF. Vertices at the same position count as
// one, so a crease whose vertices split for their normals still joins.
std::vector<DWORD> ComputeAdjacency(const MeshData& mesh);

// Copies count vertices from one vertex format to another: the components
// both have are copied, the others of the destination are zero.
void ConvertVertices(const float* source, DWORD sourceFvf, float* destination, DWORD destinationFvf,
                     DWORD count);

} // namespace rd::d3dx
