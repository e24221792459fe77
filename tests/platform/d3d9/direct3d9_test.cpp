/*
 * Checks the answers of the IDirect3D9 object against one machine description read from JSON, so
 * the expected modes, formats and levels come from that file and not from the host. The fixture
 * loads the description, installs it and then creates the object; the tests query that object, and
 * teardown releases it before clearing the description. Refusals are compared through RD_OUTCOME
 * with a Refusal value, so a test pins down the cause and not just a failing result. CreateDevice
 * is called only with arguments it must refuse, so no device is made.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/machine_description.h"
#include "refusal_outcome.h"

namespace {

using rd::d3d9::MachineDescription;
using rd::d3d9::Refusal;
using rd::d3d9::test::Refused;

// The Direct3D object over the example description.
class Direct3DTest : public ::testing::Test {
protected:
    // The order matters: an object takes up the description in force when it is created, so the
    // description is installed first. A failed ASSERT here skips the test body, but TearDown still
    // runs.
    void SetUp() override {
        std::string error;
        const std::string path = std::string(RD_TEST_FIXTURES) + "/machine_example.json";
        ASSERT_TRUE(rd::d3d9::LoadMachineDescription(path.c_str(), &machine, &error)) << error;
        rd::d3d9::UseMachineDescription(&machine);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
    }
    void TearDown() override {
        // Still null if SetUp stopped at an ASSERT before the object was made.
        if (d3d != nullptr) {
            // Zero means this was the last reference, so a test that adds one must give it back or
            // it fails here.
            EXPECT_EQ(d3d->Release(), 0u);
        }
        // The installed pointer refers to a fixture member, which is destroyed after TearDown, so
        // it is cleared while the member still exists.
        rd::d3d9::UseMachineDescription(nullptr);
    }

    // Installed by address, so it has to outlive its time as the current description.
    MachineDescription machine;
    IDirect3D9* d3d = nullptr;
};

// The example's desktop uses this format, so it also serves as the adapter format in many of the
// checks below.
constexpr D3DFORMAT X8 = D3DFMT_X8R8G8B8;
constexpr D3DFORMAT A8 = D3DFMT_A8R8G8B8;
constexpr D3DFORMAT R565 = D3DFMT_R5G6B5;

// The fixture already holds one reference, which is why AddRef gives 2. The Release after it
// brings the count back to 1 and leaves the last reference to TearDown.
TEST_F(Direct3DTest, OnlyVersion31MakesAnObjectAndItIsReferenceCounted) {
    EXPECT_EQ(Direct3DCreate9(30), nullptr);
    EXPECT_EQ(Direct3DCreate9(32), nullptr);
    EXPECT_EQ(d3d->AddRef(), 2u);
    EXPECT_EQ(d3d->Release(), 1u);
}

TEST_F(Direct3DTest, AdaptersAndModes) {
    EXPECT_EQ(d3d->GetAdapterCount(), 1u);
    D3DADAPTER_IDENTIFIER9 identifier{};
    EXPECT_EQ(d3d->GetAdapterIdentifier(0, 0, &identifier), D3D_OK);
    EXPECT_STREQ(identifier.Description, "Example Graphics 9000");

    D3DDISPLAYMODE mode{};
    EXPECT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1280u);
    EXPECT_EQ(mode.RefreshRate, 60u);

    // Modes of one format, in the description's order.
    EXPECT_EQ(d3d->GetAdapterModeCount(0, X8), 3u);
    EXPECT_EQ(d3d->GetAdapterModeCount(0, R565), 1u);
    EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_X1R5G5B5), 0u);
    // The index counts only modes of the asked format. Three X8R8G8B8 modes give indices 0 to 2,
    // so 2 is the last of them, the one at 75 Hz.
    ASSERT_EQ(d3d->EnumAdapterModes(0, X8, 2, &mode), D3D_OK);
    EXPECT_EQ(mode.RefreshRate, 75u);
    // Index 0 of R5G6B5 is the fourth mode of the whole description, because the three X8R8G8B8
    // modes before it are not counted.
    ASSERT_EQ(d3d->EnumAdapterModes(0, R565, 0, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 800u);
    // One R5G6B5 mode exists, so index 1 is the first past the end.
    EXPECT_EQ(RD_OUTCOME(d3d->EnumAdapterModes(0, R565, 1, &mode)),
              Refused(Refusal::ModeIndexPastModes));
}

TEST_F(Direct3DTest, BadAdapterIsAnInvalidCallEverywhere) {
    D3DADAPTER_IDENTIFIER9 identifier{};
    D3DDISPLAYMODE mode{};
    D3DCAPS9 caps{};
    // Starts at a value no answer here would give, so the check for 0 further down proves that the
    // refused call wrote to it.
    DWORD levels = 7;
    const Refusal noAdapter = Refusal::NoSuchAdapter;
    EXPECT_EQ(RD_OUTCOME(d3d->GetAdapterIdentifier(1, 0, &identifier)), Refused(noAdapter));
    // This method returns a count and not an HRESULT, so a bad adapter can only show as zero
    // modes.
    EXPECT_EQ(d3d->GetAdapterModeCount(1, X8), 0u);
    EXPECT_EQ(RD_OUTCOME(d3d->EnumAdapterModes(1, X8, 0, &mode)), Refused(noAdapter));
    EXPECT_EQ(RD_OUTCOME(d3d->GetAdapterDisplayMode(1, &mode)), Refused(noAdapter));
    EXPECT_EQ(RD_OUTCOME(d3d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps)), Refused(noAdapter));
    EXPECT_EQ(RD_OUTCOME(d3d->CheckDeviceType(1, D3DDEVTYPE_HAL, X8, X8, TRUE)),
              Refused(noAdapter));
    EXPECT_EQ(RD_OUTCOME(d3d->CheckDeviceFormat(1, D3DDEVTYPE_HAL, X8, 0, D3DRTYPE_TEXTURE, A8)),
              Refused(noAdapter));
    EXPECT_EQ(RD_OUTCOME(d3d->CheckDepthStencilMatch(1, D3DDEVTYPE_HAL, X8, X8, D3DFMT_D16)),
              Refused(noAdapter));
    EXPECT_EQ(RD_OUTCOME(d3d->CheckDeviceMultiSampleType(1, D3DDEVTYPE_HAL, X8, TRUE,
                                                         D3DMULTISAMPLE_NONE, &levels)),
              Refused(noAdapter));
    EXPECT_EQ(levels, 0u);
    // Adapter 0 exists, which leaves the null output pointer as the only thing wrong.
    EXPECT_EQ(RD_OUTCOME(d3d->GetAdapterIdentifier(0, 0, nullptr)), Refused(Refusal::NullPointer));
    EXPECT_EQ(RD_OUTCOME(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, nullptr)),
              Refused(Refusal::NullPointer));
}

// The example describes a HAL and a REF device but no SW one. The adapter and formats used with SW
// are ones that pass elsewhere with HAL, so the device type alone causes the refusal.
TEST_F(Direct3DTest, DeviceTypeWithoutADeviceIsNotAvailable) {
    D3DCAPS9 caps{};
    const Refusal noDevice = Refusal::NoDeviceOfType;
    EXPECT_EQ(RD_OUTCOME(d3d->GetDeviceCaps(0, D3DDEVTYPE_SW, &caps)), Refused(noDevice));
    EXPECT_EQ(RD_OUTCOME(d3d->CheckDeviceType(0, D3DDEVTYPE_SW, X8, X8, TRUE)), Refused(noDevice));
    EXPECT_EQ(RD_OUTCOME(d3d->CheckDeviceFormat(0, D3DDEVTYPE_SW, X8, 0, D3DRTYPE_TEXTURE, A8)),
              Refused(noDevice));

    // The same structure is filled twice, first for REF and then for HAL, so each call has to look
    // up its own device.
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(caps.AdapterOrdinal, 0u);
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(3, 0));
}

TEST_F(Direct3DTest, DeviceTypeAndFormatChecks) {
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, X8, A8, TRUE), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, X8, A8, FALSE), D3D_OK);
    // With D3DFMT_UNKNOWN a windowed back buffer takes the display's format, so this asks the same
    // as X8 with X8.
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, X8, D3DFMT_UNKNOWN, TRUE), D3D_OK);
    // R5G6B5 is described as fullscreen only: the last argument is the windowed flag, so FALSE
    // passes here and TRUE fails next.
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, R565, R565, FALSE), D3D_OK);
    // A device that does not take a format is an answer, not a refusal.
    EXPECT_EQ(RD_OUTCOME(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, R565, R565, TRUE)),
              rd::d3d9::test::NotRefused(D3DERR_NOTAVAILABLE));
    // Both formats are known to the device, but X8R8G8B8 with an R5G6B5 back buffer is not a
    // described pair.
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, X8, R565, FALSE), D3DERR_NOTAVAILABLE);

    // The usage picks the list.
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, X8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                     D3DFMT_D24S8),
              D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, X8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                     D3DFMT_D32),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, X8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1),
              D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, X8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE,
                                     D3DFMT_R32F),
              D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, X8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE,
                                     D3DFMT_A4R4G4B4),
              D3DERR_NOTAVAILABLE);

    // Two different reasons for a no follow. D24S8 is offered, but is listed as a mismatch for the
    // R5G6B5 pair; D32 is not among the depth formats at all, as the format check above shows.
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, X8, X8, D3DFMT_D24S8), D3D_OK);
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, R565, R565, D3DFMT_D24S8),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, X8, X8, D3DFMT_D32),
              D3DERR_NOTAVAILABLE);
}

TEST_F(Direct3DTest, MultisampleChecksReportQualityLevels) {
    DWORD levels = 0;
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, A8, TRUE, D3DMULTISAMPLE_4_SAMPLES,
                                              &levels),
              D3D_OK);
    // Four levels mean that qualities 0 to 3 can be asked for.
    EXPECT_EQ(levels, 4u);
    // No samples: accepted with one level for every format the device knows.
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_D16, TRUE,
                                              D3DMULTISAMPLE_NONE, &levels),
              D3D_OK);
    EXPECT_EQ(levels, 1u);
    // The device does not know A1R5G5B5, so even the request without samples is turned down.
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A1R5G5B5, TRUE,
                                              D3DMULTISAMPLE_NONE, &levels),
              D3DERR_NOTAVAILABLE);
    // Fullscreen only; the quality output is optional.
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_D16, TRUE,
                                              D3DMULTISAMPLE_2_SAMPLES, nullptr),
              D3DERR_NOTAVAILABLE);
    // The same request as the one before, with only the windowed flag changed to FALSE.
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_D16, FALSE,
                                              D3DMULTISAMPLE_2_SAMPLES, nullptr),
              D3D_OK);
    // The enumeration ends at 16 samples, so 17 is the first value past it. It counts as a bad
    // argument and gets a refusal, not the plain "not available" of a known type the device lacks.
    EXPECT_EQ(RD_OUTCOME(d3d->CheckDeviceMultiSampleType(
                  0, D3DDEVTYPE_HAL, A8, TRUE, static_cast<D3DMULTISAMPLE_TYPE>(17), &levels)),
              Refused(Refusal::MultisampleTypeUnknown));
}

// Two objects are alive at once, made under different descriptions. The first still reports its
// one adapter after the switch, while the second reports none, so the description is bound at
// creation and not looked up on each call.
TEST_F(Direct3DTest, ObjectKeepsTheDescriptionItWasMadeWith) {
    MachineDescription other;
    rd::d3d9::UseMachineDescription(&other); // no adapters
    EXPECT_EQ(d3d->GetAdapterCount(), 1u);
    IDirect3D9* second = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetAdapterCount(), 0u);
    // TearDown releases only the fixture's object, so this one has to be released here.
    EXPECT_EQ(second->Release(), 0u);
}

// CreateDevice's own checks, before any device is made.
TEST_F(Direct3DTest, CreateDeviceRefusesArgumentsTheMachineCannotTake) {
    // An invented handle, enough to get past the check for a missing window; each call below must
    // be refused before a device would need a real one.
    HWND window = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x1234));
    // The base that each row alters. A row changes only what its refusal needs, so that no other
    // check can answer in its place.
    D3DPRESENT_PARAMETERS good{};
    good.Windowed = TRUE;
    good.SwapEffect = D3DSWAPEFFECT_DISCARD;
    good.BackBufferFormat = X8;
    good.hDeviceWindow = window;
    const DWORD hardware = D3DCREATE_HARDWARE_VERTEXPROCESSING;

    // One row per refusal. The change is a plain function pointer, so the lambdas in the table
    // cannot capture anything.
    struct Case {
        const char* what;
        D3DDEVTYPE type;
        DWORD flags;
        void (*change)(D3DPRESENT_PARAMETERS&);
        Refusal expected;
    };
    const Case cases[] = {
        {"no vertex processing kind", D3DDEVTYPE_HAL, 0, [](D3DPRESENT_PARAMETERS&) {},
         Refusal::VertexProcessingNotOne},
        {"two vertex processing kinds", D3DDEVTYPE_HAL,
         hardware | D3DCREATE_SOFTWARE_VERTEXPROCESSING, [](D3DPRESENT_PARAMETERS&) {},
         Refusal::VertexProcessingNotOne},
        {"pure device with software processing", D3DDEVTYPE_HAL,
         D3DCREATE_PUREDEVICE | D3DCREATE_SOFTWARE_VERTEXPROCESSING, [](D3DPRESENT_PARAMETERS&) {},
         Refusal::PureDeviceNeedsHardware},
        {"no such device", D3DDEVTYPE_SW, hardware, [](D3DPRESENT_PARAMETERS&) {},
         Refusal::NoDeviceOfType},
        {"no window", D3DDEVTYPE_HAL, hardware,
         [](D3DPRESENT_PARAMETERS& p) { p.hDeviceWindow = nullptr; }, Refusal::NoWindow},
        {"windowed R5G6B5 on an X8R8G8B8 desktop", D3DDEVTYPE_HAL, hardware,
         [](D3DPRESENT_PARAMETERS& p) { p.BackBufferFormat = D3DFMT_R5G6B5; },
         Refusal::WindowedBackBufferFormat},
        {"fullscreen size without a mode", D3DDEVTYPE_HAL, hardware,
         [](D3DPRESENT_PARAMETERS& p) {
             // The example has no 1024 by 768 mode.
             p.Windowed = FALSE;
             p.BackBufferWidth = 1024;
             p.BackBufferHeight = 768;
         },
         Refusal::NoFullscreenMode},
        {"fullscreen rate without a mode", D3DDEVTYPE_HAL, hardware,
         [](D3DPRESENT_PARAMETERS& p) {
             p.Windowed = FALSE;
             p.BackBufferWidth = 640;
             p.BackBufferHeight = 480;
             // The rate is what fails here: the interval row further down uses the same 640 by 480
             // with the rate left at 0, and is refused for its interval instead.
             p.FullScreen_RefreshRateInHz = 85;
         },
         Refusal::NoFullscreenMode},
        {"multisample quality beyond the levels", D3DDEVTYPE_HAL, hardware,
         [](D3DPRESENT_PARAMETERS& p) {
             p.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
             // Quality counts from zero, so with four levels 3 is the highest and 4 is the first
             // too many.
             p.MultiSampleQuality = 4;
         },
         Refusal::MultisampleNotOffered},
        {"multisample with a copy swap", D3DDEVTYPE_HAL, hardware,
         [](D3DPRESENT_PARAMETERS& p) {
             p.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
             // The quality stays 0 here, so the swap effect is the only fault: multisampling is
             // accepted only with DISCARD.
             p.SwapEffect = D3DSWAPEFFECT_COPY;
         },
         Refusal::MultisampleNeedsDiscard},
        {"depth format the device lacks", D3DDEVTYPE_HAL, hardware,
         [](D3DPRESENT_PARAMETERS& p) {
             p.EnableAutoDepthStencil = TRUE;
             p.AutoDepthStencilFormat = D3DFMT_D32;
         },
         Refusal::AutoDepthStencilNotOffered},
        {"interval two in a window", D3DDEVTYPE_HAL, hardware,
         [](D3DPRESENT_PARAMETERS& p) { p.PresentationInterval = D3DPRESENT_INTERVAL_TWO; },
         Refusal::IntervalPastOneInWindow},
        {"interval the caps lack", D3DDEVTYPE_HAL, hardware,
         [](D3DPRESENT_PARAMETERS& p) {
             // Fullscreen is needed to reach the caps check, since in a window an interval above
             // one is refused for that reason first. The described caps hold IMMEDIATE, ONE and
             // TWO, so FOUR is missing.
             p.Windowed = FALSE;
             p.BackBufferWidth = 640;
             p.BackBufferHeight = 480;
             p.PresentationInterval = D3DPRESENT_INTERVAL_FOUR;
         },
         Refusal::IntervalNotInCaps},
        {"bad swap effect", D3DDEVTYPE_HAL, hardware,
         [](D3DPRESENT_PARAMETERS& p) { p.SwapEffect = static_cast<D3DSWAPEFFECT>(0); },
         Refusal::SwapChainShape},
    };
    for (const Case& c : cases) {
        // A fresh copy per row keeps one row's change out of the next.
        D3DPRESENT_PARAMETERS parameters = good;
        c.change(parameters);
        // Starts as a non-null address that is never followed, so the null check after the call
        // proves that a refusal clears the output.
        IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(&parameters);
        // The focus window is the device window (none in "no window").
        EXPECT_EQ(RD_OUTCOME(d3d->CreateDevice(0, c.type, parameters.hDeviceWindow, c.flags,
                                               &parameters, &device)),
                  Refused(c.expected))
            << c.what;
        EXPECT_EQ(device, nullptr) << c.what;
    }
    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(RD_OUTCOME(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, hardware, nullptr, &device)),
              Refused(Refusal::NullPointer));
    EXPECT_EQ(RD_OUTCOME(d3d->CreateDevice(3, D3DDEVTYPE_HAL, window, hardware, &good, &device)),
              Refused(Refusal::NoSuchAdapter));
    // Valid parameters, so that only the missing device output is at fault.
    D3DPRESENT_PARAMETERS copy = good;
    EXPECT_EQ(RD_OUTCOME(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, hardware, &copy, nullptr)),
              Refused(Refusal::NullPointer));
}

} // namespace
