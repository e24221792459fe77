// The device's life: reference counts, Reset and lost devices, state blocks
// and what the null renderer records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/d3d9/d3d9_testing.h"
#include "platform/d3d9/device_caps.h"
#include "refusal_outcome.h"
#include "test_machine.h"

namespace rd::d3d9 {
namespace {

using test::MakeDevice;
using test::NotRefused;
using test::Refused;
using test::WindowedParameters;

// Follows the counts when the device is released before a texture made on it: the texture keeps
// the device alive, while the texture's binding to stage 0 adds nothing to the counts the caller
// sees.
TEST(DeviceLifecycle, ForgottenObjectsKeepTheDeviceCounted) {
    IDirect3DDevice9* device = MakeDevice(RendererKind::Null);
    ASSERT_NE(device, nullptr);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(
        device->CreateTexture(16, 16, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &texture, nullptr),
        D3D_OK);
    IDirect3DSurface9* level = nullptr;
    // Raises the shared count from 1 to 2, so releasing the level below gives 1, the reference
    // from CreateTexture.
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    // A level's references are its texture's.
    EXPECT_EQ(level->Release(), 1u);
    // Bound and released: still one object alive behind the binding, but no
    // longer counted on the device.
    device->SetTexture(0, texture);
    EXPECT_EQ(device->Release(), 1u); // the texture still holds the device
    // Zero although the texture is still bound to stage 0. This ends the last hold on the device
    // too, so neither pointer may be used after it.
    EXPECT_EQ(texture->Release(), 0u);
}

// The device's last Release by its owner reports what was forgotten: a non-zero result is the sign
// of a leaked object.
TEST(DeviceLifecycle, LeakedTextureMakesFinalReleaseReturnOne) {
    IDirect3DDevice9* device = MakeDevice(RendererKind::Null);
    ASSERT_NE(device, nullptr);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(
        device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
        D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 4u); // 8, 4, 2, 1
    // The 1 is the texture's hold on the device, not a reference the caller still owns.
    EXPECT_EQ(device->Release(), 1u);
    texture->Release(); // now the device goes too
}

// Takes three holders in turn, a vertex buffer, the back buffer and a state block. While one is
// held Reset is refused, and once it is released the same Reset passes. The managed texture stays
// alive through the first two rounds and must not stand in the way.
TEST(DeviceLifecycle, ResetFailsWhileDefaultPoolObjectsLive) {
    IDirect3DDevice9* device = MakeDevice(RendererKind::Null);
    ASSERT_NE(device, nullptr);
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(9600, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0,
                                         D3DPOOL_DEFAULT, &buffer, nullptr),
              D3D_OK);
    IDirect3DTexture9* managed = nullptr;
    ASSERT_EQ(
        device->CreateTexture(16, 16, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &managed, nullptr),
        D3D_OK);
    D3DPRESENT_PARAMETERS p = WindowedParameters(128, 96);
    // Comparing with a Refusal pins down which check turned the call down, where a bare HRESULT
    // would only show that it failed.
    EXPECT_EQ(RD_OUTCOME(device->Reset(&p)), Refused(Refusal::ResetWhileHeld));
    // A refused Reset is not without effect: a working device is left waiting for a Reset, as in
    // the ResetFailed rows of the state table, until one succeeds.
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // Must reach zero before the next Reset, since a default-pool buffer that is still referenced
    // would have it refused again.
    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);

    IDirect3DSurface9* backBuffer = nullptr;
    // Hands out a reference of the caller's own, which is what makes the Reset further down fail
    // until it is released.
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    D3DSURFACE_DESC desc{};
    backBuffer->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 128u);
    EXPECT_EQ(desc.Height, 96u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    // The back buffer counts as a default-pool object while held.
    EXPECT_EQ(RD_OUTCOME(device->Reset(&p)), Refused(Refusal::ResetWhileHeld));
    backBuffer->Release();
    EXPECT_EQ(device->Reset(&p), D3D_OK);
    D3DVIEWPORT9 viewport{};
    // The viewport was not set by the test, so 128 by 96 shows that Reset itself puts it back to
    // the whole back buffer.
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 128u);
    EXPECT_EQ(viewport.Height, 96u);

    // The managed texture survived both resets.
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // 16 texels of 2 bytes each in A4R4G4B4 make a row of 32 bytes.
    EXPECT_EQ(locked.Pitch, 32);
    managed->UnlockRect(0);
    managed->Release();

    // A state block is a default-pool object as well.
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(device->CreateStateBlock(D3DSBT_ALL, &block), D3D_OK);
    EXPECT_EQ(RD_OUTCOME(device->Reset(&p)), Refused(Refusal::ResetWhileHeld));
    block->Release();
    EXPECT_EQ(device->Reset(&p), D3D_OK);
    // Zero also proves that the refused and the accepted Resets left no hidden reference on the
    // device.
    EXPECT_EQ(device->Release(), 0u);
}

