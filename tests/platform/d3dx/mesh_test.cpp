// ID3DXMesh and D3DXLoadMeshFromXA on a device (null renderer): what the
// loader returns, optimisation in place, the device-local clone and its
// draws, and the device's reference count after each.
#include "../../support/temp_folder.h"
#include "../d3d9/refusal_outcome.h"
#include "../d3d9/test_machine.h"
#include "platform/d3d9/d3d9_testing.h"
#include "platform/d3dx/d3dx9.h"
#include "x_file_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using rd::d3d9::NullCallKind;
using rd::d3d9::NullRecordOf;

// Loads X files or creates empty meshes on a device backed by the null renderer, then checks what
// comes back: counts, formats, adjacency, attribute ranges, recorded draw calls and reference
// counts. The main path is load, optimise in place with the adjacency the load returned, clone,
// then draw the clone. Optimising needs that adjacency, and the draws are checked against the
// attribute table read after it, so the order of these steps matters. The other tests cover the
// limit of 16-bit indices and what failed calls leave in their output arguments. Each test must
// release what it obtained before the fixture takes the device down.
std::string Fixture(const char* name) {
    return std::string(RD_TEST_FIXTURES) + "/" + name;
}

// D3DXMESHOPT_DONOTSPLIT is left out, so a vertex used by several subsets is copied into each of
// them. The vertex count of 10 expected after optimising materials.x depends on this.
constexpr DWORD kAll = D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE;

// The mesh and its buffers must let the device go by the end of each test.
class D3dxMesh : public rd::d3d9::test::NullDeviceTest {
protected:
    // The caller owns the mesh and the buffers it asked for. A failed load is only recorded here
    // and does not stop the test, so a caller must check the returned pointer before using it.
    ID3DXMesh* Load(const char* name, ID3DXBuffer** adjacency = nullptr,
                    ID3DXBuffer** materials = nullptr, DWORD* count = nullptr) {
        ID3DXMesh* mesh = nullptr;
        EXPECT_EQ(D3DXLoadMeshFromXA(Fixture(name).c_str(), D3DXMESH_SYSTEMMEM, device, adjacency,
                                     materials, nullptr, count, &mesh),
                  D3D_OK);
        return mesh;
    }
};

TEST_F(D3dxMesh, LoadGivesTheMeshItsMaterialsAndAdjacency) {
    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materials = nullptr;
    ID3DXBuffer* instances = nullptr;
    DWORD count = 0;
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXLoadMeshFromXA(Fixture("materials.x").c_str(), D3DXMESH_SYSTEMMEM, device,
                                 &adjacency, &materials, &instances, &count, &mesh),
              D3D_OK);
    EXPECT_EQ(mesh->GetFVF(), D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    // Position takes 12 bytes, normal 12 and one pair of texture coordinates 8: 32 in all.
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), 32u);
    EXPECT_EQ(mesh->GetNumFaces(), 4u);
    EXPECT_EQ(mesh->GetNumVertices(), 5u);
    EXPECT_EQ(mesh->GetOptions(), D3DXMESH_SYSTEMMEM);
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(mesh->GetVertexBuffer(&vb), D3D_OK);
    D3DVERTEXBUFFER_DESC vbDesc{};
    vb->GetDesc(&vbDesc);
    EXPECT_EQ(vbDesc.Pool, D3DPOOL_SYSTEMMEM);
    // GetVertexBuffer added a reference. Keeping it would keep the buffer alive after the mesh is
    // gone, and the device with it.
    vb->Release();

    ASSERT_EQ(count, 3u);
    const auto* m = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
    EXPECT_STREQ(m[0].pTextureFilename, "red.bmp");
    EXPECT_STREQ(m[1].pTextureFilename, "missing.png");
    EXPECT_STREQ(m[2].pTextureFilename, "blue.png");
    EXPECT_EQ(m[0].MatD3D.Diffuse.a, 0.5f);
    EXPECT_EQ(m[0].MatD3D.Power, 12.5f);
    EXPECT_EQ(m[2].MatD3D.Diffuse.b, 1.0f);
    const auto* inst = static_cast<const D3DXEFFECTINSTANCE*>(instances->GetBufferPointer());
    // A material that names no effect still has an entry in the instance buffer, with a null file
    // name.
    EXPECT_EQ(inst[1].pEffectFilename, nullptr);

    // Faces (0 1 2) (0 2 3) (1 4 2) (3 2 4): each neighbour across its edges.
    ASSERT_EQ(adjacency->GetBufferSize(), 4u * 3 * sizeof(DWORD));
    // Three entries per face, one for each edge in corner order. Face 0 is (0 1 2): edge 0-1 is
    // open, edge 1-2 is shared with face 2 and edge 2-0 with face 1, which gives none, 2, 1.
    const auto* adj = static_cast<const DWORD*>(adjacency->GetBufferPointer());
    const DWORD none = 0xFFFFFFFFu;
    EXPECT_EQ(std::vector<DWORD>(adj, adj + 12),
              (std::vector<DWORD>{none, 2, 1, 0, 3, none, none, 3, 0, 1, 2, none}));

    // The loaded faces are grouped by material already: a table is there.
    DWORD ranges = 0;
    // With a null table the call only reports how many ranges there are.
    mesh->GetAttributeTable(nullptr, &ranges);
    EXPECT_EQ(ranges, 3u);

    IDirect3DDevice9* owner = nullptr;
    ASSERT_EQ(mesh->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, device);
    // GetDevice hands out a reference of its own, which has to go back even though the pointer
    // equals the test's device.
    owner->Release();
    for (ID3DXBuffer* b : {adjacency, materials, instances})
        b->Release();
    // A result of 0 shows that the test held the last reference to the mesh.
    EXPECT_EQ(mesh->Release(), 0u);
}

