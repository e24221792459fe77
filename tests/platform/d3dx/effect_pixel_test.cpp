// The effect drawing through the OpenGL device: the pixels prove the matrix
// rule, parameters set between two draws of one pass, and a texture sampled
// with the sampler_state of the file.
#include "platform/d3dx/d3dx9.h"

#include "effect_device.h"
#include "effect_test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace rd::fx {
namespace {

using test::FixturePath;
using test::MakeEffectDevice;

// Width and height of the back buffer. A clip coordinate maps to pixel (x + 1) * 32 and row (1 -
// y) * 32, so the positions the tests read depend on this value.
constexpr UINT kSize = 64;
constexpr D3DCOLOR kClear = 0xFF000000;

// The layout has to match the D3DFVF_XYZ | D3DFVF_TEX1 that DrawQuad sets: three position floats,
// then two texture floats, 20 bytes in all.
struct Vertex {
    float x, y, z;
    float u, v;
};

// A quad of half-width h about the origin, in clip space (no projection).
void DrawQuad(IDirect3DDevice9* device, float h) {
    // Strip order, starting clockwise so that Direct3D's default cull mode keeps the quad. v runs
    // from 0 at the top to 1 at the bottom, as texture rows do.
    const Vertex quad[4] = {
        {-h, h, 0.5f, 0.0f, 0.0f},
        {h, h, 0.5f, 1.0f, 0.0f},
        {-h, -h, 0.5f, 0.0f, 1.0f},
        {h, -h, 0.5f, 1.0f, 1.0f},
    };
    device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
}

// A test calls Frame, then SetTechnique, Begin and Pass on the effect, sets values and draws, and
// calls End before ReadBack. Values are set after Pass with no separate commit, so each draw has
// to pick up what was set before it.
class EffectPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        device_ = MakeEffectDevice(d3d9::RendererKind::OpenGL, kSize);
        ASSERT_NE(device_, nullptr);
        ID3DXBuffer* errors = nullptr;
        HRESULT hr = D3DXCreateEffectFromFile(device_, FixturePath("quad.fx").c_str(), nullptr,
                                              nullptr, 0, nullptr, &effect_, &errors);
        ASSERT_EQ(hr, S_OK) << (errors ? static_cast<const char*>(errors->GetBufferPointer())
                                       : "no messages");
        if (errors) {
            errors->Release();
        }
    }
    void TearDown() override {
        if (effect_) {
            effect_->Release();
        }
        if (device_) {
            // The effect is released first, since a reference it held on the device would keep
            // this count above 0. A test that leaves such a reference behind fails here too.
            EXPECT_EQ(device_->Release(), 0u);
        }
    }

    void Frame() {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1.0f, 0);
        device_->BeginScene();
    }

    // The back buffer as 0xAARRGGBB, top row first.
    std::vector<D3DCOLOR> ReadBack() {
        device_->EndScene();
        // A failed copy leaves zeros, which At reads as opaque black, the same as kClear. The
        // coloured pixels that each test expects are what tell a failed copy from a good one.
        std::vector<D3DCOLOR> pixels(kSize * kSize, 0);
        IDirect3DSurface9* back = nullptr;
        IDirect3DSurface9* copy = nullptr;
        EXPECT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        EXPECT_EQ(device_->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_X8R8G8B8,
                                                       D3DPOOL_SYSTEMMEM, &copy, nullptr),
                  D3D_OK);
        if (back && copy && SUCCEEDED(device_->GetRenderTargetData(back, copy))) {
            D3DLOCKED_RECT locked{};
            if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
                // Rows are copied one at a time because Pitch may be larger than the 256 bytes of
                // pixels in a row.
                for (UINT y = 0; y < kSize; ++y) {
                    std::memcpy(&pixels[y * kSize],
                                static_cast<const char*>(locked.pBits) + y * locked.Pitch,
                                kSize * sizeof(D3DCOLOR));
                }
                copy->UnlockRect();
            }
        }
        if (copy) {
            copy->Release();
        }
        if (back) {
            back->Release();
        }
        return pixels;
    }

    // The top byte of X8R8G8B8 has no defined value, so it is set to FF to compare with opaque
    // colours. x and y have to be below kSize.
    static D3DCOLOR At(const std::vector<D3DCOLOR>& pixels, UINT x, UINT y) {
        return pixels[y * kSize + x] | 0xFF000000;
    }

    IDirect3DDevice9* device_ = nullptr;
    ID3DXEffect* effect_ = nullptr;
};