// Walks the whole path of a loss: working, lost, loss over but not yet reset, working again. The
// order of the calls matters, because TestCooperativeLevel, Present and Reset answer from the
// state the previous steps left.
TEST(DeviceLifecycle, ForcedLossReportsLostThenNotResetThenRecovers) {
    IDirect3DDevice9* device = MakeDevice(RendererKind::Null);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Asserted rather than expected, since nothing below means anything unless the loss has really
    // begun.
    ASSERT_TRUE(ForceDeviceLoss(device));
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS p = WindowedParameters(64, 64);
    // While the loss holds, Reset reports it with D3DERR_DEVICELOST. This is the device's state
    // and not a refused parameter, so the plain result is compared.
    EXPECT_EQ(device->Reset(&p), D3DERR_DEVICELOST);
    // Drawing while lost is allowed and does nothing.
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    ASSERT_TRUE(EndDeviceLoss(device));
    // With the loss over the answer changes from lost to not reset, which tells the application
    // that a Reset can now work.
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // Present keeps saying lost even in the not-reset state, so only TestCooperativeLevel tells
    // the two states apart.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(device->Release(), 0u);
}

// Starts each case from parameters that are accepted and changes only what the row is about, so
// the refusal can be put down to that change.
TEST(DeviceLifecycle, CreationChecksParameters) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing. It
        // receives both the present parameters and the creation flags, and a row touches only what
        // it needs.
        void (*change)(D3DPRESENT_PARAMETERS*, DWORD*);
        Refusal expected;
    };
    // The first row changes nothing and must succeed. Without it a fault in the shared starting
    // values could pass for the refusal of another row.
    const Case cases[] = {
        {"accepted", [](D3DPRESENT_PARAMETERS*, DWORD*) {}, Refusal::None},
        {"unknown depth format",
         [](D3DPRESENT_PARAMETERS* p, DWORD*) { p->AutoDepthStencilFormat = D3DFMT_D32; },
         Refusal::AutoDepthStencilNotOffered},
        {"multisample with copy swap",
         [](D3DPRESENT_PARAMETERS* p, DWORD*) {
             p->MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
             p->SwapEffect = D3DSWAPEFFECT_COPY;
         },
         Refusal::MultisampleNeedsDiscard},
        {"interval the caps lack",
         [](D3DPRESENT_PARAMETERS* p, DWORD*) {
             p->PresentationInterval = D3DPRESENT_INTERVAL_TWO;
         },
         Refusal::IntervalNotInCaps},
        {"fullscreen without a window",
         [](D3DPRESENT_PARAMETERS* p, DWORD*) { p->Windowed = FALSE; }, Refusal::NoWindow},
        {"fullscreen mode not offered",
         [](D3DPRESENT_PARAMETERS* p, DWORD*) {
             // A handle that is not null gets this row past the NoWindow check that stops the row
             // above, so that the choice of mode is what gets judged.
             p->hDeviceWindow = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x1234));
             p->Windowed = FALSE;
             // The test machine does not offer 800 by 600, so the refusal is about the mode.
             p->BackBufferWidth = 800;
             p->BackBufferHeight = 600;
         },
         Refusal::NoFullscreenMode},
        {"two vertex processing kinds",
         [](D3DPRESENT_PARAMETERS*, DWORD* flags) {
             *flags |= D3DCREATE_SOFTWARE_VERTEXPROCESSING;
         },
         Refusal::VertexProcessingNotOne},
        {"pure without hardware processing",
         [](D3DPRESENT_PARAMETERS*, DWORD* flags) {
             *flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
         },
         Refusal::PureDeviceNeedsHardware},
    };
    for (const Case& c : cases) {
        // Parameters and flags are made afresh in each round, so one row's change cannot carry
        // over into the next.
        D3DPRESENT_PARAMETERS p = WindowedParameters(32, 32);
        DWORD flags = D3DCREATE_HARDWARE_VERTEXPROCESSING;
        c.change(&p, &flags);
        IDirect3DDevice9* device = nullptr;
        EXPECT_EQ(RD_OUTCOME(CreateDeviceOnMachine(nullptr, test::SmallMachine(RendererKind::Null),
                                                   0, D3DDEVTYPE_HAL, nullptr, flags, &p, &device)),
                  Refused(c.expected))
            << c.what;
        // Only an accepted row hands out a device. Its count must fall straight to zero, which
        // shows that creation keeps no reference of its own.
        if (device) {
            EXPECT_EQ(device->Release(), 0u) << c.what;
        }
    }
}