TEST_F(D3dxMesh, OptimizeSortsSplitsAndTheCloneDrawsEachSubsetInOneCall) {
    ID3DXBuffer* adjacency = nullptr;
    ID3DXMesh* mesh = Load("materials.x", &adjacency);
    ASSERT_NE(mesh, nullptr);
    // One entry per corner of the 4 faces. Optimising keeps the face count, so the new adjacency
    // needs the same room as the old.
    std::vector<DWORD> adjacencyOut(4 * 3);
    DWORD faceRemap[4];
    ID3DXBuffer* vertexRemap = nullptr;
    ASSERT_EQ(mesh->OptimizeInplace(kAll, static_cast<DWORD*>(adjacency->GetBufferPointer()),
                                    adjacencyOut.data(), faceRemap, &vertexRemap),
              D3D_OK);
    adjacency->Release();
    // Vertex 2 serves three subsets, vertices 1, 3 and 4 two each: each
    // subset gets its own run of 4, 3 and 3 vertices.
    EXPECT_EQ(mesh->GetNumFaces(), 4u);
    // Vertex 0 serves one subset, so the copies add up to 3 + 3 × 2 + 1 = 10, the same as 4 + 3 +
    // 3.
    EXPECT_EQ(mesh->GetNumVertices(), 10u);
    // The remap has one entry per vertex after the split, not per vertex of the file.
    EXPECT_EQ(vertexRemap->GetBufferSize(), 10u * sizeof(DWORD));
    vertexRemap->Release();
    D3DXATTRIBUTERANGE table[3];
    DWORD size = 0;
    // First call for the count, second for the ranges. The assertion between them keeps the second
    // from writing past the three entries of the table.
    mesh->GetAttributeTable(nullptr, &size);
    ASSERT_EQ(size, 3u);
    mesh->GetAttributeTable(table, &size);
    // The first subset has 2 faces and 4 vertices, so the second starts at face 2. The third
    // starts after 4 + 3 = 7 vertices.
    EXPECT_EQ(table[0].FaceCount, 2u);
    EXPECT_EQ(table[1].FaceStart, 2u);
    EXPECT_EQ(table[2].VertexStart, 7u);
    EXPECT_EQ(table[2].VertexCount, 3u);

    ID3DXMesh* local = nullptr;
    // Options come from the argument, not from the source mesh. With 0, neither system memory nor
    // 32-bit indices are asked for, so the clone gets the default pool and 16-bit indices.
    ASSERT_EQ(mesh->CloneMeshFVF(0, mesh->GetFVF(), device, &local), D3D_OK);
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(local->GetIndexBuffer(&ib), D3D_OK);
    D3DINDEXBUFFER_DESC ibDesc{};
    ib->GetDesc(&ibDesc);
    EXPECT_EQ(ibDesc.Format, D3DFMT_INDEX16);
    EXPECT_EQ(ibDesc.Pool, D3DPOOL_DEFAULT);
    ib->Release();

    rd::d3d9::NullRecord* record = NullRecordOf(device);
    ASSERT_NE(record, nullptr);
    // Drops what was recorded before this point, so the count below covers only the four
    // DrawSubset calls.
    record->calls.clear();
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    for (DWORD i = 0; i < 4; ++i) // subset 3 has no faces and draws nothing
        EXPECT_EQ(local->DrawSubset(i), D3D_OK);
    device->EndScene();
    ASSERT_EQ(record->calls.size(), 3u);
    for (DWORD i = 0; i < 3; ++i) {
        const rd::d3d9::NullCall& draw = record->calls[i];
        EXPECT_EQ(draw.kind, NullCallKind::Draw);
        EXPECT_TRUE(draw.indexed);
        EXPECT_EQ(draw.primitiveType, D3DPT_TRIANGLELIST);
        // The table counts faces and the draw counts indices: the second subset starts at face 2,
        // so at index 6.
        EXPECT_EQ(draw.startIndex, table[i].FaceStart * 3);
        EXPECT_EQ(draw.primitiveCount, table[i].FaceCount);
        EXPECT_EQ(draw.minVertexIndex, table[i].VertexStart);
        EXPECT_EQ(draw.numVertices, table[i].VertexCount);
        EXPECT_EQ(draw.fvf, mesh->GetFVF());
        EXPECT_EQ(draw.stride, 32u);
    }
    // The clone holds the same data: positions of the first subset's faces.
    void* a = nullptr;
    void* b = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &a), D3D_OK);
    IDirect3DVertexBuffer9* localVb = nullptr;
    local->GetVertexBuffer(&localVb);
    // Offset 0 and size 0 lock the whole buffer. If the lock fails, b stays null and the
    // comparison is skipped.
    EXPECT_EQ(localVb->Lock(0, 0, &b, D3DLOCK_READONLY), D3D_OK);
    if (b) {
        EXPECT_EQ(std::memcmp(a, b, 10 * 32), 0);
    }
    localVb->Unlock();
    localVb->Release();
    mesh->UnlockVertexBuffer();
    EXPECT_EQ(local->Release(), 0u);
    EXPECT_EQ(mesh->Release(), 0u);
}

