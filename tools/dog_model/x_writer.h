// Writes a triangle mesh as a text DirectX X file: Mesh, MeshNormals and a
// MeshMaterialList with the materials inline.
#pragma once

#include <string>
#include <vector>

#include "surface_nets.h"

namespace dog {

struct XMaterial {
    std::string name;
    double faceColor[4]; // r, g, b, a
    double power;
    double specular[3];
    double emissive[3];
};

bool WriteXFile(const std::string& path, const TriangleMesh& mesh,
                const std::vector<uint32_t>& faceMaterials,
                const std::vector<XMaterial>& materials);

} // namespace dog