// Tries sizes, formats and hot spots on one device. A refused cursor must not spoil the next case,
// and the cursor set must not hold the surface or the device.
TEST(DeviceLifecycle, CursorTakesAnA8R8G8B8SurfaceWithItsHotSpot) {
    IDirect3DDevice9* device = MakeDevice(RendererKind::Null);
    ASSERT_NE(device, nullptr);
    struct Case {
        UINT width, height;
        D3DFORMAT format;
        UINT hotX, hotY;
        Refusal expected;
    };
    // The hot spot counts from zero, so on a 32 by 32 cursor 31 is the last valid value and 32 is
    // already outside, tried on each axis alone. For the size, 30 is not a power of two, while 512
    // is one and is still refused, so being a power of two is not enough.
    const Case cases[] = {
        {32, 32, D3DFMT_A8R8G8B8, 0, 0, Refusal::None},
        {32, 32, D3DFMT_A8R8G8B8, 31, 31, Refusal::None},
        {32, 32, D3DFMT_A8R8G8B8, 32, 0, Refusal::CursorHotSpotOutside},
        {32, 32, D3DFMT_A8R8G8B8, 0, 32, Refusal::CursorHotSpotOutside},
        {32, 32, D3DFMT_X8R8G8B8, 0, 0, Refusal::CursorFormat},
        {30, 30, D3DFMT_A8R8G8B8, 0, 0, Refusal::CursorSize},
        {512, 512, D3DFMT_A8R8G8B8, 0, 0, Refusal::CursorSize},
    };
    for (const Case& c : cases) {
        IDirect3DSurface9* surface = nullptr;
        // The surface must be created even where the cursor will be refused, so that the refusal
        // comes from SetCursorProperties and not from here.
        ASSERT_EQ(device->CreateOffscreenPlainSurface(c.width, c.height, c.format, D3DPOOL_SCRATCH,
                                                      &surface, nullptr),
                  D3D_OK);
        EXPECT_EQ(RD_OUTCOME(device->SetCursorProperties(c.hotX, c.hotY, surface)),
                  Refused(c.expected))
            << c.width << " " << c.format << " " << c.hotX;
        // The device keeps its own copy: the surface may go at once.
        surface->Release();
    }
    // ShowCursor returns the visibility before the call. The first result is FALSE because setting
    // the cursor's properties does not show it, and the second is TRUE because of the first call.
    EXPECT_EQ(device->ShowCursor(TRUE), FALSE);
    EXPECT_EQ(device->ShowCursor(FALSE), TRUE);
    EXPECT_EQ(device->Release(), 0u);
}

