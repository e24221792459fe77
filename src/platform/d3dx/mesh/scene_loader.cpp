/*
 * Turns a scene that Assimp reads into one flat mesh in Direct3D conventions. The extension check
 * stands apart from the loader, which does not call it. The loader has Assimp triangulate and
 * flatten the scene, picks a single vertex format for everything, then appends the meshes one
 * after another to shared vertex, index and attribute arrays. Assimp materials become subsets as
 * triangle meshes first refer to them. The result is built in a local and handed over only on
 * success.
 */
#include "platform/d3dx/mesh/scene_loader.h"
#include "platform/d3dx/mesh/x_loader.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <new>
#include <string>

namespace rd::d3dx {
namespace {

LoadedMaterial MaterialOf(const aiMaterial& m) {
    LoadedMaterial out;
    out.material.Diffuse = MaterialColour(m, AI_MATKEY_COLOR_DIFFUSE, {1.0f, 1.0f, 1.0f, 1.0f});
    // glTF's metallic-roughness materials give their colour as the base colour.
    aiColor4D base;
    if (m.Get(AI_MATKEY_BASE_COLOR, base) == AI_SUCCESS)
        out.material.Diffuse = {base.r, base.g, base.b, base.a};
    out.material.Ambient = MaterialColour(m, AI_MATKEY_COLOR_AMBIENT, {0.0f, 0.0f, 0.0f, 1.0f});
    out.material.Specular = MaterialColour(m, AI_MATKEY_COLOR_SPECULAR, {0.0f, 0.0f, 0.0f, 1.0f});
    out.material.Emissive = MaterialColour(m, AI_MATKEY_COLOR_EMISSIVE, {0.0f, 0.0f, 0.0f, 1.0f});
    float power = 0.0f;
    if (m.Get(AI_MATKEY_SHININESS, power) == AI_SUCCESS)
        out.material.Power = power;
    aiString texture;
    if (m.GetTexture(aiTextureType_DIFFUSE, 0, &texture) == AI_SUCCESS && texture.length > 0 &&
        texture.data[0] != '*') // embedded textures are not files
        out.textureFile = texture.C_Str();
    return out;
}

} // namespace

// The name must not be null. A slash after the last dot means the dot belongs to a directory, so
// "models.obj/readme" is rejected. The extension is lowered before comparing, so "A.GLB" matches.
bool IsSceneFileName(const char* name) {
    const std::string n = name;
    const size_t dot = n.rfind('.');
    if (dot == std::string::npos || n.find('/', dot) != std::string::npos)
        return false;
    std::string ext = n.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "gltf" || ext == "glb" || ext == "obj" || ext == "ply";
}

// out is emptied first and filled only by the final move, so after any failure it holds an empty
// mesh and never a partial one.
HRESULT LoadSceneFile(const char* path, MeshData& out) {
    out = MeshData{};
    if (!path)
        return D3DERR_INVALIDCALL;
    // Opened only to tell a missing file from an unreadable one, since a failed import gives no
    // such distinction below; Assimp opens the path again itself.
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    std::fclose(file);
    try {
        Assimp::Importer importer;
        // Points and lines are dropped; what is left is triangles.
        importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE,
                                    aiPrimitiveType_POINT | aiPrimitiveType_LINE);
        // Pre-transforming bakes the node transforms into the vertices, which is why the loop
        // below can walk the mesh list and ignore the node tree. Sorting by primitive type splits
        // mixed meshes, and the removal setting above acts in that step.
        const aiScene* scene = importer.ReadFile(
            path, aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_GenSmoothNormals |
                      aiProcess_PreTransformVertices | aiProcess_ConvertToLeftHanded |
                      aiProcess_JoinIdenticalVertices);
        if (!scene || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0)
            return D3DXERR_INVALIDDATA;
        // One mesh with texture coordinates is enough to give every vertex the pair, as all share
        // one format.
        bool textured = false;
        for (unsigned i = 0; i < scene->mNumMeshes; ++i)
            textured = textured || scene->mMeshes[i]->HasTextureCoords(0);
        MeshData data;
        data.fvf = D3DFVF_XYZ | D3DFVF_NORMAL | (textured ? D3DFVF_TEX1 : 0);
        std::map<unsigned, DWORD> subsetOf; // Assimp's material index -> attribute id
        for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
            const aiMesh& mesh = *scene->mMeshes[i];
            if ((mesh.mPrimitiveTypes & aiPrimitiveType_TRIANGLE) == 0 || !mesh.HasNormals())
                continue;
            // Ids follow first use: material indices 5, 2, 5 give subsets 0, 1, 0, and id n is the
            // position in data.materials.
            auto found = subsetOf.find(mesh.mMaterialIndex);
            if (found == subsetOf.end()) {
                found = subsetOf.emplace(mesh.mMaterialIndex, DWORD(data.materials.size())).first;
                data.materials.push_back(mesh.mMaterialIndex < scene->mNumMaterials
                                             ? MaterialOf(*scene->mMaterials[mesh.mMaterialIndex])
                                             : LoadedMaterial{});
            }
            // Taken before this mesh's vertices are appended, to shift its own indices: after a
            // mesh of 4 vertices, face 0 1 2 becomes 4 5 6.
            const auto base = static_cast<std::uint32_t>(data.VertexCount());
            for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
                const aiVector3D& p = mesh.mVertices[v];
                const aiVector3D& n = mesh.mNormals[v];
                data.vertices.insert(data.vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
                // A mesh without coordinates gets zeros, which keeps the stride equal to what the
                // format says.
                if (textured) {
                    const aiVector3D t =
                        mesh.HasTextureCoords(0) ? mesh.mTextureCoords[0][v] : aiVector3D();
                    data.vertices.insert(data.vertices.end(), {t.x, t.y});
                }
            }
            for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
                const aiFace& face = mesh.mFaces[f];
                if (face.mNumIndices != 3)
                    continue;
                for (int k = 0; k < 3; ++k)
                    data.indices.push_back(base + face.mIndices[k]);
                data.attributes.push_back(found->second);
            }
        }
        if (data.attributes.empty())
            return D3DXERR_LOADEDMESHASNODATA;
        out = std::move(data);
    } catch (const std::bad_alloc&) {
        // Must come before the std::exception handler, which would also catch bad_alloc and report
        // it as invalid data.
        return E_OUTOFMEMORY;
    } catch (const std::exception&) {
        return D3DXERR_INVALIDDATA;
    }
    return S_OK;
}

} // namespace rd::d3dx