TEST_F(D3dxMesh, ALargeSphereKeepsItsSharedVerticesWithinSixteenBitIndices) {
    // 36,100 faces over 18,336 file vertices: one vertex per corner, as the
    // importer gives them, would be 108,300.
    const TempFolder sphereFolder("d3dx_sphere");
    // 95 × 190 quads of two triangles make the 36,100 faces, and 96 × 191 grid points make the
    // 18,336 vertices. Those fit 16-bit indices, while one vertex per corner would not.
    const std::string path = xtest::WriteSphere(sphereFolder.Path() + "/d3dx_sphere.x", 95, 190, 1);
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* adjacency = nullptr;
    ASSERT_EQ(D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_SYSTEMMEM, device, &adjacency, nullptr,
                                 nullptr, nullptr, &mesh),
              D3D_OK);
    EXPECT_EQ(mesh->GetNumFaces(), 36100u);
    EXPECT_EQ(mesh->GetNumVertices(), 96u * 191u);
    ASSERT_EQ(mesh->OptimizeInplace(kAll, static_cast<DWORD*>(adjacency->GetBufferPointer()),
                                    nullptr, nullptr, nullptr),
              D3D_OK);
    adjacency->Release();
    // The count must not grow here: copies made while sorting or reordering could push the mesh
    // past the limit that the clone below has to meet.
    EXPECT_EQ(mesh->GetNumVertices(), 96u * 191u);
    ID3DXMesh* local = nullptr;
    EXPECT_EQ(mesh->CloneMeshFVF(0, mesh->GetFVF(), device, &local), D3D_OK);
    if (local)
        local->Release();
    mesh->Release();
    std::remove(path.c_str());
}

