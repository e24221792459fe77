// dog_model: writes media/dog.x, the demo's model of a dog.
//   dog_model OUT.x [--preview OUT.png]
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dog_shape.h"
#include "preview.h"
#include "surface_nets.h"
#include "x_writer.h"

// Exit codes tell the failures apart: 2 for a bad command line, 1 when a file can't be written.
// The preview is drawn from the same mesh and face materials as the model file.
int main(int argc, char** argv) {
    std::string outPath, previewPath;
    for (int i = 1; i < argc; ++i) {
        // A trailing --preview with no path fails the i + 1 test, and its leading '-' keeps it
        // from being taken as the output path, so it ends in the usage message, as does a second
        // plain argument.
        if (std::strcmp(argv[i], "--preview") == 0 && i + 1 < argc)
            previewPath = argv[++i];
        else if (outPath.empty() && argv[i][0] != '-')
            outPath = argv[i];
        else {
            std::fprintf(stderr, "usage: dog_model OUT.x [--preview OUT.png]\n");
            return 2;
        }
    }
    if (outPath.empty()) {
        std::fprintf(stderr, "usage: dog_model OUT.x [--preview OUT.png]\n");
        return 2;
    }

    // A grid one cell larger than the dog on every side; the floor cut at
    // y = 0 falls between samples so the soles close properly.
    const double cell = 0.0115;
    dog::Grid grid{{-0.2, -0.0052, -0.55}, cell, 0, 0, 0};
    // The cast truncates and n samples span n - 1 cells, hence the 2: 0.4 / 0.0115 is 34.78,
    // giving 36 samples and 35 cells, which cover 0.4025.
    grid.nx = int(0.4 / cell) + 2;
    grid.ny = int(0.95 / cell) + 2;
    grid.nz = int(1.2 / cell) + 2;
    dog::TriangleMesh mesh = dog::Polygonise(dog::DogDistance, grid);

    std::vector<uint32_t> faceMaterials(mesh.indices.size() / 3);
    // Each triangle takes one material, sampled at its centroid. The part's enum value is used
    // directly as an index, so the materials below must stay in the order of Part: Coat, Nose,
    // Eyes.
    for (size_t t = 0; t < faceMaterials.size(); ++t) {
        dog::Vec3 c =
            (mesh.positions[mesh.indices[3 * t]] + mesh.positions[mesh.indices[3 * t + 1]] +
             mesh.positions[mesh.indices[3 * t + 2]]) *
            (1.0 / 3.0);
        faceMaterials[t] = uint32_t(dog::SampleDog(c).part);
    }
    const std::vector<dog::XMaterial> materials = {
        {"Coat", {0.80, 0.58, 0.36, 1.0}, 8.0, {0.05, 0.05, 0.05}, {0.0, 0.0, 0.0}},
        {"Nose", {0.10, 0.08, 0.08, 1.0}, 30.0, {0.4, 0.4, 0.4}, {0.0, 0.0, 0.0}},
        {"Eyes", {0.16, 0.10, 0.06, 1.0}, 60.0, {0.8, 0.8, 0.8}, {0.0, 0.0, 0.0}},
    };

    if (!dog::WriteXFile(outPath, mesh, faceMaterials, materials)) {
        std::fprintf(stderr, "dog_model: cannot write %s\n", outPath.c_str());
        return 1;
    }
    std::printf("dog_model: %zu vertices, %zu triangles -> %s\n", mesh.positions.size(),
                mesh.indices.size() / 3, outPath.c_str());
    // The model is already on disk here, so a failed preview returns 1 but leaves it in place.
    if (!previewPath.empty() &&
        !dog::WritePreview(previewPath, mesh, faceMaterials, materials, 512)) {
        std::fprintf(stderr, "dog_model: cannot write %s\n", previewPath.c_str());
        return 1;
    }
    return 0;
}
