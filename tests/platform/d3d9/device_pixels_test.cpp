// Frames drawn by the OpenGL renderer (headless, llvmpipe) read back through
// GetRenderTargetData: Direct3D's pixel conventions must hold exactly.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <iterator>
#include <ostream>
#include <vector>

#include "platform/d3d9/objects.h"
#include "platform/host/headless/headless.h"
#include "platform/win32/win32.h"
#include "refusal_outcome.h"
#include "test_machine.h"

namespace rd::d3d9 {
namespace {

struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Every frame is drawn twice: into an off-screen target of the device's own
// context, and straight into a window's framebuffer whose client area is the
// back buffer (bottom-up rows, below the menu band where the host draws
// one). Both must give the same pixels.
enum class Target { Texture, Window };
void PrintTo(Target target, std::ostream* out) {
    *out << (target == Target::Window ? "the window" : "a texture");
}

class DevicePixels : public ::testing::TestWithParam<Target> {
protected:
    void SetUp() override {
        if (GetParam() == Target::Window) {
            window = test::MakeClientWindow(kSize, kSize);
            ASSERT_NE(window, nullptr);
        }
        // D16, which the window's own buffers hold, in both targets alike.
        device = test::MakeDevice(RendererKind::OpenGL, kSize, kSize, window, D3DFMT_D16);
        ASSERT_NE(device, nullptr);
        device->SetFVF(kScreenFvf);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    }
    void TearDown() override {
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        if (window)
            DestroyWindow(window);
    }

    // The back buffer as 0x00RRGGBB, top row first.
    std::vector<DWORD> Frame() { return test::ReadBackFrame(device, kSize, kSize); }

    // A GLSL vertex and pixel shader pair compiled on the device; a failure
    // to compile is the test's failure, with the compiler's log.
    void CompileGlslPair(const char* vs, const char* ps, IDirect3DVertexShader9** vertexShader,
                         IDirect3DPixelShader9** pixelShader) {
        char log[256] = "";
        ASSERT_EQ(device->CreateVertexShaderGLSL(vs, vertexShader, log, sizeof log), D3D_OK) << log;
        ASSERT_EQ(device->CreatePixelShaderGLSL(ps, pixelShader, log, sizeof log), D3D_OK) << log;
    }

    void Quad(float x0, float y0, float x1, float y1, D3DCOLOR colour, float u0 = 0, float v0 = 0,
              float u1 = 1, float v1 = 1) {
        const ScreenVertex quad[4] = {{x0, y0, 0.5f, 1.0f, colour, u0, v0},
                                      {x1, y0, 0.5f, 1.0f, colour, u1, v0},
                                      {x1, y1, 0.5f, 1.0f, colour, u1, v1},
                                      {x0, y1, 0.5f, 1.0f, colour, u0, v1}};
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(ScreenVertex)),
                  D3D_OK);
    }

    // A texture of width × height texels of the given format and pool with
    // these texels (rows packed), filled as the platform allows: by a lock
    // where the texture locks, otherwise through a system-memory texture and
    // UpdateTexture.
    IDirect3DTexture9* FilledTexture(UINT width, UINT height, D3DFORMAT format, DWORD usage,
                                     D3DPOOL pool, const void* texels, UINT texelBytes) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(width, height, 1, usage, format, pool, &texture, nullptr),
                  D3D_OK);
        if (!texture)
            return nullptr;
        IDirect3DTexture9* staging = nullptr;
        if (pool == D3DPOOL_DEFAULT) {
            EXPECT_EQ(device->CreateTexture(width, height, 1, 0, format, D3DPOOL_SYSTEMMEM,
                                            &staging, nullptr),
                      D3D_OK);
        }
        IDirect3DTexture9* locked = staging ? staging : texture;
        D3DLOCKED_RECT rect{};
        EXPECT_EQ(locked->LockRect(0, &rect, nullptr, 0), D3D_OK);
        if (rect.pBits) {
            for (UINT y = 0; y < height; ++y)
                std::memcpy(static_cast<std::uint8_t*>(rect.pBits) + y * rect.Pitch,
                            static_cast<const std::uint8_t*>(texels) + y * width * texelBytes,
                            width * texelBytes);
            locked->UnlockRect(0);
        }
        if (staging) {
            EXPECT_EQ(device->UpdateTexture(staging, texture), D3D_OK);
            staging->Release();
        }
        return texture;
    }

    static constexpr UINT kSize = 16;
    HWND window = nullptr;
    IDirect3DDevice9* device = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Targets, DevicePixels, ::testing::Values(Target::Texture, Target::Window),
                         [](const ::testing::TestParamInfo<Target>& target) {
                             return target.param == Target::Window ? "Window" : "Texture";
                         });

TEST_P(DevicePixels, ClearReadsBackExactly) {
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00202040, 1.0f, 0);
    device->EndScene();
    for (DWORD p : Frame())
        ASSERT_EQ(p, 0x00202040u);
    // Rectangles clear only themselves.
    const D3DRECT rect = {2, 3, 5, 4};
    device->Clear(1, &rect, D3DCLEAR_TARGET, 0x00ff0000, 1.0f, 0);
    const std::vector<DWORD> frame = Frame();
    for (UINT y = 0; y < kSize; ++y)
        for (UINT x = 0; x < kSize; ++x)
            ASSERT_EQ(frame[y * kSize + x], (x >= 2 && x < 5 && y == 3) ? 0x00ff0000u : 0x00202040u)
                << x << "," << y;
    // The host shows and reads back the same frame, from wherever it was drawn.
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    if (window) {
        EXPECT_TRUE(rd::host::FrameDrawnInWindow(window));
        std::vector<std::uint8_t> rgba;
        int width = 0, height = 0;
        ASSERT_TRUE(rd::host::ReadLastFrame(window, &rgba, &width, &height));
        ASSERT_EQ(width, static_cast<int>(kSize));
        ASSERT_EQ(height, static_cast<int>(kSize));
        for (UINT i = 0; i < kSize * kSize; ++i)
            ASSERT_EQ(
                static_cast<DWORD>(rgba[i * 4] << 16 | rgba[i * 4 + 1] << 8 | rgba[i * 4 + 2]),
                frame[i])
                << i;
    }
}

