/*
 * Checks which display settings a program starts with on a described machine. A test loads the
 * machine from a fixture, may change its desktop or modes, and enumerates a catalogue of device
 * combinations over it; the choice functions then fill a windowed and a fullscreen half from that
 * catalogue. The record starts as a pattern of equal bytes, so a field left alone can be told from
 * one set to zero. Changes to the machine and the catalogue's requirements must come before the
 * enumeration, because the choice sees only its result and the current desktop.
 */
#include "shell/initial_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "platform/d3d9/machine_description.h"
#include "shell/app_error.h"

namespace {

using rd::d3d9::MachineDescription;

// Uses EXPECT because ASSERT compiles only in functions that return void. The loader's own message
// is added to the failure.
MachineDescription LoadFixture(const char* name) {
    MachineDescription machine;
    std::string error;
    const std::string path = std::string(RD_TEST_FIXTURES) + "/" + name;
    EXPECT_TRUE(rd::d3d9::LoadMachineDescription(path.c_str(), &machine, &error)) << error;
    return machine;
}

// Fills every byte of the record, so that a field the choice leaves alone
// shows.
constexpr unsigned char Untouched = 0xA5;

class StartupChoiceTest : public ::testing::Test {
protected:
    void SetUp() override { std::memset(&settings, Untouched, sizeof settings); }
    void TearDown() override {
        // The catalogue was given the Direct3D object, so it goes before that object is released.
        // The machine is withdrawn last, so that the next test does not start on it.
        catalog.reset();
        if (direct3D != nullptr) {
            direct3D->Release();
        }
        rd::d3d9::UseMachineDescription(nullptr);
    }

    // Enumerates the catalogue over the machine; `configure` sets its
    // requirements first.
    template <typename Configure>
    void Enumerate(const MachineDescription& machine, Configure configure) {
        rd::d3d9::UseMachineDescription(&machine);
        direct3D = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(direct3D, nullptr);
        catalog = std::make_unique<DeviceCatalog>();
        catalog->SetDirect3D(direct3D);
        configure(*catalog);
        ASSERT_EQ(catalog->Enumerate(), S_OK);
    }
    void Enumerate(const MachineDescription& machine) {
        Enumerate(machine, [](DeviceCatalog&) {});
    }

    HRESULT Choose(bool startFullscreen = false) {
        return ChooseInitialSettings(&settings, *catalog, direct3D, clientRect, startFullscreen);
    }

    // Compares raw bytes, so it works for a single field as well as for the whole record, and does
    // not read the pattern as an enumeration or a pointer. One changed byte is enough for false.
    static bool IsUntouched(const void* field, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(field);
        for (std::size_t i = 0; i < size; ++i) {
            if (bytes[i] != Untouched) {
                return false;
            }
        }
        return true;
    }

