// The device-local clone draws the pixels of the data it was made from:
// OpenGL renderer (headless, llvmpipe), frames read back and compared with
// the same triangles drawn from memory.
#include "../d3d9/test_machine.h"
#include "platform/d3dx/d3dx9.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using rd::d3d9::RendererKind;

constexpr UINT kSize = 32;
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
};

class D3dxMeshPixels : public ::testing::Test {
protected:
    void SetUp() override {
        device = rd::d3d9::test::MakeDevice(RendererKind::OpenGL, kSize, kSize);
        ASSERT_NE(device, nullptr);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    }
    void TearDown() override {
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
    }
    std::vector<DWORD> Frame() { return rd::d3d9::test::ReadBackFrame(device, kSize, kSize); }
    IDirect3DDevice9* device = nullptr;
};

TEST_F(D3dxMeshPixels, TheOptimisedCloneDrawsWhatTheDataDraws) {
    // A 4 × 4 grid of cells, 8 pixels each, vertices shared between cells;
    // each cell's two triangles belong to one of three subsets, unsorted.
    std::vector<ScreenVertex> vertices;
    const D3DCOLOR palette[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF};
    for (int y = 0; y <= 4; ++y)
        for (int x = 0; x <= 4; ++x)
            vertices.push_back({x * 8.0f, y * 8.0f, 0.5f, 1.0f, palette[(x + 2 * y) % 5]});
    std::vector<std::uint16_t> indices;
    std::vector<DWORD> attributes;
    auto at = [](int x, int y) { return static_cast<std::uint16_t>(y * 5 + x); };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            indices.insert(indices.end(), {at(x, y), at(x + 1, y), at(x + 1, y + 1)});
            indices.insert(indices.end(), {at(x, y), at(x + 1, y + 1), at(x, y + 1)});
            const DWORD subset = static_cast<DWORD>(x * 7 + y * 3) % 3;
            attributes.insert(attributes.end(), {subset, subset});
        }
    const DWORD faces = static_cast<DWORD>(attributes.size());

    // The triangles straight from memory.
    std::vector<ScreenVertex> list;
    for (std::uint16_t i : indices)
        list.push_back(vertices[i]);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF202040, 1.0f, 0);
    device->BeginScene();
    device->SetFVF(kFvf);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, faces, list.data(), sizeof(ScreenVertex)),
              D3D_OK);
    device->EndScene();
    const std::vector<DWORD> expected = Frame();

    // The same data in a system-memory mesh, optimised, cloned to the device.
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(faces, static_cast<DWORD>(vertices.size()), D3DXMESH_SYSTEMMEM,
                                kFvf, device, &mesh),
              D3D_OK);
    void* bits = nullptr;
    mesh->LockVertexBuffer(0, &bits);
    std::memcpy(bits, vertices.data(), vertices.size() * sizeof(ScreenVertex));
    mesh->UnlockVertexBuffer();
    mesh->LockIndexBuffer(0, &bits);
    std::memcpy(bits, indices.data(), indices.size() * sizeof(std::uint16_t));
    mesh->UnlockIndexBuffer();
    DWORD* ids = nullptr;
    mesh->LockAttributeBuffer(0, &ids);
    std::memcpy(ids, attributes.data(), attributes.size() * sizeof(DWORD));
    mesh->UnlockAttributeBuffer();
    ASSERT_EQ(
        mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                              nullptr, nullptr, nullptr, nullptr),
        D3D_OK);
    ID3DXMesh* local = nullptr;
    ASSERT_EQ(mesh->CloneMeshFVF(0, mesh->GetFVF(), device, &local), D3D_OK);

    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF202040, 1.0f, 0);
    device->BeginScene();
    for (DWORD subset = 0; subset < 3; ++subset)
        EXPECT_EQ(local->DrawSubset(subset), D3D_OK);
    device->EndScene();
    const std::vector<DWORD> drawn = Frame();
    EXPECT_EQ(drawn, expected);
    // Not an empty picture: the grid covers the whole target.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), 0x00202040u), 0);

    local->Release();
    mesh->Release();
}

} // namespace