TEST_P(DevicePixels, ScreenQuadCoversExactlyItsPixels) {
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    Quad(3, 2, 7, 9, 0xffffffff);
    // With the text drawing's -0.5 offset: pixels [10, 13) x [4, 6).
    Quad(9.5f, 3.5f, 12.5f, 5.5f, 0xff00ff00);
    device->EndScene();
    const std::vector<DWORD> frame = Frame();
    for (UINT y = 0; y < kSize; ++y)
        for (UINT x = 0; x < kSize; ++x) {
            DWORD expected = 0;
            if (x >= 3 && x < 7 && y >= 2 && y < 9)
                expected = 0x00ffffff;
            if (x >= 10 && x < 13 && y >= 4 && y < 6)
                expected = 0x0000ff00;
            ASSERT_EQ(frame[y * kSize + x], expected) << x << "," << y;
        }
}

// A static buffer of the default pool keeps no bytes of its own once they are
// uploaded; a lock brings the renderer's back, so a lock of part of it that
// writes only some fields leaves the rest of what it holds as it was. A
// dynamic one keeps its bytes. The quad drawn from it is the judge.
TEST_P(DevicePixels, StaticDefaultPoolBufferLivesOnTheRendererAndLocksBack) {
    IDirect3DVertexBuffer9* quad = nullptr;
    IDirect3DVertexBuffer9* dynamic = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(ScreenVertex), D3DUSAGE_WRITEONLY, kScreenFvf,
                                         D3DPOOL_DEFAULT, &quad, nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(ScreenVertex),
                                         D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, kScreenFvf,
                                         D3DPOOL_DEFAULT, &dynamic, nullptr),
              D3D_OK);
    const ScreenVertex corners[4] = {{3, 2, 0.5f, 1.0f, 0xff00ff00, 0, 0},
                                     {7, 2, 0.5f, 1.0f, 0xff00ff00, 1, 0},
                                     {7, 9, 0.5f, 1.0f, 0xff00ff00, 1, 1},
                                     {3, 9, 0.5f, 1.0f, 0xff00ff00, 0, 1}};
    for (IDirect3DVertexBuffer9* buffer : {quad, dynamic}) {
        void* bytes = nullptr;
        ASSERT_EQ(buffer->Lock(0, 0, &bytes, 0), D3D_OK);
        std::memcpy(bytes, corners, sizeof corners);
        ASSERT_EQ(buffer->Unlock(), D3D_OK);
    }
    EXPECT_FALSE(static_cast<VertexBuffer*>(quad)->HoldsBytes());
    EXPECT_TRUE(static_cast<VertexBuffer*>(dynamic)->HoldsBytes());

    // The right edge moves from x = 7 to x = 12: only the x of vertices 1 and
    // 2 is written; their y, z, rhw and colour come from the renderer.
    void* bytes = nullptr;
    ASSERT_EQ(quad->Lock(sizeof(ScreenVertex), 2 * sizeof(ScreenVertex), &bytes, 0), D3D_OK);
    for (int i = 0; i < 2; ++i) {
        float* x = reinterpret_cast<float*>(static_cast<std::uint8_t*>(bytes) +
                                            i * sizeof(ScreenVertex) + offsetof(ScreenVertex, x));
        EXPECT_EQ(*x, 7.0f);
        *x = 12.0f;
    }
    ASSERT_EQ(quad->Unlock(), D3D_OK);
    EXPECT_FALSE(static_cast<VertexBuffer*>(quad)->HoldsBytes());

    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    ASSERT_EQ(device->SetStreamSource(0, quad, 0, sizeof(ScreenVertex)), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
    device->EndScene();
    device->SetStreamSource(0, nullptr, 0, 0);
    quad->Release();
    dynamic->Release();
    const std::vector<DWORD> frame = Frame();
    for (UINT y = 0; y < kSize; ++y)
        for (UINT x = 0; x < kSize; ++x) {
            const DWORD expected = x >= 3 && x < 12 && y >= 2 && y < 9 ? 0x0000ff00 : 0;
            ASSERT_EQ(frame[y * kSize + x], expected) << x << "," << y;
        }
}

TEST_P(DevicePixels, TextureMapsTexelToPixelModulatedAndAlphaTested) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(
        device->CreateTexture(4, 4, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &texture, nullptr),
        D3D_OK);
    D3DLOCKED_RECT locked{};
    texture->LockRect(0, &locked, nullptr, 0);
    // Texel (x, y) is white with alpha 0 in column 0, else opaque grey levels.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const std::uint16_t texel =
                x == 0 ? 0x0fff
                       : static_cast<std::uint16_t>(0xf000 | ((x * 4 + y) << 8) |
                                                    ((x * 4 + y) << 4) | (x * 4 + y));
            std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 2, &texel,
                        2);
        }
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, 8);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000040, 1.0f, 0);
    // 1:1 at (6, 5) with the -0.5 offset; the diffuse keeps red and green only.
    Quad(5.5f, 4.5f, 9.5f, 8.5f, 0xffffff00);
    device->EndScene();
    const std::vector<DWORD> frame = Frame();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const DWORD level = static_cast<DWORD>((x * 4 + y) * 17);
            const DWORD expected = x == 0 ? 0x00000040u : (level << 16) | (level << 8);
            EXPECT_EQ(frame[(5 + y) * kSize + 6 + x], expected) << x << "," << y;
        }
    texture->Release();
}

