// X files through Assimp's X importer, turned back into what the file says.
//
// The importer, asked for no post-processing, still converts the scene to
// its right-handed convention: it negates z of positions and normals,
// mirrors every frame matrix the same way (S·M·S with S = diag(1, 1, -1, 1))
// and reverses each face's index order; it also stores v as 1 - v, keeps
// column-vector matrices (the transpose of the file's), splits each mesh by
// material and gives every face corner its own vertex. Each step is undone
// here, and corners equal in position, normal and texture coordinate are
// welded back into one vertex, so a vertex splits only where the file's
// faces give it different normals or coordinates.
#include "platform/d3dx/mesh/x_loader.h"

#include "platform/d3d9/refusal.h"
#include "platform/d3dx/d3dx9.h"
#include "platform/d3dx/mesh/id_index.h"
#include "platform/d3dx/mesh/x_file_binary.h"
#include "platform/d3dx/mesh/x_file_check.h"
#include "platform/d3dx/mesh/x_file_input.h"
#include "platform/win32/file_contents.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

using rd::d3d9::Refusal;
using rd::d3d9::Refuse;
using rd::win32::PageString;

namespace rd::d3dx {
namespace {

constexpr int kMaxNodeDepth = 512;
constexpr std::size_t kWeldTableStart = 1 << 14; // vertices

D3DXMATRIX FrameMatrix(const aiMatrix4x4& a) {
    // Undo the mirror, then transpose into the row-vector form.
    float m[4][4] = {{a.a1, a.a2, a.a3, a.a4},
                     {a.b1, a.b2, a.b3, a.b4},
                     {a.c1, a.c2, a.c3, a.c4},
                     {a.d1, a.d2, a.d3, a.d4}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if ((i == 2) != (j == 2))
                m[i][j] = -m[i][j];
    D3DXMATRIX out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = m[c][r];
    return out;
}

bool IsIdentity(const D3DXMATRIX& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m.m[r][c] != (r == c ? 1.0f : 0.0f))
                return false;
    return true;
}

LoadedMaterial ConvertMaterial(const aiMaterial& m) {
    LoadedMaterial out;
    D3DMATERIAL9& d = out.material;
    d.Diffuse = MaterialColour(m, AI_MATKEY_COLOR_DIFFUSE, {1, 1, 1, 1});
    d.Ambient = MaterialColour(m, AI_MATKEY_COLOR_AMBIENT, {0, 0, 0, 0});
    d.Specular = MaterialColour(m, AI_MATKEY_COLOR_SPECULAR, {0, 0, 0, 1});
    d.Emissive = MaterialColour(m, AI_MATKEY_COLOR_EMISSIVE, {0, 0, 0, 1});
    float power = 0.0f;
    if (m.Get(AI_MATKEY_SHININESS, power) == AI_SUCCESS)
        d.Power = power;
    // The importer files a material's only texture as its diffuse one, and
    // sorts several by their names; the diffuse one is the one drawn.
    aiString path;
    if (m.GetTexture(aiTextureType_DIFFUSE, 0, &path) == AI_SUCCESS) {
        out.textureFile = path.C_Str();
    } else {
        for (int type = aiTextureType_NONE + 1; type < AI_TEXTURE_TYPE_MAX; ++type)
            if (m.GetTexture(static_cast<aiTextureType>(type), 0, &path) == AI_SUCCESS) {
                out.textureFile = path.C_Str();
                break;
            }
    }
    return out;
}

class SceneFlattener {
public:
    SceneFlattener(const aiScene& scene, MeshData& out) : scene_(scene), out_(out) {}