// A refusal names its check on standard error at debug level, and only then.
TEST(DeviceLifecycle, RefusalIsLoggedWithItsReasonAtDebugLevel) {
    IDirect3DDevice9* device = MakeDevice(RendererKind::Null);
    ASSERT_NE(device, nullptr);
    // Opens the scene that makes each later BeginScene wrong. A refused BeginScene leaves it open,
    // so the same refusal can be provoked twice.
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(setenv("RD_LOG_LEVEL", "debug", 1), 0);
    // Capturing starts just before the refused call, so the log compared below holds that call's
    // output alone.
    testing::internal::CaptureStderr();
    EXPECT_EQ(RD_OUTCOME(device->BeginScene()), Refused(Refusal::SceneBegun));
    const std::string debugLog = testing::internal::GetCapturedStderr();
    // The whole text is compared, so an extra line written during the call would fail the test as
    // well.
    EXPECT_EQ(debugLog, "d3d9: refused (SceneBegun): BeginScene inside a scene\n");

    // The level is changed between two calls on the same device and must take effect at once, so a
    // level read once and then kept would break this half of the test.
    ASSERT_EQ(setenv("RD_LOG_LEVEL", "info", 1), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RD_OUTCOME(device->BeginScene()), Refused(Refusal::SceneBegun));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The environment belongs to the process, so the variable is removed before other tests run in
    // it.
    unsetenv("RD_LOG_LEVEL");

    // An accepted call leaves no refusal behind.
    EXPECT_EQ(RD_OUTCOME(device->EndScene()), NotRefused());
    EXPECT_EQ(device->Release(), 0u);
}

// Covers one render state, one texture stage state and one sampler state in the block, with
// ZENABLE kept outside it as the probe. Values are moved away before each Apply, so that a block
// that did nothing would be noticed.
TEST(DeviceState, StateBlockRecordsExactlyTheStatesSetAndLeavesTheDevice) {
    IDirect3DDevice9* device = MakeDevice(RendererKind::Null);
    ASSERT_NE(device, nullptr);
    DWORD value = 0;
    device->GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DZB_TRUE)); // automatic depth buffer
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CCW));

    // From here to EndStateBlock, the Set calls go into the block and not to the device.
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(device->EndStateBlock(&block), D3D_OK);
    // Recording did not change the device.
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(FALSE));

    // Moves the probe off its default. An Apply that restored a full set of states would turn it
    // back to D3DZB_TRUE.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    ASSERT_EQ(block->Apply(), D3D_OK);
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(TRUE));
    device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_SELECTARG1));
    device->GetSamplerState(0, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_LINEAR));
    // A state outside the block is left alone.
    device->GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DZB_FALSE));

    // Capture refreshes only the block's states.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // The block still holds TRUE and LINEAR from the recording; the device now has FALSE and
    // POINT, which is what Capture has to pick up.
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    block->Capture();
    // Sets the device back to the old values, so FALSE and POINT can only return by way of the
    // block.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    // At the Capture this state was D3DZB_FALSE. Had Capture taken it in, the next Apply would
    // switch the depth buffer off again and the last check would fail.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    block->Apply();
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(FALSE));
    device->GetSamplerState(0, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_POINT));
    device->GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DZB_TRUE));
    EXPECT_EQ(block->Release(), 0u);
    EXPECT_EQ(device->Release(), 0u);
}

// Even without drawing, this renderer must turn down GLSL that does not compile. The test then
// follows a good shader through binding, release and retrieval.
TEST(DeviceState, NullRendererChecksGlslAndHoldsShaders) {
    IDirect3DDevice9* device = MakeDevice(RendererKind::Null);
    ASSERT_NE(device, nullptr);
    IDirect3DPixelShader9* shader = nullptr;
    char log[512] = "";
    EXPECT_EQ(RD_OUTCOME(device->CreatePixelShaderGLSL(
                  "#version 410 core\nout vec4 c;\nvoid main() { c = nope; }\n", &shader, log,
                  sizeof log)),
              Refused(Refusal::ShaderNotCompiled));
    // A failed creation leaves the caller's pointer null, so there is nothing to release.
    EXPECT_EQ(shader, nullptr);
    // The message has to name the undeclared identifier, which shows that the compiler's own text
    // reaches the caller's buffer.
    EXPECT_NE(std::strstr(log, "nope"), nullptr) << log;
    // The log is optional: a null buffer with size 0 is accepted.
    ASSERT_EQ(device->CreatePixelShaderGLSL(
                  "#version 410 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n", &shader,
                  nullptr, 0),
              D3D_OK);
    // Bound and released, the shader lives on behind the binding, and
    // GetPixelShader hands it out again with a reference of its own.
    device->SetPixelShader(shader);
    // Zero means the caller holds no more references, not that the object is gone. The pointer is
    // used below only to compare addresses.
    EXPECT_EQ(shader->Release(), 0u);
    IDirect3DPixelShader9* bound = nullptr;
    EXPECT_EQ(device->GetPixelShader(&bound), D3D_OK);
    // The same address as before: the binding kept the object itself and no copy was made.
    EXPECT_EQ(bound, shader);
    EXPECT_EQ(device->Release(), 1u); // the handed-out shader holds the device
    // The last reference outside the binding, so the device that it held goes here too.
    EXPECT_EQ(bound->Release(), 0u);
}