// A 4-bit channel v is the value v / 15, point-sampled or filtered, drawn
// first with points and then with a linear filter: the same texture must
// hold exact values both ways. Points: the channels read 17 v of 255, and
// alpha v / 15 against ALPHAREF 136 (= 17 * 8) passes GREATEREQUAL from
// v = 8 on, the equal case included.
// Linear: black and white texels, pixel k of a 16-pixel quad reads
// u = k / 16, the texel coordinate t = 2u - 0.5, clamped; the grey is
// 255 * t between the texel centres, rounded to the nearest level.
TEST_P(DevicePixels, FourBitTexelsAreExactPointSampledAndFiltered) {
    std::uint16_t alphas[16];
    for (int v = 0; v < 16; ++v)
        alphas[v] = static_cast<std::uint16_t>(v << 12 | v << 8 | (15 - v) << 4 | v / 2);
    IDirect3DTexture9* ramp =
        FilledTexture(16, 1, D3DFMT_A4R4G4B4, 0, D3DPOOL_MANAGED, alphas, sizeof alphas[0]);
    const std::uint16_t blackWhite[2] = {0xf000, 0xffff};
    IDirect3DTexture9* pair =
        FilledTexture(2, 1, D3DFMT_A4R4G4B4, 0, D3DPOOL_MANAGED, blackWhite, sizeof blackWhite[0]);
    ASSERT_NE(ramp, nullptr);
    ASSERT_NE(pair, nullptr);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
        device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000040, 1.0f, 0);
        // Row 0: the alpha ramp, point-sampled 1:1, alpha-tested.
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        device->SetRenderState(D3DRS_ALPHAREF, 136);
        device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        device->SetTexture(0, ramp);
        Quad(-0.5f, -0.5f, 15.5f, 0.5f, 0xffffffff);
        // Row 1: the pair, with this round's filter.
        device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
        device->SetTexture(0, pair);
        Quad(0.0f, 1.0f, 16.0f, 2.0f, 0xffffffff);
        device->EndScene();
        const std::vector<DWORD> frame = Frame();
        for (UINT v = 0; v < 16; ++v) {
            const DWORD colour = 17 * v << 16 | 17 * (15 - v) << 8 | 17 * (v / 2);
            EXPECT_EQ(frame[v], v >= 8 ? colour : 0x00000040u) << "texel " << v;
        }
        for (UINT k = 0; k < kSize; ++k) {
            const double t = 2.0 * k / 16.0 - 0.5;
            // Point sampling takes the texel the coordinate lies in; pixel 8
            // lies on the edge between the two, where the rasteriser's last
            // bits decide.
            if (filter == D3DTEXF_POINT && k == 8)
                continue;
            double grey = k < 8 ? 0.0 : 255.0;
            if (filter == D3DTEXF_LINEAR)
                grey = 255.0 * (t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t));
            if (grey - static_cast<int>(grey) == 0.5)
                continue; // a tie rounds either way
            const auto level = static_cast<DWORD>(grey + 0.5);
            EXPECT_EQ(frame[kSize + k], level << 16 | level << 8 | level)
                << "filter " << filter << ", pixel " << k;
        }
    }
    device->SetTexture(0, nullptr);
    ramp->Release();
    pair->Release();
}

TEST_P(DevicePixels, BlendingAndR32FSampling) {
    // The lookup texture's kind: a one-channel float render target whose
    // values run far outside 0..1.
    const float values[3] = {0.5f, 256.0f, -256.0f};
    IDirect3DTexture9* texture = FilledTexture(3, 1, D3DFMT_R32F, D3DUSAGE_RENDERTARGET,
                                               D3DPOOL_DEFAULT, values, sizeof(float));
    ASSERT_NE(texture, nullptr);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    Quad(0, 0, 12, 8, 0xffffffff); // each texel 4 pixels wide
    // Half-transparent blue over the bottom half.
    device->SetTexture(0, nullptr);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Quad(0, 8, 16, 16, 0x800000ff);
    device->EndScene();
    const std::vector<DWORD> frame = Frame();
    // R32F samples as (r, 1, 1), clamped by the stage.
    EXPECT_NEAR(static_cast<int>(frame[2 * kSize + 2] >> 16), 128, 1);
    EXPECT_EQ(frame[2 * kSize + 2] & 0xffff, 0xffffu);
    EXPECT_EQ(frame[2 * kSize + 6], 0x00ffffffu);
    EXPECT_EQ(frame[2 * kSize + 10], 0x0000ffffu);
    const DWORD blended = frame[12 * kSize + 4];
    EXPECT_EQ(blended >> 8, 0u);
    EXPECT_NEAR(static_cast<int>(blended & 0xff), 128, 1);
    texture->Release();
}