TEST_F(D3dxMesh, SixteenBitIndicesRefuseMeshesTooLargeForThem) {
    ID3DXMesh* big = nullptr;
    // 16 bits can number at most 65,536 vertices, so 70,000 are refused although the mesh has only
    // 2 faces.
    EXPECT_EQ(RD_OUTCOME(D3DXCreateMeshFVF(2, 70000, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, device, &big)),
              rd::d3d9::test::Refused(rd::d3d9::Refusal::MeshPast16BitIndices));
    EXPECT_EQ(big, nullptr);
    ASSERT_EQ(
        D3DXCreateMeshFVF(2, 70000, D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT, D3DFVF_XYZ, device, &big),
        D3D_OK);
    // A non-null start value, so that finding null afterwards proves the failing call cleared the
    // output.
    ID3DXMesh* clone = reinterpret_cast<ID3DXMesh*>(0x1);
    // The source has 32-bit indices, but the clone does not ask for them and is held to the 16-bit
    // limit itself.
    EXPECT_EQ(RD_OUTCOME(big->CloneMeshFVF(0, D3DFVF_XYZ, device, &clone)),
              rd::d3d9::test::Refused(rd::d3d9::Refusal::MeshPast16BitIndices));
    EXPECT_EQ(clone, nullptr);
    ASSERT_EQ(big->CloneMeshFVF(D3DXMESH_32BIT, D3DFVF_XYZ | D3DFVF_NORMAL, device, &clone),
              D3D_OK);
    EXPECT_EQ(clone->GetNumVertices(), 70000u);
    // The added normal takes 12 bytes on top of the 12 for the position.
    EXPECT_EQ(clone->GetNumBytesPerVertex(), 24u);
    clone->Release();
    big->Release();
}

TEST_F(D3dxMesh, MissingAndBrokenFilesFailAndHoldNothing) {
    // The outputs start with values no failure should leave behind, so the checks below show that
    // each one was reset.
    ID3DXBuffer* adjacency = reinterpret_cast<ID3DXBuffer*>(0x1);
    ID3DXBuffer* materials = reinterpret_cast<ID3DXBuffer*>(0x1);
    ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(0x1);
    DWORD count = 7;
    EXPECT_EQ(D3DXLoadMeshFromXA(Fixture("no-such-model.x").c_str(), D3DXMESH_SYSTEMMEM, device,
                                 &adjacency, &materials, nullptr, &count, &mesh),
              static_cast<HRESULT>(0x80070002u));
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(adjacency, nullptr);
    EXPECT_EQ(materials, nullptr);
    EXPECT_EQ(count, 0u);

    std::ifstream in(Fixture("materials.x"), std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const TempFolder brokenFolder("d3dx_broken");
    const std::string path = brokenFolder.Path() + "/d3dx_broken.x";
    // The cuts fall just past the 16-byte X file header, a third of the way in, and 40 bytes
    // before the end. The last one needs a fixture longer than 40 bytes, because the subtraction
    // is unsigned.
    for (std::size_t cut : {std::size_t{20}, whole.size() / 3, whole.size() - 40}) {
        // The temporary stream closes at the end of the statement, so the bytes are on file before
        // the load. Opening it again truncates the previous cut.
        std::ofstream(path, std::ios::binary) << whole.substr(0, cut);
        EXPECT_TRUE(FAILED(D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_SYSTEMMEM, device, &adjacency,
                                              &materials, nullptr, &count, &mesh)))
            << cut;
        EXPECT_EQ(mesh, nullptr);
    }
    std::remove(path.c_str());
}

} // namespace
