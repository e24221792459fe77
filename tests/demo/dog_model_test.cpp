// media/dog.x as a model reader sees it: three materials, smooth normals,
// outward-facing winding, standing on y = 0, about one unit long, and small
// enough for 16-bit indices.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

namespace {

TEST(DogModel, ShapeMaterialsAndWinding) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(std::string(RD_MEDIA_DIR) + "/dog.x", 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();

    ASSERT_EQ(scene->mNumMaterials, 3u);
    const char* names[] = {"Coat", "Nose", "Eyes"};
    for (unsigned i = 0; i < 3; ++i) {
        aiString name;
        scene->mMaterials[i]->Get(AI_MATKEY_NAME, name);
        EXPECT_STREQ(name.C_Str(), names[i]);
    }

    aiVector3D lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    unsigned faces = 0, outward = 0;
    std::vector<bool> materialUsed(3, false);
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        ASSERT_TRUE(mesh->HasNormals());
        materialUsed.at(mesh->mMaterialIndex) = true;
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            const aiVector3D& p = mesh->mVertices[v];
            lo = aiVector3D(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = aiVector3D(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
            EXPECT_NEAR(mesh->mNormals[v].Length(), 1.0f, 1e-3f);
        }
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            ASSERT_EQ(face.mNumIndices, 3u);
            const aiVector3D a = mesh->mVertices[face.mIndices[0]];
            const aiVector3D b = mesh->mVertices[face.mIndices[1]];
            const aiVector3D c = mesh->mVertices[face.mIndices[2]];
            const aiVector3D n = mesh->mNormals[face.mIndices[0]] +
                                 mesh->mNormals[face.mIndices[1]] +
                                 mesh->mNormals[face.mIndices[2]];
            // A reader that mirrors the file into its own handedness reverses
            // the winding with it, so face and normals agree either way.
            ++faces;
            outward += ((b - a) ^ (c - a)) * n > 0;
        }
    }
    EXPECT_TRUE(materialUsed[0] && materialUsed[1] && materialUsed[2]);
    EXPECT_GT(faces, 3000u);
    EXPECT_LT(faces, 60000u);
    EXPECT_GT(outward, faces * 99 / 100);

    EXPECT_NEAR(lo.y, 0.0f, 1e-3f); // standing on the floor
    EXPECT_NEAR((lo.y + hi.y) / 2, 0.5f, 0.1f);
    const float length = std::max(hi.x - lo.x, hi.z - lo.z);
    EXPECT_NEAR(length, 1.0f, 0.15f);
    EXPECT_LT(hi.x - lo.x, 0.5f); // the length runs along z
}

} // namespace