// Attributes are read at the exact pixel centre: a 1:1 quad with the text's
// -0.5 offset and linear filtering gives back its texels, strong contrasts
// included (a sample a fraction of a pixel off would mix in the neighbours).
TEST_P(DevicePixels, LinearFilteringOfAOneToOneQuadGivesItsTexels) {
    constexpr UINT kTexels = 8;
    DWORD texels[kTexels * kTexels];
    for (UINT y = 0; y < kTexels; ++y)
        for (UINT x = 0; x < kTexels; ++x) {
            // A checkerboard of 0 and 255 in red, ramps in green and blue.
            const DWORD red = (x + y) % 2 ? 0xff : 0x00;
            const DWORD green = x * 36;
            const DWORD blue = 255 - y * 36;
            texels[y * kTexels + x] = 0xff000000u | red << 16 | green << 8 | blue;
        }
    IDirect3DTexture9* texture =
        FilledTexture(kTexels, kTexels, D3DFMT_A8R8G8B8, 0, D3DPOOL_MANAGED, texels, sizeof(DWORD));
    ASSERT_NE(texture, nullptr);
    device->SetTexture(0, texture);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    Quad(2.5f, 3.5f, 2.5f + kTexels, 3.5f + kTexels, 0xffffffff);
    device->EndScene();
    const std::vector<DWORD> frame = Frame();
    for (UINT y = 0; y < kTexels; ++y)
        for (UINT x = 0; x < kTexels; ++x) {
            const DWORD got = frame[(4 + y) * kSize + 3 + x];
            const DWORD want = texels[y * kTexels + x];
            for (int shift : {16, 8, 0})
                EXPECT_NEAR(static_cast<int>((got >> shift) & 0xff),
                            static_cast<int>((want >> shift) & 0xff), 1)
                    << "texel " << x << "," << y << ", channel at bit " << shift;
        }
    texture->Release();
}

// The level of detail picks the minifying or the magnifying filter and the
// mip level, and nothing more: red texels 0, 255, 0, 255, ... (a second
// level all 128) drawn minified two to one, each pixel a quarter of a texel
// past a texel's centre (point: 0; linear: 64), and magnified one to two
// (pixel 1 a quarter past texel 0's centre, pixel 2 a quarter before texel
// 1's: point 0 and 255, linear 64 and 191).
TEST_P(DevicePixels, TheLevelOfDetailPicksTheFilterAndTheLevel) {
    struct Case {
        DWORD minFilter, magFilter, mipFilter;
        UINT levels;
        DWORD minified, magnified1, magnified2;
    };
    const Case cases[] = {
        {D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_NONE, 1, 0, 64, 191},
        {D3DTEXF_LINEAR, D3DTEXF_POINT, D3DTEXF_NONE, 1, 64, 0, 255},
        {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE, 1, 64, 64, 191},
        {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_POINT, 2, 128, 64, 191},
        {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE, 2, 64, 64, 191},
    };
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    for (const Case& c : cases) {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(8, 1, c.levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                        &texture, nullptr),
                  D3D_OK);
        for (UINT level = 0; level < c.levels; ++level) {
            D3DLOCKED_RECT rect{};
            ASSERT_EQ(texture->LockRect(level, &rect, nullptr, 0), D3D_OK);
            auto* texels = static_cast<DWORD*>(rect.pBits);
            for (UINT x = 0; x < (8u >> level); ++x)
                texels[x] = 0xff000000u | (level == 0 ? (x % 2) * 255u : 128u) << 16;
            texture->UnlockRect(level);
        }
        device->SetTexture(0, texture);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, c.minFilter);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, c.magFilter);
        device->SetSamplerState(0, D3DSAMP_MIPFILTER, c.mipFilter);
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        // Row 0: 8 texels over 4 pixels, 1 texel over 1 row: pixel k at
        // texel coordinate 2k + 0.75.
        Quad(-0.5f, -0.5f, 3.5f, 0.5f, 0xffffffff, -1.0f / 32.0f, 0.0f, 31.0f / 32.0f, 1.0f);
        // Rows 2-3: 8 texels over 16 pixels, 1 texel over 2 rows.
        Quad(-0.5f, 1.5f, 15.5f, 3.5f, 0xffffffff);
        device->EndScene();
        const std::vector<DWORD> frame = Frame();
        const auto red = [&](UINT x, UINT y) {
            return static_cast<int>(frame[y * kSize + x] >> 16);
        };
        const DWORD minFilter = c.minFilter, magFilter = c.magFilter, mipFilter = c.mipFilter;
        const UINT levels = c.levels;
        const testing::Message which = testing::Message()
                                       << "filters " << minFilter << "/" << magFilter << ", mip "
                                       << mipFilter << ", " << levels << " levels";
        for (UINT x = 0; x < 4; ++x)
            EXPECT_NEAR(red(x, 0), static_cast<int>(c.minified), 1) << which << ", minified " << x;
        EXPECT_NEAR(red(1, 2), static_cast<int>(c.magnified1), 1) << which << ", magnified 1";
        EXPECT_NEAR(red(2, 2), static_cast<int>(c.magnified2), 1) << which << ", magnified 2";
        device->SetTexture(0, nullptr);
        texture->Release();
    }
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
}

// Two R32F texels {-256, +256} stretched over four pixels: pixel k samples
// u = k / 4, so pixel 2 (u = 0.5) is their exact average, 0, and dark; a
// sample 1/128 px off would land at +2 and show full red.
TEST_P(DevicePixels, LinearR32FAverageAtTheTexelBoundaryIsExact) {
    const float values[2] = {-256.0f, 256.0f};
    IDirect3DTexture9* texture = FilledTexture(2, 1, D3DFMT_R32F, D3DUSAGE_RENDERTARGET,
                                               D3DPOOL_DEFAULT, values, sizeof(float));
    ASSERT_NE(texture, nullptr);
    device->SetTexture(0, texture);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    Quad(0, 0, 4, 1, 0xffffffff);
    device->EndScene();
    const std::vector<DWORD> frame = Frame();
    // Red is the clamped value; green and blue sample as 1.
    const DWORD expected[5] = {0x0000ffff, 0x0000ffff, 0x0000ffff, 0x00ffffff, 0};
    for (UINT x = 0; x < 5; ++x)
        EXPECT_EQ(frame[x], expected[x]) << "pixel " << x;
    texture->Release();
}