    bool Run() {
        for (unsigned i = 0; i < scene_.mNumMeshes; ++i) {
            const aiMesh* mesh = scene_.mMeshes[i];
            if (!mesh)
                return false;
            normals_ = normals_ || mesh->HasNormals();
            texCoords_ = texCoords_ || mesh->HasTextureCoords(0);
        }
        out_.fvf = D3DFVF_XYZ | (normals_ ? D3DFVF_NORMAL : 0) | (texCoords_ ? D3DFVF_TEX1 : 0);
        stride_ = FloatsPerVertex(out_.fvf);
        for (unsigned i = 0; i < scene_.mNumMaterials; ++i) {
            if (!scene_.mMaterials[i])
                return false;
            out_.materials.push_back(ConvertMaterial(*scene_.mMaterials[i]));
        }
        std::size_t triangles = 0;
        for (unsigned i = 0; i < scene_.mNumMeshes; ++i)
            triangles += scene_.mMeshes[i]->mNumFaces;
        out_.indices.reserve(triangles * 3);
        out_.attributes.reserve(triangles);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        return !scene_.mRootNode || Visit(*scene_.mRootNode, identity, 0);
    }

private:
    bool Visit(const aiNode& node, const D3DXMATRIX& parent, int depth) {
        if (depth > kMaxNodeDepth)
            return false;
        D3DXMATRIX world = FrameMatrix(node.mTransformation);
        D3DXMatrixMultiply(&world, &world, &parent);
        // Vertices are welded within a frame: the importer's split of one
        // file mesh by material stays inside the frame that holds it. The
        // importer gives every corner its own vertex, and most weld into a
        // few: the table starts small and grows with the welded vertices.
        std::size_t vertices = 0;
        for (unsigned i = 0; i < node.mNumMeshes; ++i) {
            if (node.mMeshes[i] >= scene_.mNumMeshes)
                return false;
            vertices += scene_.mMeshes[node.mMeshes[i]]->mNumVertices;
        }
        if (vertices > 0) {
            IdIndex welded(std::min<std::size_t>(vertices, kWeldTableStart));
            for (unsigned i = 0; i < node.mNumMeshes; ++i)
                if (!AddMesh(*scene_.mMeshes[node.mMeshes[i]], world, welded))
                    return false;
        }
        for (unsigned i = 0; i < node.mNumChildren; ++i)
            if (!node.mChildren[i] || !Visit(*node.mChildren[i], world, depth + 1))
                return false;
        return true;
    }

    bool AddMesh(const aiMesh& mesh, const D3DXMATRIX& world, IdIndex& welded) {
        if (mesh.mMaterialIndex >= out_.materials.size() || (mesh.mNumVertices && !mesh.mVertices))
            return false;
        const bool moved = !IsIdentity(world);
        // Normals go through the inverse transpose, so that they stay
        // perpendicular under a frame's scale.
        D3DXMATRIX normalMatrix = world;
        if (moved) {
            D3DXMATRIX inverse;
            if (D3DXMatrixInverse(&inverse, nullptr, &world))
                D3DXMatrixTranspose(&normalMatrix, &inverse);
        }
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            if (face.mNumIndices < 3 || !face.mIndices)
                continue; // points and lines are not drawn as faces
            std::vector<std::uint32_t>& corners = corners_;
            corners.clear();
            // The importer reversed the file's order; read it backwards.
            for (unsigned k = face.mNumIndices; k-- > 0;) {
                const unsigned v = face.mIndices[k];
                if (v >= mesh.mNumVertices)
                    return false;
                corners.push_back(Vertex(mesh, v, moved, world, normalMatrix, welded));
            }
            // A polygon becomes a fan around its first corner.
            for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
                out_.indices.insert(out_.indices.end(), {corners[0], corners[k], corners[k + 1]});
                out_.attributes.push_back(mesh.mMaterialIndex);
            }
        }
        return true;
    }

