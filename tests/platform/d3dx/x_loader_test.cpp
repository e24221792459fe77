// The X-file loader on the CPU side: what the file says, in Direct3D's
// coordinates, from every form of the file, and clean refusals of broken ones.
#include "hostile_files.h"
#include "platform/d3dx/d3dx9.h"
#include "platform/d3dx/mesh/x_file_check.h"
#include "platform/d3dx/mesh/x_file_input.h"
#include "platform/d3dx/mesh/x_loader.h"
#include "x_file_writer.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

using rd::d3dx::LoadXFile;
using rd::d3dx::LoadXFileFromMemory;
using rd::d3dx::MeshData;

std::string Fixture(const char* name) {
    return std::string(RD_TEST_FIXTURES) + "/" + name;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

HRESULT LoadBytes(const std::string& bytes, MeshData& out) {
    return LoadXFileFromMemory(bytes.data(), bytes.size(), out);
}

// Vertex i's floats: position, then normal, then texture coordinate.
const float* Vertex(const MeshData& m, std::uint32_t i) {
    return m.vertices.data() + i * rd::d3dx::FloatsPerVertex(m.fvf);
}

void ExpectPosition(const MeshData& m, std::uint32_t i, float x, float y, float z) {
    const float* v = Vertex(m, i);
    EXPECT_NEAR(v[0], x, 1e-5) << "vertex " << i;
    EXPECT_NEAR(v[1], y, 1e-5) << "vertex " << i;
    EXPECT_NEAR(v[2], z, 1e-5) << "vertex " << i;
}

TEST(XLoader, KeepsTheFilesCoordinatesWindingAndSharedVertices) {
    MeshData m;
    ASSERT_EQ(LoadXFile(Fixture("materials.x").c_str(), m), S_OK);
    EXPECT_EQ(m.fvf, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    // Five file vertices, shared by all three materials: nothing split.
    ASSERT_EQ(m.VertexCount(), 5u);
    ASSERT_EQ(m.FaceCount(), 4u);
    // Positions with their z as written (left-handed), the quad as a fan
    // around its first corner, each face in the file's corner order.
    const std::vector<std::uint32_t> indices = {0, 1, 2, 0, 2, 3, 1, 4, 2, 3, 2, 4};
    EXPECT_EQ(m.indices, indices);
    EXPECT_EQ(m.attributes, (std::vector<DWORD>{0, 0, 1, 2}));
    ExpectPosition(m, 0, 0, 0, 1);
    ExpectPosition(m, 2, 1, 1, 2);
    ExpectPosition(m, 4, 2, 0, 3);
    for (std::uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(Vertex(m, i)[5], -1.0f) << "normal z as written";
    }
    // Texture coordinates with v as written (top-left origin, as Direct3D).
    EXPECT_FLOAT_EQ(Vertex(m, 4)[6], 0.5f);
    EXPECT_FLOAT_EQ(Vertex(m, 4)[7], 0.25f);
    EXPECT_FLOAT_EQ(Vertex(m, 3)[7], 1.0f);
}

TEST(XLoader, MaterialsInFileOrderWithTheirValuesAndTextureNames) {
    MeshData m;
    ASSERT_EQ(LoadXFile(Fixture("materials.x").c_str(), m), S_OK);
    ASSERT_EQ(m.materials.size(), 3u);
    const D3DMATERIAL9& red = m.materials[0].material;
    EXPECT_EQ(red.Diffuse.r, 1.0f);
    EXPECT_EQ(red.Diffuse.g, 0.0f);
    EXPECT_EQ(red.Diffuse.a, 0.5f); // the face colour's alpha
    EXPECT_EQ(red.Power, 12.5f);
    EXPECT_EQ(red.Specular.r, 0.25f);
    EXPECT_FLOAT_EQ(red.Emissive.r, 0.1f);
    EXPECT_EQ(red.Ambient.r, 0.0f); // X materials carry no ambient colour
    EXPECT_EQ(m.materials[0].textureFile, "red.bmp");
    EXPECT_EQ(m.materials[1].material.Diffuse.g, 1.0f);
    EXPECT_EQ(m.materials[1].textureFile, "missing.png");
    EXPECT_EQ(m.materials[2].material.Power, 3.0f);
    EXPECT_FLOAT_EQ(m.materials[2].material.Emissive.b, 0.2f);
    EXPECT_EQ(m.materials[2].textureFile, "blue.png");
}

TEST(XLoader, MaterialReferencesResolveByNameInTheMeshsOwnOrder) {
    // Declared A, B, Unused; the mesh lists {B}, {A} and one of its own.
    const std::string file =
        "xof 0303txt 0032\n"
        "Material A { 1;0;0;1;; 1; 0;0;0;; 0;0;0;; }\n"
        "Material B { 0;1;0;1;; 2; 0;0;0;; 0;0;0;; TextureFilename { \"b.png\"; } }\n"
        "Material Unused { 0;0;1;1;; 3; 0;0;0;; 0;0;0;; }\n"
        "Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 3; 3;0,1,2;, 3;0,2,3;, 3;0,1,3;;\n"
        "  MeshMaterialList { 3; 3; 0, 2, 1;; {B} { A } Material Own { 0.5;0.5;0.5;1;; 4; 0;0;0;; "
        "0;0;0;; } } }\n";
    for (const std::string& bytes : {file, xtest::CompressX(file, 64)}) {
        MeshData m;
        ASSERT_EQ(LoadBytes(bytes, m), S_OK);
        ASSERT_EQ(m.materials.size(), 3u);
        EXPECT_EQ(m.materials[0].material.Power, 2.0f); // B
        EXPECT_EQ(m.materials[0].textureFile, "b.png");
        EXPECT_EQ(m.materials[1].material.Power, 1.0f); // A
        EXPECT_EQ(m.materials[2].material.Power, 4.0f); // Own
        // The importer groups a mesh's faces by material, in the file's
        // order within each: file faces 0, 2, 1.
        EXPECT_EQ(m.attributes, (std::vector<DWORD>{0, 1, 2}));
        EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 1, 3, 0, 2, 3}));
    }
    // The same in the binary form.
    xtest::BinaryXWriter w;
    w.Name("Material").Name("M").Open().Floats({0, 0, 1, 1, 7, 0, 0, 0, 0, 0, 0}).Close();
    w.Name("Mesh").Open().Ints({3}).Floats({0, 0, 1, 1, 0, 2, 0, 1, 3}).Ints({1, 3, 0, 1, 2});
    w.Name("MeshMaterialList").Open().Ints({1, 1, 0}).Open().Name("M").Close().Close();
    w.Close();
    MeshData binary;
    ASSERT_EQ(LoadBytes(w.Bytes(), binary), S_OK);
    ASSERT_EQ(binary.materials.size(), 1u);
    EXPECT_EQ(binary.materials[0].material.Power, 7.0f);
    EXPECT_EQ(binary.materials[0].material.Diffuse.b, 1.0f);

    // A reference to no material of the file is refused.
    MeshData m;
    EXPECT_EQ(LoadBytes("xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; "
                        "MeshMaterialList { 1; 1; 0;; {Nowhere} } }",
                        m),
              D3DXERR_INVALIDDATA);
}