// mul(p, mWVP) with a translation moves the quad as the row-vector
// convention says: right and up by half the view.
TEST_F(EffectPixelTest, MatrixTranslatesAsRowVectorsSay) {
    D3DXMATRIX move;
    D3DXMatrixTranslation(&move, 0.5f, 0.5f, 0.0f);
    Frame();
    ASSERT_EQ(effect_->SetTechnique("TColour"), S_OK);
    ASSERT_EQ(effect_->Begin(nullptr, 0), S_OK);
    ASSERT_EQ(effect_->Pass(0), S_OK);
    effect_->SetMatrix("mWVP", &move);
    DrawQuad(device_, 0.25f);
    effect_->End();
    std::vector<D3DCOLOR> pixels = ReadBack();
    // Clip x 0.25..0.75 is pixels 40..56; clip y 0.25..0.75 is rows 8..24.
    EXPECT_EQ(At(pixels, 48, 16), 0xFFFF0000u);
    // One pixel inside the quad's corner at (40, 8). The three points after it are where the quad
    // would show if it had stayed at the centre, or moved down or left instead.
    EXPECT_EQ(At(pixels, 41, 9), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, 32, 32), kClear);
    EXPECT_EQ(At(pixels, 48, 48), kClear);
    EXPECT_EQ(At(pixels, 16, 16), kClear);
}

TEST_F(EffectPixelTest, ValuesSetBetweenDrawsReachTheNextDraw) {
    D3DXMATRIX left;
    D3DXMATRIX right;
    D3DXMatrixTranslation(&left, -0.5f, 0.0f, 0.0f);
    D3DXMatrixTranslation(&right, 0.5f, 0.0f, 0.0f);
    const D3DXVECTOR4 red(1, 0, 0, 1);
    const D3DXVECTOR4 green(0, 1, 0, 1);
    Frame();
    ASSERT_EQ(effect_->SetTechnique("TColour"), S_OK);
    ASSERT_EQ(effect_->Begin(nullptr, 0), S_OK);
    ASSERT_EQ(effect_->Pass(0), S_OK);
    effect_->SetMatrix("mWVP", &left);
    effect_->SetVector("vCol", &red);
    DrawQuad(device_, 0.25f);
    // Still the same pass, with no new Begin or Pass: the second draw needs the new values, and
    // the first must keep the old ones.
    effect_->SetMatrix("mWVP", &right);
    effect_->SetVector("vCol", &green);
    effect_->SetFloat("fScale", 0.5f);
    DrawQuad(device_, 0.25f);
    effect_->End();
    std::vector<D3DCOLOR> pixels = ReadBack();
    EXPECT_EQ(At(pixels, 16, 32), 0xFFFF0000u);
    D3DCOLOR half = At(pixels, 48, 32);
    EXPECT_EQ(half & 0xFFFF00FFu, 0xFF000000u) << std::hex << half;
    int g = static_cast<int>((half >> 8) & 0xFF);
    // Green 1 scaled by 0.5 is 127.5 of 255, so rounding may go either way.
    EXPECT_NEAR(g, 128, 1) << std::hex << half;
}

// A 2 × 2 texture over the whole view: with the file's POINT filter, a pixel
// just short of the middle still shows its own texel unblended.
TEST_F(EffectPixelTest, SamplesThroughTheFilesSamplerState) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(
        device_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
        D3D_OK);
    const D3DCOLOR texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int row = 0; row < 2; ++row) {
        std::memcpy(static_cast<char*>(locked.pBits) + row * locked.Pitch, &texels[row * 2],
                    2 * sizeof(D3DCOLOR));
    }
    texture->UnlockRect(0);
    ASSERT_EQ(effect_->SetTexture("tTex", texture), S_OK);

    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // The device starts with LINEAR, so POINT can only come from the file's sampler_state, and End
    // has something to restore.
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    Frame();
    ASSERT_EQ(effect_->SetTechnique("TTexture"), S_OK);
    ASSERT_EQ(effect_->Begin(nullptr, 0), S_OK);
    ASSERT_EQ(effect_->Pass(0), S_OK);
    effect_->SetMatrix("mWVP", &identity);
    DrawQuad(device_, 1.0f);
    effect_->End();
    std::vector<D3DCOLOR> pixels = ReadBack();
    // Each texel covers 32 by 32 pixels, with centres near pixels 16 and 48. Linear filtering
    // would mix over 40 per cent of green into pixel 30; point filtering gives pure red.
    EXPECT_EQ(At(pixels, 30, 16), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, 34, 16), 0xFF00FF00u);
    EXPECT_EQ(At(pixels, 30, 48), 0xFF0000FFu);
    EXPECT_EQ(At(pixels, 34, 48), 0xFFFFFFFFu);
    // End put the application's filter back.
    DWORD filter = 0;
    device_->GetSamplerState(0, D3DSAMP_MAGFILTER, &filter);
    EXPECT_EQ(filter, static_cast<DWORD>(D3DTEXF_LINEAR));
    // The effect has to let go of the texture first; a count other than 0 below means that
    // something still holds it.
    EXPECT_EQ(effect_->SetTexture("tTex", nullptr), S_OK);
    EXPECT_EQ(texture->Release(), 0u);
}

} // namespace
} // namespace rd::fx