    std::uint32_t Vertex(const aiMesh& mesh, unsigned v, bool moved, const D3DXMATRIX& world,
                         const D3DXMATRIX& normalMatrix, IdIndex& welded) {
        float values[8] = {};
        D3DXVECTOR3 p(mesh.mVertices[v].x, mesh.mVertices[v].y, -mesh.mVertices[v].z);
        if (moved)
            D3DXVec3TransformCoord(&p, &p, &world);
        unsigned n = 0;
        values[n++] = p.x;
        values[n++] = p.y;
        values[n++] = p.z;
        if (normals_) {
            D3DXVECTOR3 normal(0, 0, 0);
            if (mesh.mNormals)
                normal = D3DXVECTOR3(mesh.mNormals[v].x, mesh.mNormals[v].y, -mesh.mNormals[v].z);
            if (moved) {
                D3DXVec3TransformNormal(&normal, &normal, &normalMatrix);
                D3DXVec3Normalize(&normal, &normal);
            }
            values[n++] = normal.x;
            values[n++] = normal.y;
            values[n++] = normal.z;
        }
        if (texCoords_) {
            const aiVector3D* uv = mesh.mTextureCoords[0];
            values[n++] = uv ? uv[v].x : 0.0f;
            values[n++] = uv ? 1.0f - uv[v].y : 0.0f;
        }
        // Equal bit for bit: the same vertex.
        std::uint32_t bits[8];
        std::memcpy(bits, values, sizeof(float) * n);
        const auto next = static_cast<std::uint32_t>(out_.vertices.size() / stride_);
        const std::uint32_t id =
            welded.FindOrAdd(HashWords(bits, n), next, [&](std::uint32_t other) {
                return std::memcmp(&out_.vertices[std::size_t{other} * stride_], values,
                                   sizeof(float) * n) == 0;
            });
        if (id == next)
            out_.vertices.insert(out_.vertices.end(), values, values + stride_);
        return id;
    }

    const aiScene& scene_;
    MeshData& out_;
    bool normals_ = false;
    bool texCoords_ = false;
    unsigned stride_ = 3;
    std::vector<std::uint32_t> corners_; // of the face being added
};

} // namespace

D3DCOLORVALUE MaterialColour(const aiMaterial& material, const char* key, unsigned type,
                             unsigned index, D3DCOLORVALUE fallback) {
    aiColor4D c;
    if (material.Get(key, type, index, c) != AI_SUCCESS)
        return fallback;
    return {c.r, c.g, c.b, c.a};
}

HRESULT FlattenXScene(const aiScene& scene, MeshData& out) {
    out = MeshData{};
    return SceneFlattener(scene, out).Run() ? S_OK : D3DXERR_INVALIDDATA;
}

namespace {

// The binary form of a prepared text file and its structure check, made on
// a thread of its own while the structure check of the text reads the same
// text: both only read it, and the binary form is used only once the text's
// check has passed the file and left it as it was (a file whose material
// references the check resolves is rewritten again from the resolved text).
// The result is what the steps give one after the other, on any number of
// cores; on one it is just as long.
class BinaryFormAlongside {
public:
    explicit BinaryFormAlongside(std::string_view text) : text_(text) {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            Run(); // no thread to be had: made here, before the check
        }
    }
    ~BinaryFormAlongside() { Join(); }
    BinaryFormAlongside(const BinaryFormAlongside&) = delete;
    BinaryFormAlongside& operator=(const BinaryFormAlongside&) = delete;

    // The check of the binary form (S_OK when the text was not rewritten);
    // rewritten says whether it was. Rethrows what the rewrite or the check
    // threw (out of memory).
    HRESULT Take(PageString& binary, bool& rewritten) {
        Join();
        if (failure_)
            std::rethrow_exception(failure_);
        binary.swap(binary_);
        rewritten = rewritten_;
        return checked_;
    }

private:
    void Run() {
        try {
            rewritten_ = TextXFileToBinary(text_, binary_);
            if (rewritten_)
                checked_ = CheckXFileStructure(binary_);
        } catch (...) {
            failure_ = std::current_exception();
        }
    }
    void Join() {
        if (thread_.joinable())
            thread_.join();
    }

    std::string_view text_;
    PageString binary_;
    bool rewritten_ = false;
    HRESULT checked_ = S_OK;
    std::exception_ptr failure_;
    std::thread thread_;
};