TEST(XLoader, FrameTransformsApplyToPositionsAndNormals) {
    MeshData m;
    ASSERT_EQ(LoadXFile(Fixture("frames.x").c_str(), m), S_OK);
    ASSERT_EQ(m.FaceCount(), 2u);
    ASSERT_EQ(m.VertexCount(), 6u);
    EXPECT_EQ(m.fvf, D3DFVF_XYZ | D3DFVF_NORMAL);
    // Root: moved by (1, 2, 3).
    ExpectPosition(m, 0, 1, 2, 8);
    ExpectPosition(m, 1, 2, 2, 8);
    // Child: turned (x to y), moved by (10, 0, 0), then by the root's move.
    ExpectPosition(m, 3, 11, 3, 3);
    ExpectPosition(m, 4, 11, 2, 4);
    ExpectPosition(m, 5, 10, 2, 3);
    const float* n = Vertex(m, 3) + 3;
    EXPECT_NEAR(n[0], 0.0f, 1e-6);
    EXPECT_NEAR(n[1], 1.0f, 1e-6);
    EXPECT_NEAR(n[2], 0.0f, 1e-6);
    EXPECT_EQ(Vertex(m, 0)[5], -1.0f);
}

// One triangle with a known winding, written in the binary form.
std::string BinaryTriangle() {
    xtest::BinaryXWriter w;
    w.Name("Mesh").Name("Tri").Open();
    w.Ints({3}).Floats({0, 0, 1, 1, 0, 2, 0, 1, 3});
    w.Ints({1, 3, 0, 1, 2});
    w.Close();
    return w.Bytes();
}