// The alpha test compares the alpha as it comes out of the stages, unrounded,
// with ALPHAREF / 255: texture alpha 15 × diffuse alpha 0x80 is 7.53 / 255.
TEST_P(DevicePixels, AlphaTestComparesTheUnroundedAlpha) {
    const DWORD texel = 0x0fffffff;
    IDirect3DTexture9* texture =
        FilledTexture(1, 1, D3DFMT_A8R8G8B8, 0, D3DPOOL_MANAGED, &texel, sizeof texel);
    ASSERT_NE(texture, nullptr);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    struct Case {
        DWORD ref, func;
        bool kept;
    };
    const Case cases[] = {
        {8, D3DCMP_GREATEREQUAL, false}, {7, D3DCMP_GREATEREQUAL, true},
        {8, D3DCMP_LESS, true},          {8, D3DCMP_GREATER, false},
        {7, D3DCMP_GREATER, true},       {7, D3DCMP_LESSEQUAL, false},
    };
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000040, 1.0f, 0);
    float x = 0;
    for (const Case& c : cases) {
        device->SetRenderState(D3DRS_ALPHAREF, c.ref);
        device->SetRenderState(D3DRS_ALPHAFUNC, c.func);
        Quad(x, 0, x + 2, 2, 0x80ffffff);
        x += 2;
    }
    device->EndScene();
    const std::vector<DWORD> frame = Frame();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(frame[kSize + 2 * i + 1], cases[i].kept ? 0x00ffffffu : 0x00000040u)
            << "ALPHAREF " << cases[i].ref << ", function " << cases[i].func;
    texture->Release();
}

TEST_P(DevicePixels, CullingKeepsClockwiseFacesAndStateBlocksRestore) {
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    // Half-transparent blending, recorded; the device itself keeps blending off.
    device->BeginStateBlock();
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    IDirect3DStateBlock9* blend = nullptr;
    ASSERT_EQ(device->EndStateBlock(&blend), D3D_OK);
    IDirect3DStateBlock9* saved = nullptr;
    device->BeginStateBlock();
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    ASSERT_EQ(device->EndStateBlock(&saved), D3D_OK);

    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    // Clockwise on screen: kept by the default D3DCULL_CCW.
    Quad(0, 0, 4, 4, 0xffffffff);
    Quad(8, 0, 4, 4, 0xffffffff); // mirrored, counter-clockwise: culled
    saved->Capture();
    blend->Apply();
    Quad(0, 8, 4, 12, 0x80ff0000); // blended over black
    saved->Apply();
    Quad(8, 8, 12, 12, 0x80ff0000); // opaque again
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    Quad(12, 0, 16, 4, 0xffffffff); // clockwise: now culled
    device->EndScene();
    const std::vector<DWORD> frame = Frame();
    EXPECT_EQ(frame[1 * kSize + 1], 0x00ffffffu);
    EXPECT_EQ(frame[1 * kSize + 6], 0u);
    EXPECT_NEAR(static_cast<int>(frame[9 * kSize + 1] >> 16), 128, 1);
    EXPECT_EQ(frame[9 * kSize + 9], 0x00ff0000u);
    EXPECT_EQ(frame[1 * kSize + 13], 0u);
    blend->Release();
    saved->Release();
}

TEST_P(DevicePixels, TransformedVerticesDepthTestAndDirectionalLight) {
    // Row-vector matrices: a scale in the projection puts clip-space x and y
    // at half size; clip y up is the screen's top.
    D3DMATRIX projection{};
    projection._11 = 0.5f;
    projection._22 = 0.5f;
    projection._33 = 1.0f;
    projection._44 = 1.0f;
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    struct Lit {
        float x, y, z;
        float nx, ny, nz;
    };
    struct Coloured {
        float x, y, z;
        D3DCOLOR colour;
    };
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    // Unlit: a far blue square over the whole view, a near green one in the
    // upper left, then a red band across the top between the two in depth:
    // hidden behind the green, in front of the blue.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    const Coloured far[4] = {{-2, 2, 0.8f, 0xff0000ff},
                             {2, 2, 0.8f, 0xff0000ff},
                             {-2, -2, 0.8f, 0xff0000ff},
                             {2, -2, 0.8f, 0xff0000ff}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, far, sizeof(Coloured));
    const Coloured nearSquare[4] = {{-2, 2, 0.2f, 0xff00ff00},
                                    {0, 2, 0.2f, 0xff00ff00},
                                    {-2, 0, 0.2f, 0xff00ff00},
                                    {0, 0, 0.2f, 0xff00ff00}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, nearSquare, sizeof(Coloured));
    const Coloured band[4] = {{-2, 2, 0.5f, 0xffff0000},
                              {2, 2, 0.5f, 0xffff0000},
                              {-2, 0, 0.5f, 0xffff0000},
                              {2, 0, 0.5f, 0xffff0000}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, band, sizeof(Coloured));
    // Lit: the lower half, facing a white light that shines along +z, with
    // a half-grey material and a dark ambient.
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, 0x00202020);
    D3DMATERIAL9 material{};
    material.Diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    device->SetMaterial(&material);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    light.Direction = {0.0f, 0.0f, 1.0f};
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    const Lit lit[4] = {{-2, 0, 0.1f, 0, 0, -1},
                        {2, 0, 0.1f, 0, 0, -1},
                        {-2, -2, 0.1f, 0, 0, -1},
                        {2, -2, 0.1f, 0, 0, -1}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, lit, sizeof(Lit));
    device->EndScene();
    const std::vector<DWORD> frame = Frame();
    EXPECT_EQ(frame[2 * kSize + 2], 0x0000ff00u);  // near square, upper left
    EXPECT_EQ(frame[2 * kSize + 12], 0x00ff0000u); // red band over the far square
    // 0.5 diffuse + 0x20 ambient.
    const DWORD litPixel = frame[12 * kSize + 8];
    EXPECT_NEAR(static_cast<int>(litPixel & 0xff), 128 + 32, 2);
    EXPECT_EQ((litPixel >> 16) & 0xff, litPixel & 0xff);
}

