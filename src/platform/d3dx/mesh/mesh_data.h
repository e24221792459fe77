// The geometry and materials of a mesh on the CPU, as the X-file loader
// produces them and the mesh object takes them: interleaved vertices in the
// order of their FVF (position, normal, one texture coordinate pair), three
// indices per face, one attribute id per face.
#pragma once

#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rd::d3dx {

struct LoadedMaterial {
    D3DMATERIAL9 material{};
    std::string textureFile; // empty when the material names no texture
};

struct MeshData {
    DWORD fvf = D3DFVF_XYZ;
    std::vector<float> vertices;        // FloatsPerVertex(fvf) floats per vertex
    std::vector<std::uint32_t> indices; // three per face
    std::vector<DWORD> attributes;      // one per face
    std::vector<LoadedMaterial> materials;

    DWORD FaceCount() const { return static_cast<DWORD>(attributes.size()); }
    DWORD VertexCount() const;
};

// Floats in one vertex of the formats meshes use: XYZ, NORMAL, TEX1..TEX8
// (two floats each) and DIFFUSE/SPECULAR (one packed colour each).
unsigned FloatsPerVertex(DWORD fvf);

} // namespace rd::d3dx