TEST(XLoader, ReadsBinaryAndCompressedFormsAlike) {
    MeshData text, binary, zippedText, zippedBinary;
    ASSERT_EQ(LoadXFile(Fixture("materials.x").c_str(), text), S_OK);
    ASSERT_EQ(LoadBytes(BinaryTriangle(), binary), S_OK);
    // Small blocks, so that a later block leans on the one before it.
    ASSERT_EQ(LoadBytes(xtest::CompressX(ReadAll(Fixture("materials.x")), 200), zippedText), S_OK);
    ASSERT_EQ(LoadBytes(xtest::CompressX(BinaryTriangle()), zippedBinary), S_OK);

    EXPECT_EQ(zippedText.vertices, text.vertices);
    EXPECT_EQ(zippedText.indices, text.indices);
    EXPECT_EQ(zippedText.materials.size(), 3u);
    EXPECT_EQ(zippedText.materials[2].textureFile, "blue.png");

    EXPECT_EQ(binary.fvf, D3DFVF_XYZ);
    EXPECT_EQ(binary.indices, (std::vector<std::uint32_t>{0, 1, 2}));
    ExpectPosition(binary, 2, 0, 1, 3);
    EXPECT_EQ(zippedBinary.vertices, binary.vertices);
    // A mesh without a material list gets the importer's one default material.
    EXPECT_EQ(binary.materials.size(), 1u);
}

// Compressed files that no code of this system wrote: fixtures/mszip_x.py
// frames the blocks by hand with Python's zlib (two blocks of text, three
// of binary). Assimp's own parser reads them too; the mesh is the grid the
// script's formulas give, corner for corner.
TEST(XLoader, CompressedFilesFromAnotherWriterLoad) {
    struct Case {
        const char* file;
        int n; // grid of n × n vertices
    };
    for (const Case& c : {Case{"grid_tzip.x", 24}, Case{"grid_bzip.x", 40}}) {
        SCOPED_TRACE(c.file);
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(Fixture(c.file), 0);
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        ASSERT_EQ(scene->mNumMeshes, 1u);
        const unsigned faces = 2u * (c.n - 1) * (c.n - 1);
        EXPECT_EQ(scene->mMeshes[0]->mNumFaces, faces);

        MeshData m;
        ASSERT_EQ(LoadXFile(Fixture(c.file).c_str(), m), S_OK);
        EXPECT_EQ(m.VertexCount(), static_cast<DWORD>(c.n * c.n));
        ASSERT_EQ(m.FaceCount(), faces);
        auto expect = [&](std::uint32_t index, int fileVertex) {
            const int i = fileVertex / c.n, j = fileVertex % c.n;
            ExpectPosition(m, index, 0.5f * i, 0.25f * j, 0.125f * ((i * j) % 7));
        };
        unsigned face = 0;
        for (int i = 0; i + 1 < c.n; ++i)
            for (int j = 0; j + 1 < c.n; ++j) {
                const int a = i * c.n + j;
                const int corners[2][3] = {{a, a + c.n, a + c.n + 1}, {a, a + c.n + 1, a + 1}};
                for (const auto& triangle : corners) {
                    for (int k = 0; k < 3; ++k)
                        expect(m.indices[3 * face + k], triangle[k]);
                    ++face;
                }
            }
    }
}