TEST(DevicePixelsReset, ResetRemakesTheBackBufferInTheNewSizeAndFormat) {
    IDirect3DDevice9* device = test::MakeDevice(RendererKind::OpenGL, 16, 16);
    ASSERT_NE(device, nullptr);
    D3DPRESENT_PARAMETERS p = test::WindowedParameters(24, 20);
    p.BackBufferFormat = D3DFMT_R5G6B5;
    p.AutoDepthStencilFormat = D3DFMT_D16;
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00ff0000, 1.0f, 0);
    // D16 has no stencil to clear.
    EXPECT_EQ(RD_OUTCOME(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0)),
              test::Refused(Refusal::ClearStencilWithoutStencil));
    device->EndScene();
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* copy = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 24u);
    EXPECT_EQ(desc.Height, 20u);
    ASSERT_EQ(device->CreateOffscreenPlainSurface(24, 20, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, &copy,
                                                  nullptr),
              D3D_OK);
    ASSERT_EQ(device->GetRenderTargetData(back, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    EXPECT_EQ(locked.Pitch, 48);
    std::uint16_t last = 0;
    std::memcpy(&last, static_cast<const std::uint8_t*>(locked.pBits) + 19 * locked.Pitch + 23 * 2,
                2);
    EXPECT_EQ(last, 0xf800u); // pure red in 5:6:5
    copy->UnlockRect();
    copy->Release();
    back->Release();
    EXPECT_EQ(device->Release(), 0u);
}

TEST_P(DevicePixels, GlslPairWithConstants) {
    const char* vs = "#version 410 core\n"
                     "layout(location = 0) in vec4 inPos;\n"
                     "layout(std140) uniform VSConstants { vec4 vc[256]; };\n"
                     "void main() { gl_Position = vec4(inPos.xy * vc[0].xy, 0.5, 1.0); }\n";
    const char* ps = "#version 410 core\n"
                     "layout(std140) uniform PSConstants { vec4 pc[224]; };\n"
                     "out vec4 colour;\n"
                     "void main() { colour = pc[3]; }\n";
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    CompileGlslPair(vs, ps, &vertexShader, &pixelShader);
    if (HasFatalFailure())
        return;
    char log[256] = "";
    IDirect3DPixelShader9* broken = nullptr;
    EXPECT_EQ(
        RD_OUTCOME(device->CreatePixelShaderGLSL("void main() { oops }", &broken, log, sizeof log)),
        test::Refused(Refusal::ShaderNotCompiled));
    EXPECT_EQ(broken, nullptr);
    EXPECT_NE(std::strlen(log), 0u);
    device->SetVertexShader(vertexShader);
    device->SetPixelShader(pixelShader);
    device->SetFVF(D3DFVF_XYZ);
    const float scale[4] = {1.0f, 1.0f, 0, 0};
    const float colour[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    device->SetVertexShaderConstantF(0, scale, 1);
    device->SetPixelShaderConstantF(3, colour, 1);
    // The left half of clip space, upper half: x in [-1, 0), y in (0, 1].
    const float tri[] = {-1, 1, 0, 0, 1, 0, -1, 0, 0, 0, 0, 0};
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, tri, 12), D3D_OK);
    device->EndScene();
    const std::vector<DWORD> frame = Frame();
    // Clip-space y up is the top of the screen.
    EXPECT_EQ(frame[1 * kSize + 1], 0x00ff00ffu);
    EXPECT_EQ(frame[7 * kSize + 7], 0x00ff00ffu);
    EXPECT_EQ(frame[9 * kSize + 1], 0u);
    EXPECT_EQ(frame[1 * kSize + 9], 0u);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    vertexShader->Release();
    pixelShader->Release();
}

// The renderer sends a state to OpenGL only when it differs from what
// OpenGL holds, and between frames the host draws in the same context: a
// state turned off must be off in OpenGL at the next draw, whether it was
// turned off after a Present, after a Clear (which sets masks of its own) or
// within the frame.
TEST_P(DevicePixels, StatesTurnedOffHoldAcrossPresentsAndClears) {
    auto expectEvery = [&](DWORD colour, const char* step) {
        const std::vector<DWORD> frame = Frame();
        for (UINT i = 0; i < kSize * kSize; ++i)
            ASSERT_EQ(frame[i], colour) << step << ", pixel " << i;
    };
    auto present = [&] {
        device->EndScene();
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        device->BeginScene();
    };
    device->BeginScene();
    // Depth 0.5 written with the test on; a second quad at 0.5 fails LESS.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    Quad(0, 0, kSize, kSize, 0xffff0000);
    Quad(0, 0, kSize, kSize, 0xff00ff00);
    expectEvery(0x00ff0000u, "depth test on");
    present();
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    Quad(0, 0, kSize, kSize, 0xff00ff00);
    expectEvery(0x0000ff00u, "depth test off after a Present");
    // Writes masked off; a clear writes all channels, the next quad none.
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    Quad(0, 0, kSize, kSize, 0xff0000ff);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00ffffff, 1.0f, 0);
    Quad(0, 0, kSize, kSize, 0xff0000ff);
    expectEvery(0x00ffffffu, "colour writes off after a Clear");
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xf);
    // Blending on, a Present, blending off: the half-transparent red replaces.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Quad(0, 0, kSize, kSize, 0x80ff0000);
    present();
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    Quad(0, 0, kSize, kSize, 0x80ff0000);
    expectEvery(0x00ff0000u, "blending off after a Present");
    device->EndScene();
}

