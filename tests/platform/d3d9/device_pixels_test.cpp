// Frames drawn by the OpenGL renderer (headless, llvmpipe) read back through
// GetRenderTargetData: Direct3D's pixel conventions must hold exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "platform/host/headless/headless.h"
#include "platform/win32/win32.h"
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
// back buffer (bottom-up rows below the menu band). Both must give the same
// pixels.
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
        device = test::MakeDevice(RendererKind::OpenGL, kSize, kSize, window);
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

    void Quad(float x0, float y0, float x1, float y1, D3DCOLOR colour, float u0 = 0, float v0 = 0,
              float u1 = 1, float v1 = 1) {
        const ScreenVertex quad[4] = {{x0, y0, 0.5f, 1.0f, colour, u0, v0},
                                      {x1, y0, 0.5f, 1.0f, colour, u1, v0},
                                      {x1, y1, 0.5f, 1.0f, colour, u1, v1},
                                      {x0, y1, 0.5f, 1.0f, colour, u0, v1}};
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(ScreenVertex)),
                  D3D_OK);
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

TEST_P(DevicePixels, BlendingAndR32FSampling) {
    // The lookup texture's kind: a one-channel float render target whose
    // values run far outside 0..1.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(3, 1, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT,
                                    &texture, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    texture->LockRect(0, &locked, nullptr, 0);
    const float values[3] = {0.5f, 256.0f, -256.0f};
    std::memcpy(locked.pBits, values, sizeof values);
    texture->UnlockRect(0);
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
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);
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
    char log[256] = "";
    ASSERT_EQ(device->CreateVertexShaderGLSL(vs, &vertexShader, log, sizeof log), D3D_OK) << log;
    ASSERT_EQ(device->CreatePixelShaderGLSL(ps, &pixelShader, log, sizeof log), D3D_OK) << log;
    IDirect3DPixelShader9* broken = nullptr;
    EXPECT_EQ(device->CreatePixelShaderGLSL("void main() { oops }", &broken, log, sizeof log),
              D3DERR_INVALIDCALL);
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

} // namespace
} // namespace rd::d3d9