// The load from the file's bytes; owned, when given, holds them and is
// released once they are prepared, so the importer's peak does not hold a
// copy of the file (nor, below, of its text). Every buffer the size of the
// file is a PageString: released, its pages go back at once, and glibc's
// thresholds stay where they were (see page_string.h).
HRESULT LoadBytes(const void* data, std::size_t size, PageString* owned, MeshData& out) {
    out = MeshData{};
    PageString prepared;
    HRESULT hr = PrepareXFileInput(static_cast<const unsigned char*>(data), size, prepared);
    if (owned)
        PageString().swap(*owned);
    if (FAILED(hr))
        return hr;
    // The importer reads the binary form several times faster than text;
    // the binary form is checked as what the importer will read.
    PageString binary;
    bool rewritten = false;
    HRESULT binaryChecked = S_OK;
    {
        const bool text = prepared.size() >= 16 && prepared.compare(8, 4, "txt ") == 0;
        std::optional<BinaryFormAlongside> alongside;
        if (text)
            alongside.emplace(prepared);
        PageString resolved;
        hr = CheckXFileStructure(prepared, resolved);
        if (FAILED(hr))
            return hr; // the rewrite is waited for and dropped, whatever it met
        if (alongside)
            binaryChecked = alongside->Take(binary, rewritten);
        if (!resolved.empty()) {
            prepared.swap(resolved);
            rewritten = text && TextXFileToBinary(prepared, binary);
            binaryChecked = rewritten ? CheckXFileStructure(binary) : S_OK;
        }
    }
    if (rewritten) {
        if (FAILED(binaryChecked))
            return binaryChecked;
        prepared.swap(binary);
        PageString().swap(binary);
    }
    try {
        Assimp::Importer importer;
        const aiScene* scene =
            importer.ReadFileFromMemory(prepared.data(), prepared.size(), 0, "x");
        if (!scene)
            return D3DXERR_INVALIDDATA;
        PageString().swap(prepared);
        MeshData loaded;
        hr = FlattenXScene(*scene, loaded);
        if (FAILED(hr))
            return hr;
        if (loaded.attributes.empty())
            return D3DXERR_LOADEDMESHASNODATA;
        out = std::move(loaded);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::exception&) {
        return D3DXERR_INVALIDDATA;
    }
    return S_OK;
}

} // namespace

HRESULT LoadXFileFromMemory(const void* data, std::size_t size, MeshData& out) {
    return LoadBytes(data, size, nullptr, out);
}

HRESULT LoadXFileFromBytes(PageString bytes, MeshData& out) {
    return LoadBytes(bytes.data(), bytes.size(), &bytes, out);
}

HRESULT LoadXFile(const char* path, MeshData& out) {
    out = MeshData{};
    if (!path)
        return Refuse(Refusal::NullPointer);
    // An empty name (a media search that found nothing) names no file.
    PageString bytes;
    std::string error;
    const rd::win32::FileReadResult read =
        rd::win32::ReadRegularFile(path, rd::win32::kMaxMediaFileBytes, &bytes, &error);
    if (read != rd::win32::FileReadResult::Ok) {
        std::fprintf(stderr, "D3DXLoadMeshFromX: %s: %s\n", path, error.c_str());
        return read == rd::win32::FileReadResult::NotFound
                   ? HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
                   : D3DXERR_INVALIDDATA;
    }
    const HRESULT hr = LoadBytes(bytes.data(), bytes.size(), &bytes, out);
    if (FAILED(hr))
        std::fprintf(stderr, "D3DXLoadMeshFromX: %s: %s\n", path,
                     hr == D3DXERR_LOADEDMESHASNODATA ? "holds no mesh"
                     : hr == E_OUTOFMEMORY            ? "out of memory"
                                                      : "not an X file this loader reads");
    return hr;
}

} // namespace rd::d3dx