// Every texture stage's result is clamped to [0, 1] before the next step
// reads it: the next stage, the specular sum and the alpha test. Colours of
// 0x99 (0.6) and 0x33 (0.2) add and subtract past the ends.
TEST_P(DevicePixels, StageResultsAreClampedBeforeTheNextStepReadsThem) {
    struct Vertex {
        float x, y, z, rhw;
        D3DCOLOR diffuse, specular;
    };
    auto pixel = [&](UINT i, D3DCOLOR diffuse, D3DCOLOR specular) {
        const float x = static_cast<float>(i), y = 0;
        const Vertex quad[4] = {{x, y, 0.5f, 1, diffuse, specular},
                                {x + 1, y, 0.5f, 1, diffuse, specular},
                                {x + 1, y + 1, 0.5f, 1, diffuse, specular},
                                {x, y + 1, 0.5f, 1, diffuse, specular}};
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]), D3D_OK);
    };
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0x99999999);
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    // Pixel 0: 0.6 + 0.6 = 1 (not 1.2), then 1 - 0.6 = 0.4 (0x66).
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SUBTRACT);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    pixel(0, 0xff999999, 0);
    // Pixel 1: 0.2 - 0.6 = 0 (not -0.4), plus a specular 0.4 gives 0.4.
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SUBTRACT);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    pixel(1, 0xff333333, 0xff666666);
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    // Pixel 2: an alpha of 0.6 + 0.6 is 1 and equals ALPHAREF 255; pixel 3:
    // the colour 0.6 + 0.6 is written as white.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_ADD);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_EQUAL);
    device->SetRenderState(D3DRS_ALPHAREF, 255);
    pixel(2, 0x99333333, 0);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    pixel(3, 0x99999999, 0);
    device->EndScene();
    const std::vector<DWORD> frame = Frame();
    EXPECT_EQ(frame[0], 0x00666666u);
    EXPECT_EQ(frame[1], 0x00666666u);
    EXPECT_EQ(frame[2], 0x00cccccc);
    EXPECT_EQ(frame[3], 0x00ffffffu);
}