    IDirect3D9* direct3D = nullptr;
    std::unique_ptr<DeviceCatalog> catalog;
    DisplaySettings settings;
    // The client area is 522 - 10 by 532 - 20, that is 512 × 512. Its corner is off the origin, so
    // code that took right and bottom for the size would give 522 × 532 and fail the test.
    RECT clientRect{10, 20, 522, 532};
};

TEST_F(StartupChoiceTest, DesktopFormatWithAHalDevice) {
    Enumerate(LoadFixture("startup_typical.json"),
              [](DeviceCatalog& c) { c.usesDepthBuffer = true; });
    ASSERT_EQ(Choose(), S_OK);
    EXPECT_TRUE(settings.isWindowed);

    // The A8R8G8B8 back buffer comes first in the catalogue but does not
    // match the X8R8G8B8 adapter format, so it is replaced.
    const ModeChoice& windowed = settings.windowedChoice;
    ASSERT_NE(windowed.combo, nullptr);
    EXPECT_EQ(windowed.combo->deviceType, D3DDEVTYPE_HAL);
    EXPECT_TRUE(windowed.combo->windowed);
    EXPECT_EQ(windowed.combo->adapterFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(windowed.combo->backBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(windowed.device->deviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(windowed.adapter->adapterOrdinal, 0u);
    EXPECT_EQ(windowed.displayMode.Width, 1024u);
    EXPECT_EQ(windowed.displayMode.Height, 768u);
    EXPECT_EQ(windowed.displayMode.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(windowed.depthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(windowed.multisampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(windowed.multisampleQuality, 0u);
    EXPECT_EQ(windowed.vertexProcessing, PURE_HARDWARE_VP);
    EXPECT_EQ(windowed.presentInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
    EXPECT_EQ(settings.windowedWidth, 512u);
    EXPECT_EQ(settings.windowedHeight, 512u);

    const ModeChoice& fullscreen = settings.fullscreenChoice;
    ASSERT_NE(fullscreen.combo, nullptr);
    EXPECT_FALSE(fullscreen.combo->windowed);
    EXPECT_EQ(fullscreen.combo->deviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(fullscreen.combo->backBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(fullscreen.displayMode.Width, 1024u);
    EXPECT_EQ(fullscreen.displayMode.Height, 768u);
    EXPECT_EQ(fullscreen.displayMode.RefreshRate, 60u);
    EXPECT_EQ(fullscreen.displayMode.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(fullscreen.multisampleQuality, 0u);
    // The halves differ here although they come from the same device type: the window presents
    // immediately, while fullscreen keeps the default interval.
    EXPECT_EQ(fullscreen.presentInterval, D3DPRESENT_INTERVAL_DEFAULT);

    // The accessors read the active half.
    EXPECT_EQ(settings.CurrentCombo(), windowed.combo);
    // Changing this flag alone turns the accessors to the other half, so a switch of mode needs no
    // new choice.
    settings.isWindowed = false;
    EXPECT_EQ(settings.CurrentCombo(), fullscreen.combo);
    EXPECT_EQ(settings.CurrentPresentInterval(), D3DPRESENT_INTERVAL_DEFAULT);
}

TEST_F(StartupChoiceTest, StartFullscreenPicksTheFullscreenHalf) {
    Enumerate(LoadFixture("startup_typical.json"));
    // This machine can fill both halves, so the request decides which one is active. Where a half
    // is missing, the one that was found decides instead, as the tests with a limited catalogue
    // show.
    ASSERT_EQ(Choose(true), S_OK);
    EXPECT_FALSE(settings.isWindowed);
    EXPECT_NE(settings.windowedChoice.combo, nullptr); // both halves are filled
}

TEST_F(StartupChoiceTest, WithoutADepthBufferTheDepthFormatIsNeverWritten) {
    // No requirement is set here, whereas the first test switches usesDepthBuffer on. Without it
    // the depth formats hold whatever was in the record before, so a reader has to look at that
    // switch first.
    Enumerate(LoadFixture("startup_typical.json"));
    ASSERT_EQ(Choose(), S_OK);
    EXPECT_TRUE(IsUntouched(&settings.windowedChoice.depthStencilFormat, sizeof(D3DFORMAT)));
    EXPECT_TRUE(IsUntouched(&settings.fullscreenChoice.depthStencilFormat, sizeof(D3DFORMAT)));
}

TEST_F(StartupChoiceTest, OnlyAReferenceDeviceServesBothHalves) {
    Enumerate(LoadFixture("startup_reference_only.json"),
              [](DeviceCatalog& c) { c.usesDepthBuffer = true; });
    // HAL devices are preferred but not demanded: with none on the machine, the reference device
    // is taken for both halves and the choice still succeeds.
    ASSERT_EQ(Choose(), S_OK);
    EXPECT_TRUE(settings.isWindowed);
    EXPECT_EQ(settings.windowedChoice.combo->deviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(settings.windowedChoice.combo->backBufferFormat, D3DFMT_A8R8G8B8);
    EXPECT_EQ(settings.fullscreenChoice.combo->deviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(settings.fullscreenChoice.combo->backBufferFormat, D3DFMT_A8R8G8B8);
    // Without immediate presentation the first interval is the default.
    EXPECT_EQ(settings.windowedChoice.presentInterval, D3DPRESENT_INTERVAL_DEFAULT);
    EXPECT_EQ(settings.windowedChoice.depthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(settings.windowedChoice.vertexProcessing, HARDWARE_VP);
}

TEST_F(StartupChoiceTest, FullscreenOnlyCatalogueStartsFullscreen) {
    Enumerate(LoadFixture("startup_typical.json"),
              [](DeviceCatalog& c) { c.requiresFullscreen = true; });
    // Choose asks for a window by default, but this catalogue has no windowed combination, so the
    // program starts fullscreen without having been asked to.
    ASSERT_EQ(Choose(), S_OK);
    EXPECT_FALSE(settings.isWindowed);
    EXPECT_NE(settings.fullscreenChoice.combo, nullptr);
    EXPECT_TRUE(IsUntouched(&settings.windowedChoice, sizeof(ModeChoice)));
    // The window size belongs to the windowed half and stays unwritten together with it.
    EXPECT_TRUE(IsUntouched(&settings.windowedWidth, sizeof(UINT)));
}

TEST_F(StartupChoiceTest, WindowedOnlyCatalogueStartsWindowedEvenWhenAskedForFullscreen) {
    Enumerate(LoadFixture("startup_typical.json"),
              [](DeviceCatalog& c) { c.requiresWindowed = true; });
    // The opposite case: the wish for fullscreen cannot be met and gives way to the window, and
    // the result is still a success.
    ASSERT_EQ(Choose(true), S_OK);
    EXPECT_TRUE(settings.isWindowed);
    EXPECT_TRUE(IsUntouched(&settings.fullscreenChoice, sizeof(ModeChoice)));
}

TEST_F(StartupChoiceTest, NothingUsableFailsAndLeavesTheRecordAlone) {
    // The limit lies above the modes of the fixture. It takes away the windowed combinations along
    // with the fullscreen ones; if either half were found, Choose would succeed.
    Enumerate(LoadFixture("startup_typical.json"),
              [](DeviceCatalog& c) { c.minFullscreenWidth = 4096; });
    EXPECT_EQ(Choose(), AppErrorNoCompatibleDevices);
    EXPECT_EQ(AppErrorNoCompatibleDevices, static_cast<HRESULT>(0x82000003u));
    // The check covers isWindowed too, so a failed choice may not write even the flag.
    EXPECT_TRUE(IsUntouched(&settings, sizeof settings));
}

TEST_F(StartupChoiceTest, WindowedSearchNeedsACombinationOnTheDesktopFormat) {
    MachineDescription machine = LoadFixture("startup_typical.json");
    // A window shares the desktop's format, so the windowed search accepts only combinations whose
    // adapter format equals it. Fullscreen sets a mode of its own and is not bound by this.
    machine.adapters[0].desktopMode.Format = D3DFMT_X1R5G5B5; // no combination has it
    Enumerate(machine);
    EXPECT_FALSE(FindBestWindowedChoice(&settings, *catalog, direct3D, clientRect, false, false));
    EXPECT_TRUE(IsUntouched(&settings, sizeof settings));
    // The fullscreen half is still found, so the program starts fullscreen.
    ASSERT_EQ(Choose(), S_OK);
    EXPECT_FALSE(settings.isWindowed);
}

TEST_F(StartupChoiceTest, RequiredDeviceTypesPassOverTheOthers) {
    Enumerate(LoadFixture("startup_typical.json"));
    // The last two arguments demand a HAL device and a reference device, in this order. With the
    // second one set, the HAL device that the first test got is passed over.
    ASSERT_TRUE(FindBestWindowedChoice(&settings, *catalog, direct3D, clientRect, false, true));
    EXPECT_EQ(settings.windowedChoice.combo->deviceType, D3DDEVTYPE_REF);
    // Only a HAL combination is replaced by a matching one: the reference
    // device keeps its first, A8R8G8B8 back buffer.
    EXPECT_EQ(settings.windowedChoice.combo->backBufferFormat, D3DFMT_A8R8G8B8);
    ASSERT_TRUE(FindBestFullscreenChoice(&settings, *catalog, direct3D, true, false));
    EXPECT_EQ(settings.fullscreenChoice.combo->deviceType, D3DDEVTYPE_HAL);

    // A fresh record, because the searches above have already filled settings.
    DisplaySettings none;
    std::memset(&none, Untouched, sizeof none);
    // No device is of both types, so demanding both finds nothing, and each search has to leave
    // the record as it was.
    EXPECT_FALSE(FindBestWindowedChoice(&none, *catalog, direct3D, clientRect, true, true));
    EXPECT_FALSE(FindBestFullscreenChoice(&none, *catalog, direct3D, true, true));
    EXPECT_TRUE(IsUntouched(&none, sizeof none));
}

TEST_F(StartupChoiceTest, FullscreenPrefersTheAdaptersDesktopFormat) {
    MachineDescription machine = LoadFixture("startup_typical.json");
    // The size stays that of the first test and only the format changes. The fullscreen choice
    // follows it from X8R8G8B8 to R5G6B5, so the format comes from the desktop and not from the
    // order of the catalogue.
    machine.adapters[0].desktopMode = {1024, 768, 60, D3DFMT_R5G6B5};
    Enumerate(machine);
    ASSERT_TRUE(FindBestFullscreenChoice(&settings, *catalog, direct3D, false, false));
    EXPECT_EQ(settings.fullscreenChoice.combo->adapterFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(settings.fullscreenChoice.displayMode.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(settings.fullscreenChoice.displayMode.Width, 1024u);
}

// The fullscreen display mode for a desktop and a list of modes, all in
// X8R8G8B8 on a HAL device.
struct ModeCase {
    const char* name;
    // The refresh rate counts as well as the size: a mode of the same size at another rate is no
    // exact match.
    D3DDISPLAYMODE desktop;
    std::vector<D3DDISPLAYMODE> modes;
    D3DDISPLAYMODE expected;
};

// Lets GoogleTest print the name of a failing case; without it the output would be the bytes of
// the structure.
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

class FullscreenModeTest : public StartupChoiceTest,
                           public ::testing::WithParamInterface<ModeCase> {};

TEST_P(FullscreenModeTest, ChoosesTheModeNearestTheDesktop) {
    const ModeCase& c = GetParam();
    MachineDescription machine = LoadFixture("startup_typical.json");
    // Desktop and modes are replaced together before the enumeration, so the fixture's own modes
    // play no part in the result.
    machine.adapters[0].desktopMode = c.desktop;
    machine.adapters[0].modes = c.modes;
    Enumerate(machine);
    ASSERT_TRUE(FindBestFullscreenChoice(&settings, *catalog, direct3D, false, false));
    const D3DDISPLAYMODE& mode = settings.fullscreenChoice.displayMode;
    EXPECT_EQ(mode.Width, c.expected.Width);
    EXPECT_EQ(mode.Height, c.expected.Height);
    // The rate is compared too, since two of the cases offer modes that differ in nothing else.
    EXPECT_EQ(mode.RefreshRate, c.expected.RefreshRate);
    EXPECT_EQ(mode.Format, c.expected.Format);
}

constexpr D3DFORMAT X8 = D3DFMT_X8R8G8B8;

// Together the cases fix the order of preference. A mode equal to the desktop in size and rate
// wins outright. Failing that, modes of the desktop's width compete: for 1280 × 960 at 75 Hz, the
// taller 1280 × 1024 beats 1280 × 960 at 60 Hz, and for 1024 × 768 at 100 Hz, the 85 Hz mode beats
// the 60 Hz one of the same size. With no mode of that width the first one stays, so a desktop of
// 1024 × 768 gets 800 × 600 although 1280 × 1024 is there.
INSTANTIATE_TEST_SUITE_P(
    Modes, FullscreenModeTest,
    ::testing::Values(ModeCase{"TallerModeOfTheDesktopWidth",
                               {1280, 960, 75, X8},
                               {{1280, 960, 60, X8}, {1280, 1024, 60, X8}},
                               {1280, 1024, 60, X8}},
                      ModeCase{"ExactDesktopMode",
                               {1280, 960, 75, X8},
                               {{1280, 960, 60, X8}, {1280, 960, 75, X8}, {1280, 1024, 60, X8}},
                               {1280, 960, 75, X8}},
                      ModeCase{"FirstModeWhenNoneHasTheDesktopWidth",
                               {1024, 768, 60, X8},
                               {{800, 600, 60, X8}, {1280, 1024, 60, X8}},
                               {800, 600, 60, X8}},
                      ModeCase{"FastestOfTheDesktopSize",
                               {1024, 768, 100, X8},
                               {{640, 480, 60, X8}, {1024, 768, 60, X8}, {1024, 768, 85, X8}},
                               {1024, 768, 85, X8}},
                      // Modes in other formats play no part.
                      ModeCase{"OnlyTheCombinationsFormat",
                               {1024, 768, 60, X8},
                               {{1024, 768, 60, D3DFMT_R5G6B5}, {800, 600, 60, X8}},
                               {800, 600, 60, X8}}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