// Draws one frame and reads the renderer's record of it. Accepted calls must appear with their
// arguments and vertex bytes, refused ones must leave no trace, and Present must close the frame.
TEST(DeviceState, NullRendererRecordsBatchesAndFrames) {
    IDirect3DDevice9* device = MakeDevice(RendererKind::Null);
    ASSERT_NE(device, nullptr);
    NullRecord* record = NullRecordOf(device);
    ASSERT_NE(record, nullptr);
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(9600, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0,
                                         D3DPOOL_DEFAULT, &buffer, nullptr),
              D3D_OK);
    void* data = nullptr;
    // Offset 0 and size 0 lock the whole buffer. D3DLOCK_DISCARD goes with the dynamic usage the
    // buffer was created with.
    ASSERT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
    float* v = static_cast<float*>(data);
    // Six vertices of seven 4-byte fields. The colour field gets a float pattern as well, which
    // does no harm as the bytes are only compared, not drawn.
    for (int i = 0; i < 6 * 7; ++i)
        v[i] = static_cast<float>(i);
    buffer->Unlock();
    // This format takes 16 bytes for the position with rhw, 4 for the colour and 8 for one pair of
    // texture coordinates: 28 together, the stride given to the stream.
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    device->SetStreamSource(0, buffer, 0, 28);
    // Drawing outside a scene is refused.
    EXPECT_EQ(RD_OUTCOME(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2)),
              Refused(Refusal::DrawOutsideScene));
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00202040, 1.0f, 0);
    // Two triangles read vertices 0 to 5. The draw after it starts at 340 and would need vertices
    // up to 345, while 9600 bytes hold only 342 whole vertices of 28 bytes.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    // Past the end of the buffer.
    EXPECT_EQ(RD_OUTCOME(device->DrawPrimitive(D3DPT_TRIANGLELIST, 340, 2)),
              Refused(Refusal::DrawPastVertexBuffer));
    device->EndScene();
    // Two entries, the clear and the good draw: neither the two refused draws nor the scene calls
    // are recorded. Asserted because the entries are indexed next.
    ASSERT_EQ(record->calls.size(), 2u);
    EXPECT_EQ(record->calls[0].kind, NullCallKind::Clear);
    EXPECT_EQ(record->calls[0].clearColor, 0x00202040u);
    // Refers into the list that Present empties, so it must not be used after the Present below.
    const NullCall& draw = record->calls[1];
    EXPECT_EQ(draw.kind, NullCallKind::Draw);
    EXPECT_EQ(draw.primitiveCount, 2u);
    EXPECT_EQ(draw.vertexCount, 6u);
    EXPECT_EQ(draw.stride, 28u);
    // The vertices of a draw lie in one shared byte array, at the offset the call carries; here 6
    // × 28 = 168 bytes are compared.
    EXPECT_EQ(std::memcmp(record->vertexData.data() + draw.vertexOffset, v, 6 * 28), 0);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(record->calls.empty());
    // The finished frame moves here with Present itself as its last entry, after the clear and the
    // draw, which is why index 2 has the swap interval.
    EXPECT_EQ(record->lastFrameCalls.size(), 3u);
    EXPECT_EQ(record->lastFrameCalls[2].swapInterval, 0);
    buffer->Release();
    EXPECT_EQ(device->Release(), 0u);
}

} // namespace
} // namespace rd::d3d9

