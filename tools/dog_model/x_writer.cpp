/*
 * Streams the mesh to a text file in a single pass: positions and faces first, then normals with
 * the same faces again, then a material index per face followed by the materials themselves. Each
 * list is preceded by its count, so the counts and the loops must stay in step.
 */
#include "x_writer.h"

#include <cstdio>

namespace dog {

// Expects one normal per position and one entry in faceMaterials per triangle; neither size is
// checked before indexing.
bool WriteXFile(const std::string& path, const TriangleMesh& mesh,
                const std::vector<uint32_t>& faceMaterials,
                const std::vector<XMaterial>& materials) {
    // Opening for writing empties an existing file at once, so its old contents are gone even if a
    // later step fails.
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    const size_t vertexCount = mesh.positions.size();
    const size_t faceCount = mesh.indices.size() / 3;
    // Array elements are separated by ',' and each array closes with ';' after
    // its own element terminator, which is the text X format's grammar.
    auto sep = [](size_t i, size_t n) { return i + 1 < n ? ",\n" : ";\n"; };

    std::fprintf(f, "xof 0303txt 0032\n\n");
    std::fprintf(f, "// A dog made of blended ellipsoids and capsules (tools/dog_model).\n");
    std::fprintf(f, "Mesh Dog {\n %zu;\n", vertexCount);
    for (size_t i = 0; i < vertexCount; ++i) {
        const Vec3& p = mesh.positions[i];
        std::fprintf(f, " %.6f;%.6f;%.6f;%s", p.x, p.y, p.z, sep(i, vertexCount));
    }
    std::fprintf(f, " %zu;\n", faceCount);
    // Normals are stored per vertex, so their face list is identical to the mesh's and one lambda
    // writes both.
    auto writeFaces = [&] {
        for (size_t i = 0; i < faceCount; ++i)
            std::fprintf(f, " 3;%u,%u,%u;%s", mesh.indices[3 * i], mesh.indices[3 * i + 1],
                         mesh.indices[3 * i + 2], sep(i, faceCount));
    };
    writeFaces();

    std::fprintf(f, "\n MeshNormals {\n %zu;\n", vertexCount);
    for (size_t i = 0; i < vertexCount; ++i) {
        const Vec3& n = mesh.normals[i];
        std::fprintf(f, " %.6f;%.6f;%.6f;%s", n.x, n.y, n.z, sep(i, vertexCount));
    }
    std::fprintf(f, " %zu;\n", faceCount);
    writeFaces();
    std::fprintf(f, " }\n");

    std::fprintf(f, "\n MeshMaterialList {\n %zu;\n %zu;\n", materials.size(), faceCount);
    // These indices refer to the materials by position, so the loop below must write them in
    // vector order.
    for (size_t i = 0; i < faceCount; ++i)
        std::fprintf(f, " %u%s", faceMaterials[i], sep(i, faceCount));
    for (const XMaterial& m : materials) {
        std::fprintf(f, "\n  Material %s {\n", m.name.c_str());
        // The first of the two closing semicolons ends the last component, the second ends the
        // colour as a whole.
        std::fprintf(f, "   %.6f;%.6f;%.6f;%.6f;;\n", m.faceColor[0], m.faceColor[1],
                     m.faceColor[2], m.faceColor[3]);
        std::fprintf(f, "   %.6f;\n", m.power);
        std::fprintf(f, "   %.6f;%.6f;%.6f;;\n", m.specular[0], m.specular[1], m.specular[2]);
        std::fprintf(f, "   %.6f;%.6f;%.6f;;\n", m.emissive[0], m.emissive[1], m.emissive[2]);
        std::fprintf(f, "  }\n");
    }
    std::fprintf(f, " }\n}\n");
    return std::fclose(f) == 0;
}

} // namespace dog