// The renderer also keeps what it last gave OpenGL's sampler objects,
// uniforms and clear values, and sends only what differs. Each value here changes
// between draws of one frame (or comes back after a Present, when the host
// has drawn in the context) and each draw's pixel must show its own value.
TEST_P(DevicePixels, ValuesKeptByTheRendererFollowEveryChange) {
    device->BeginScene();
    // The clear colour, cleared again after a Present (the host's repaint
    // sets a clear colour of its own).
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00203040, 1.0f, 0);
    device->EndScene();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00203040, 1.0f, 0);
    std::vector<DWORD> expected(kSize * kSize, 0x00203040u);
    auto pixelQuad = [&](UINT i, D3DCOLOR colour, float u = 0.5f, float v = 0.5f) {
        const float x = static_cast<float>(i % kSize), y = static_cast<float>(i / kSize);
        Quad(x, y, x + 1, y + 1, colour, u, v, u, v);
    };

    // The texture factor through one program, changed draw by draw (in one
    // channel, in all, and back).
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    const D3DCOLOR factors[] = {0xff102030, 0xff1020c0, 0xff102030, 0xffa0b0c0};
    UINT at = 0;
    for (const D3DCOLOR factor : factors) {
        device->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
        pixelQuad(at, 0xffffffff);
        expected[at++] = factor & 0xffffff;
    }
    // Sampler states: a coordinate outside the texture reads the border
    // colour, on two units added together: unit 0 keeps one, unit 1 goes
    // through more sets of parameters than the renderer keeps sampler
    // objects for (64), then the first ones again.
    const DWORD texel = 0xff000000;
    IDirect3DTexture9* texture =
        FilledTexture(1, 1, D3DFMT_A8R8G8B8, 0, D3DPOOL_MANAGED, &texel, sizeof texel);
    ASSERT_NE(texture, nullptr);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTexture(1, texture);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TEXTURE);
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    for (DWORD unit = 0; unit < 2; ++unit) {
        device->SetSamplerState(unit, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
        device->SetSamplerState(unit, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
        device->SetSamplerState(unit, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device->SetSamplerState(unit, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    }
    const D3DCOLOR border0 = 0xff400010;
    auto border1 = [](UINT i) { return static_cast<D3DCOLOR>(0xff000000u | (i * 2 + 1) << 8 | i); };
    for (UINT i = 0; i < 80; ++i) {
        const UINT set = i < 70 ? i : i - 70;
        device->SetSamplerState(0, D3DSAMP_BORDERCOLOR, border0);
        device->SetSamplerState(1, D3DSAMP_BORDERCOLOR, border1(set));
        pixelQuad(at, 0xffffffff, 2.5f, 2.5f);
        expected[at++] = (border0 + border1(set)) & 0xffffff;
    }
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTexture(1, nullptr);
    // Inside the texture: its own texel.
    pixelQuad(at, 0xffffffff);
    expected[at++] = 0;
    device->SetTexture(0, nullptr);
    texture->Release();
    device->EndScene();
    const std::vector<DWORD> frame = Frame();
    for (UINT i = 0; i < kSize * kSize; ++i)
        ASSERT_EQ(frame[i], expected[i]) << "pixel " << i;
}

// Shader constants: each draw sends the registers that changed since the
// buffer was last filled, whichever they are. And a vertex without a colour
// gives a shader that reads one white, also after draws whose vertices had
// colours.
TEST_P(DevicePixels, ShaderInputsChangedBetweenDrawsReachEachDraw) {
    const char* vs = "#version 410 core\n"
                     "layout(location = 0) in vec4 inPos;\n"
                     "layout(std140) uniform VSConstants { vec4 vc[256]; };\n"
                     "void main() { gl_Position = vec4(inPos.xy + vc[255].xy, 0.5, 1.0); }\n";
    const char* ps = "#version 410 core\n"
                     "layout(std140) uniform PSConstants { vec4 pc[224]; };\n"
                     "out vec4 colour;\n"
                     "void main() { colour = pc[0] + pc[7] + pc[223]; }\n";
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    CompileGlslPair(vs, ps, &vertexShader, &pixelShader);
    if (HasFatalFailure())
        return;
    device->SetVertexShader(vertexShader);
    device->SetPixelShader(pixelShader);
    device->SetFVF(D3DFVF_XYZ);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    // A quad over one 4 × 4 block of pixels (a quarter of clip space per
    // side), moved by vc[255]; its colour is pc[0] + pc[7] + pc[223].
    const float quad[] = {-1, 1, 0, -0.5f, 1, 0, -1, 0.5f, 0, -0.5f, 0.5f, 0};
    struct Step {
        int block;   // 0..15, row by row
        int regs[2]; // the pixel registers changed before the draw (-1: none)
        float value[4];
    };
    const Step steps[] = {{0, {0, -1}, {0.2f, 0, 0, 1}},     {1, {7, -1}, {0, 0.4f, 0, 0}},
                          {2, {223, -1}, {0, 0, 0.6f, 0}},   {3, {0, -1}, {0, 0, 0, 1}},
                          {4, {223, -1}, {0, 0, 0, 0}},      {5, {7, -1}, {1, 0, 0, 0}},
                          {6, {0, 7}, {0.2f, 0.2f, 0, 0}},   {7, {7, 223}, {0, 0, 0.4f, 0}},
                          {12, {0, 223}, {0, 0.2f, 0.2f, 0}}};
    float pc[224][4] = {};
    std::vector<DWORD> expected(kSize * kSize, 0);
    auto unorm = [](float v) { return static_cast<DWORD>(v * 255.0f + 0.5f); };
    for (const Step& step : steps) {
        const float offset[4] = {0.5f * static_cast<float>(step.block % 4),
                                 -0.5f * static_cast<float>(step.block / 4), 0, 0};
        device->SetVertexShaderConstantF(255, offset, 1);
        for (const int reg : step.regs)
            if (reg >= 0) {
                device->SetPixelShaderConstantF(static_cast<UINT>(reg), step.value, 1);
                std::memcpy(pc[reg], step.value, sizeof step.value);
            }
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, 12), D3D_OK);
        float sum[3];
        for (int c = 0; c < 3; ++c)
            sum[c] = pc[0][c] + pc[7][c] + pc[223][c];
        const DWORD colour = unorm(sum[0]) << 16 | unorm(sum[1]) << 8 | unorm(sum[2]);
        const UINT x0 = static_cast<UINT>(step.block % 4) * 4,
                   y0 = static_cast<UINT>(step.block / 4) * 4;
        for (UINT y = y0; y < y0 + 4; ++y)
            for (UINT x = x0; x < x0 + 4; ++x)
                expected[y * kSize + x] = colour;
    }

    const char* colourVs = "#version 410 core\n"
                           "layout(location = 0) in vec4 inPos;\n"
                           "layout(location = 5) in vec4 inDiffuse;\n"
                           "layout(std140) uniform VSConstants { vec4 vc[256]; };\n"
                           "out vec4 diffuse;\n"
                           "void main() { gl_Position = vec4(inPos.xy + vc[255].xy, 0.5, 1.0);"
                           " diffuse = inDiffuse; }\n";
    const char* colourPs = "#version 410 core\n"
                           "in vec4 diffuse;\n"
                           "out vec4 colour;\n"
                           "void main() { colour = diffuse; }\n";
    IDirect3DVertexShader9* colourVertexShader = nullptr;
    IDirect3DPixelShader9* colourPixelShader = nullptr;
    CompileGlslPair(colourVs, colourPs, &colourVertexShader, &colourPixelShader);
    if (HasFatalFailure())
        return;
    device->SetVertexShader(colourVertexShader);
    device->SetPixelShader(colourPixelShader);
    struct ColouredVertex {
        float x, y, z;
        D3DCOLOR colour;
    };
    for (int block = 8; block < 12; ++block) {
        const float offset[4] = {0.5f * static_cast<float>(block % 4),
                                 -0.5f * static_cast<float>(block / 4), 0, 0};
        device->SetVertexShaderConstantF(255, offset, 1);
        DWORD colour = 0x00ffffff;
        if (block % 2 == 0) {
            const ColouredVertex coloured[] = {{-1, 1, 0, 0xff804000},
                                               {-0.5f, 1, 0, 0xff804000},
                                               {-1, 0.5f, 0, 0xff804000},
                                               {-0.5f, 0.5f, 0, 0xff804000}};
            device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
            EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, coloured, sizeof coloured[0]),
                      D3D_OK);
            colour = 0x00804000;
        } else {
            device->SetFVF(D3DFVF_XYZ);
            EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, 12), D3D_OK);
        }
        const UINT x0 = static_cast<UINT>(block % 4) * 4, y0 = static_cast<UINT>(block / 4) * 4;
        for (UINT y = y0; y < y0 + 4; ++y)
            for (UINT x = x0; x < x0 + 4; ++x)
                expected[y * kSize + x] = colour;
    }
    device->EndScene();
    const std::vector<DWORD> frame = Frame();
    for (UINT i = 0; i < kSize * kSize; ++i)
        ASSERT_EQ(frame[i], expected[i]) << "pixel " << i;
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    vertexShader->Release();
    pixelShader->Release();
    colourVertexShader->Release();
    colourPixelShader->Release();
}

} // namespace
} // namespace rd::d3d9