namespace rd::d3d9 {
namespace {

using test::Refused;

// The fixture supplies the device that the tests below use.
class ResourceAccess : public test::NullDeviceTest {};

// Which textures lock, as on the platform: every pool but the default one,
// and there only dynamic textures. A render target is read with
// GetRenderTargetData and filled with UpdateTexture.
TEST_F(ResourceAccess, LockRectByPoolAndUsage) {
    struct Case {
        D3DPOOL pool;
        DWORD usage;
        Refusal lock;
    };
    const Case cases[] = {
        {D3DPOOL_MANAGED, 0, Refusal::None},
        {D3DPOOL_MANAGED, D3DUSAGE_AUTOGENMIPMAP, Refusal::None},
        {D3DPOOL_SYSTEMMEM, 0, Refusal::None},
        {D3DPOOL_SCRATCH, 0, Refusal::None},
        {D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC, Refusal::None},
        {D3DPOOL_DEFAULT, 0, Refusal::TextureNotLockable},
        {D3DPOOL_DEFAULT, D3DUSAGE_AUTOGENMIPMAP, Refusal::TextureNotLockable},
        {D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET, Refusal::TextureNotLockable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "pool " << c.pool << ", usage 0x" << std::hex << c.usage);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(
            device->CreateTexture(4, 4, 1, c.usage, D3DFMT_A8R8G8B8, c.pool, &texture, nullptr),
            D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(RD_OUTCOME(texture->LockRect(0, &locked, nullptr, 0)), Refused(c.lock));
        // Only a lock that was granted may be undone, so the refused rows skip the unlock.
        if (c.lock == Refusal::None) {
            EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
        }
        // The level's surface answers as its texture does.
        IDirect3DSurface9* level = nullptr;
        ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
        // Asks for a read-only lock, so the refused rows also show that wanting only to read is no
        // way round the rule.
        EXPECT_EQ(RD_OUTCOME(level->LockRect(&locked, nullptr, D3DLOCK_READONLY)), Refused(c.lock));
        if (c.lock == Refusal::None) {
            EXPECT_EQ(level->UnlockRect(), D3D_OK);
        }
        level->Release();
        texture->Release();
    }
}

// The texel (0, 0) of a render-target level, read back the platform's way.
DWORD FirstTexel(IDirect3DDevice9* device, IDirect3DTexture9* texture, UINT level) {
    // The copy below is made with the level's own size and format, as GetRenderTargetData demands
    // of its destination.
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(level, &desc);
    IDirect3DSurface9* surface = nullptr;
    IDirect3DSurface9* copy = nullptr;
    texture->GetSurfaceLevel(level, &surface);
    EXPECT_EQ(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                  D3DPOOL_SYSTEMMEM, &copy, nullptr),
              D3D_OK);
    EXPECT_EQ(device->GetRenderTargetData(surface, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    // Stays 0 if the lock fails. The values the tests expect have 0xff in the alpha byte, so a
    // failed read cannot pass for one of them.
    DWORD texel = 0;
    if (copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
        std::memcpy(&texel, locked.pBits, sizeof texel);
        copy->UnlockRect();
    }
    copy->Release();
    surface->Release();
    return texel;
}

// Writes one value to all texels of a level, for formats of 4 bytes per texel only. Rows are
// stepped by the pitch, which may be larger than the width times 4. The flags go to LockRect,
// which lets a caller change texels without marking the level as changed. A failed assertion ends
// only this function, not the test that called it.
void FillLevel(IDirect3DTexture9* texture, UINT level, DWORD value, DWORD flags = 0) {
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(level, &desc);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, flags), D3D_OK);
    for (UINT y = 0; y < desc.Height; ++y)
        for (UINT x = 0; x < desc.Width; ++x)
            std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &value,
                        4);
    texture->UnlockRect(level);
}

// UpdateTexture copies a system-memory texture's last levels into a
// default-pool texture with levels of the same sizes, and only when the
// source changed since it last did.
TEST_F(ResourceAccess, UpdateTextureCopiesMatchingLevelsOfAChangedSource) {
    IDirect3DTexture9* source = nullptr;
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(
        device->CreateTexture(8, 8, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &source, nullptr),
        D3D_OK);
    ASSERT_EQ(device->CreateTexture(4, 4, 2, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT, &target, nullptr),
              D3D_OK);
    for (UINT level = 0; level < 3; ++level)
        FillLevel(source, level, 0xff000010u + level);
    ASSERT_EQ(device->UpdateTexture(source, target), D3D_OK);
    // The target's 4 × 4 and 2 × 2 levels are the source's levels 1 and 2.
    EXPECT_EQ(FirstTexel(device, target, 0), 0xff000011u);
    EXPECT_EQ(FirstTexel(device, target, 1), 0xff000012u);

    // A change the source does not mark is not copied; a marked one is.
    FillLevel(source, 1, 0xff0000aau, D3DLOCK_NO_DIRTY_UPDATE);
    // The call succeeds although nothing is copied: an unchanged source is no error.
    ASSERT_EQ(device->UpdateTexture(source, target), D3D_OK);
    EXPECT_EQ(FirstTexel(device, target, 0), 0xff000011u);
    FillLevel(source, 2, 0xff0000bbu);
    // Only level 2 was marked, yet the target's level 0 also takes on the 0xaa written earlier
    // without a mark. One marked change brings all matching levels up to date, not just the
    // changed one.
    ASSERT_EQ(device->UpdateTexture(source, target), D3D_OK);
    EXPECT_EQ(FirstTexel(device, target, 0), 0xff0000aau);
    EXPECT_EQ(FirstTexel(device, target, 1), 0xff0000bbu);

    // Refused: the wrong pools, another format, fewer source levels, levels
    // of other sizes.
    IDirect3DTexture9* managed = nullptr;
    IDirect3DTexture9* otherFormat = nullptr;
    IDirect3DTexture9* oneLevel = nullptr;
    IDirect3DTexture9* wide = nullptr;
    ASSERT_EQ(
        device->CreateTexture(4, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr),
        D3D_OK);
    ASSERT_EQ(device->CreateTexture(4, 4, 2, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &otherFormat,
                                    nullptr),
              D3D_OK);
    ASSERT_EQ(
        device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &oneLevel, nullptr),
        D3D_OK);
    ASSERT_EQ(device->CreateTexture(8, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &wide, nullptr),
              D3D_OK);
    struct Case {
        const char* what;
        IDirect3DTexture9* from;
        IDirect3DTexture9* to;
        Refusal expected;
    };
    // Each row breaks one rule and keeps the others where it can. The wide texture, for example,
    // has the right pool, format and number of levels, but its levels are 8 × 4 and 4 × 2 against
    // 4 × 4 and 2 × 2.
    const Case cases[] = {
        {"from the managed pool", managed, target, Refusal::UpdateTexturePools},
        {"to the managed pool", source, managed, Refusal::UpdateTexturePools},
        {"another format", otherFormat, target, Refusal::UpdateTextureFormats},
        {"fewer source levels", oneLevel, target, Refusal::UpdateTextureLevels},
        {"levels of other sizes", wide, target, Refusal::UpdateTextureLevelMismatch},
        {"no source", nullptr, target, Refusal::UpdateTextureTextures},
        {"no destination", source, nullptr, Refusal::UpdateTextureTextures},
        {"onto itself", source, source, Refusal::UpdateTextureTextures},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RD_OUTCOME(device->UpdateTexture(c.from, c.to)), Refused(c.expected)) << c.what;
    // Frees the textures only after the table has run, since its rows hold bare pointers without
    // references.
    for (IDirect3DTexture9* t : {managed, otherFormat, oneLevel, wide, source, target})
        t->Release();
}

// The device's caps table offers only what the device keeps to: every
// stream it names takes a buffer at the largest stride, the next is refused.
TEST_F(ResourceAccess, EveryStreamTheCapsOfferTakesABuffer) {
    // The limits are taken from the table itself and not written out, so the test follows when the
    // caps change.
    const D3DCAPS9 caps = DeviceCapsDefaults(D3DDEVTYPE_HAL, 0);
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(1024, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    for (UINT stream = 0; stream < caps.MaxStreams; ++stream)
        EXPECT_EQ(device->SetStreamSource(stream, buffer, 0, caps.MaxStreamStride), D3D_OK)
            << stream;
    // Streams count from zero, so MaxStreams is the first index past the end. The small stride of
    // 16 leaves the index as the only reason to refuse.
    EXPECT_EQ(RD_OUTCOME(device->SetStreamSource(caps.MaxStreams, buffer, 0, 16)),
              Refused(Refusal::StreamPastStreams));
    for (UINT stream = 0; stream < caps.MaxStreams; ++stream)
        device->SetStreamSource(stream, nullptr, 0, 0);
    buffer->Release();
}

} // namespace
} // namespace rd::d3d9