TEST(XLoader, TextTheImporterReadsAsTextLoadsAsItsBinaryForm) {
    // The importer reads a text file in its binary form, but one with an
    // animation set as text: both must give the same mesh.
    const std::string plain = ReadAll(Fixture("materials.x"));
    const std::string animated =
        plain + "AnimationSet Walk { Animation { AnimationKey { 2; 1; 0;3;0.0,0.0,0.0;;; } "
                "{ Panel } } }\n";
    MeshData fromBinary, fromText;
    ASSERT_EQ(LoadBytes(plain, fromBinary), S_OK);
    ASSERT_EQ(LoadBytes(animated, fromText), S_OK);
    EXPECT_EQ(fromText.fvf, fromBinary.fvf);
    EXPECT_EQ(fromText.vertices, fromBinary.vertices);
    EXPECT_EQ(fromText.indices, fromBinary.indices);
    EXPECT_EQ(fromText.attributes, fromBinary.attributes);
    ASSERT_EQ(fromText.materials.size(), fromBinary.materials.size());
    for (std::size_t i = 0; i < fromText.materials.size(); ++i) {
        EXPECT_EQ(std::memcmp(&fromText.materials[i].material, &fromBinary.materials[i].material,
                              sizeof(D3DMATERIAL9)),
                  0);
        EXPECT_EQ(fromText.materials[i].textureFile, fromBinary.materials[i].textureFile);
    }
}

TEST(XLoader, MissingFileAndNonXDataFailWithTheirCodes) {
    MeshData m;
    EXPECT_EQ(LoadXFile(Fixture("no-such-model.x").c_str(), m),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(LoadXFile(Fixture("red.bmp").c_str(), m), D3DXERR_INVALIDDATA);
    EXPECT_EQ(LoadBytes("", m), D3DXERR_INVALIDDATA);
    EXPECT_TRUE(FAILED(LoadBytes("xof 0303txt 0032\n", m))); // no mesh at all
    EXPECT_EQ(LoadBytes("xof 0303zzz 0032\nMesh {}", m), D3DXERR_INVALIDDATA);
    EXPECT_TRUE(m.vertices.empty());
}

TEST(XLoader, HostileCountsAndIndicesFailWithoutAllocatingThem) {
    const char* cases[] = {
        // A vertex count far beyond the file, and a negative one.
        "xof 0303txt 0032\nMesh { 4000000000; 0;0;0;, }",
        "xof 0303txt 0032\nMesh { -3; 0;0;0;, }",
        "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 3000000000; 3;0,1,2;; }",
        // An index past the vertices.
        "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; }",
        // Truncated inside the vertices.
        "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;",
        // Material indices without the materials (the importer reads past them).
        "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; "
        "MeshMaterialList { 3; 1; 0;; } }",
        "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; "
        "MeshMaterialList { 1; 1; 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }",
        // Normal indices past the normals, and normal faces that do not match.
        "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; "
        "MeshNormals { 1; 0;0;1;; 1; 3;0,0,5;; } }",
        "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; "
        "MeshNormals { 1; 0;0;1;; 1; 2;0,0;; } }",
        // Skin weights on a vertex that is not there.
        "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; "
        "SkinWeights { \"Bone\"; 1; 9; 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }",
    };
    for (const char* text : cases) {
        MeshData m;
        EXPECT_TRUE(FAILED(LoadBytes(text, m))) << text;
        EXPECT_TRUE(m.vertices.empty());
    }
    // A material the importer skips (a NUL inside its keyword makes the
    // keyword another word) is no material of the mesh: the index naming it
    // is refused, while the same file without the NUL loads both.
    std::string hidden = "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; "
                         "MeshMaterialList { 2; 1; 1;; Material A { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } "
                         "Material";
    hidden += '\0';
    hidden += "B { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }";
    MeshData skipped;
    EXPECT_EQ(LoadBytes(hidden, skipped), D3DXERR_INVALIDDATA);
    hidden[hidden.find('\0')] = ' ';
    ASSERT_EQ(LoadBytes(hidden, skipped), S_OK);
    EXPECT_EQ(skipped.materials.size(), 2u);

    // Negative and large numbers where floats belong still read as floats.
    MeshData ok;
    ASSERT_EQ(
        LoadBytes("xof 0303txt 0032\nMesh { 3; -1;0;0;, 100000;0;0;, 0;-7;0;; 1; 3;0,1,2;; }", ok),
        S_OK);
    ExpectPosition(ok, 0, -1, 0, 0);
    ExpectPosition(ok, 1, 100000, 0, 0);
    ExpectPosition(ok, 2, 0, -7, 0);

    // Binary: a count token beyond the data, and a list that overruns.
    xtest::BinaryXWriter w;
    w.Name("Mesh").Open().Ints({4000000000u});
    MeshData m;
    EXPECT_EQ(LoadBytes(w.Bytes(), m), D3DXERR_INVALIDDATA);
    // A float list where the face counts belong.
    xtest::BinaryXWriter mixed;
    mixed.Name("Mesh").Open().Ints({3}).Floats({0, 0, 1, 1, 0, 2, 0, 1, 3}).Floats({1, 3, 0, 1, 2});
    mixed.Close();
    EXPECT_EQ(LoadBytes(mixed.Bytes(), m), D3DXERR_INVALIDDATA);
    std::string overrun = BinaryTriangle();
    overrun.resize(overrun.size() - 7);
    EXPECT_TRUE(FAILED(LoadBytes(overrun, m)));
    // Frames nested past any real hierarchy.
    std::string deep = "xof 0303txt 0032\n";
    for (int i = 0; i < 100000; ++i)
        deep += "Frame {";
    EXPECT_EQ(LoadBytes(deep, m), D3DXERR_INVALIDDATA);
}

// Hostile X files: each row must end in D3DXERR_INVALIDDATA (or the file's
// absence), never a signal, a hang or memory far beyond the file.
TEST(XLoader, HostileFilesAreRefused) {
    const std::string header = "xof 0303txt 0032\n";
    const std::string triangle = "3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;";
    struct Case {
        const char* what;
        std::string bytes;
        // Refused by the structure check, before the importer: what the
        // importer does with the file depends on memory it reads past its
        // arrays, so its own answer proves nothing.
        bool checked = false;
    };
    const Case cases[] = {
        // 34 bytes that asked the importer for 48 GiB: the input pass took
        // "<" for a GUID and left the rest unbounded (the importer's text
        // reader has no GUID token), and the NUL made the importer skip the
        // frame the check walked, so the second mesh's -2 was read as a
        // count of 4294967294 vertices.
        {"NUL and '<'", std::string("xof 0303txt 0032\n\0Mesh<}Mesh{-2;}}", 34)},
        // The same with the count hidden from the input pass by a string, or
        // by a comment starting inside a word, where the importer sees
        // neither.
        {"NUL and '\"'", std::string("xof 0303txt 0032\n\0Mesh\"}Mesh{-2;}}", 34)},
        {"NUL and '#'", std::string("xof 0303txt 0032\n\0Mesh#}Mesh{-2;}}", 34)},
        {"NUL and '//'", std::string("xof 0303txt 0032\n\0Mesh//}Mesh{-2;}}", 35)},
        // Two material lists on one mesh: the importer appends the second's
        // face materials to the first's and then reads a corner count for
        // each from past the end of the faces, sizing a vertex array by
        // garbage (a fuzzed file asked for 23 GB). Each list alone is sound.
        {"two material lists",
         header + "Mesh { " + triangle +
             " MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }"
             " MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }",
         true},
        // Compressed: a block that says it inflates to more than it does, a
        // whole-file size that is not the blocks', and a block past the end.
        {"short block",
         [] {
             std::string z =
                 xtest::CompressX("xof 0303txt 0032\nMesh { " +
                                  std::string("3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }"));
             z[20] = static_cast<char>(z[20] + 1);
             return z;
         }()},
        {"wrong total",
         [] {
             std::string z =
                 xtest::CompressX("xof 0303txt 0032\nMesh { " +
                                  std::string("3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }"));
             z[16] = static_cast<char>(z[16] + 1);
             return z;
         }()},
        {"block past the end",
         [] {
             std::string z =
                 xtest::CompressX("xof 0303txt 0032\nMesh { " +
                                  std::string("3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }"));
             z.resize(z.size() - 1);
             return z;
         }()},
    };
    for (const Case& c : cases) {
        if (c.checked) {
            rd::win32::PageString prepared;
            ASSERT_EQ(
                rd::d3dx::PrepareXFileInput(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                            c.bytes.size(), prepared),
                S_OK)
                << c.what;
            EXPECT_EQ(rd::d3dx::CheckXFileStructure(prepared), D3DXERR_INVALIDDATA) << c.what;
        }
        MeshData m;
        EXPECT_EQ(LoadBytes(c.bytes, m), D3DXERR_INVALIDDATA) << c.what;
        EXPECT_TRUE(m.vertices.empty()) << c.what;
    }
    // The same triangle written plainly loads, and so with one material
    // list: the rows fail for their fault.
    MeshData ok;
    EXPECT_EQ(LoadBytes(header + "Mesh { " + triangle + " }", ok), S_OK);
    EXPECT_EQ(LoadBytes(header + "Mesh { " + triangle +
                            " MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; "
                            "0;0;0;; } } }",
                        ok),
              S_OK);
    EXPECT_EQ(ok.materials.size(), 1u);

    // Media that are not regular files, or too large to be a model.
    const rdtest::HostileFiles files("x", (std::uint64_t{1} << 30) + 1);
    struct FileCase {
        std::string path;
        HRESULT expected;
    };
    const FileCase fileCases[] = {
        {files.fifo, D3DXERR_INVALIDDATA},
        {files.zero, D3DXERR_INVALIDDATA},
        {"/dev/urandom", D3DXERR_INVALIDDATA},
        {files.folder, D3DXERR_INVALIDDATA},
        {files.sparse, D3DXERR_INVALIDDATA},
        {files.missing, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
    };
    for (const FileCase& c : fileCases) {
        MeshData m;
        HRESULT hr = S_OK;
        ::testing::internal::CaptureStderr();
        rdtest::CallBounded(files.fifo, [&] { hr = LoadXFile(c.path.c_str(), m); });
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(hr, c.expected) << c.path;
        EXPECT_NE(said.find(c.path + ": "), std::string::npos) << said;
    }
}

// A texture name with a space: the importer reads a quoted string whole, so
// the structure check must too. Assimp's own reading is the reference.
TEST(XLoader, TextureNamesWithSpacesLoad) {
    const std::string file = "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
                             " MeshMaterialList { 1; 1; 0;;\n"
                             "  Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"a b "
                             "{x}, c;d.png\"; } } } }\n";
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFileFromMemory(file.data(), file.size(), 0, "x");
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    aiString assimpName;
    ASSERT_EQ(scene->mMaterials[0]->GetTexture(aiTextureType_DIFFUSE, 0, &assimpName), AI_SUCCESS);
    for (const std::string& bytes : {file, xtest::CompressX(file)}) {
        MeshData m;
        ASSERT_EQ(LoadBytes(bytes, m), S_OK);
        ASSERT_EQ(m.materials.size(), 1u);
        EXPECT_EQ(m.materials[0].textureFile, assimpName.C_Str());
        EXPECT_EQ(m.materials[0].textureFile, "a b {x}, c;d.png");
    }
}

TEST(XLoader, EveryTruncationAndRandomDamageFailsCleanly) {
    const std::string files[] = {ReadAll(Fixture("materials.x")), ReadAll(Fixture("frames.x")),
                                 BinaryTriangle(),
                                 xtest::CompressX(ReadAll(Fixture("materials.x")), 256)};
    std::mt19937 random(12345);
    for (const std::string& whole : files) {
        for (std::size_t length = 0; length < whole.size(); length += 3) {
            MeshData m;
            const HRESULT hr = LoadBytes(whole.substr(0, length), m);
            if (FAILED(hr)) {
                EXPECT_TRUE(m.vertices.empty() && m.materials.empty());
            }
        }
        for (int trial = 0; trial < 200; ++trial) {
            std::string damaged = whole;
            for (int k = 0; k < 4; ++k)
                damaged[random() % damaged.size()] = static_cast<char>(random());
            MeshData m;
            const HRESULT hr = LoadBytes(damaged, m);
            if (SUCCEEDED(hr)) {
                for (std::uint32_t index : m.indices)
                    ASSERT_LT(index, m.VertexCount());
                ASSERT_EQ(m.indices.size(), 3 * m.attributes.size());
                for (DWORD a : m.attributes)
                    ASSERT_LT(a, m.materials.size());
            }
        }
    }
}

} // namespace
