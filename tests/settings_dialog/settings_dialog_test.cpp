// The "Direct3D Settings" dialog on catalogues of described machines: what
// each list shows when it opens, how a choice cascades down the lists, and
// what the working copy holds when OK or Cancel ends it. The script stands
// for the user; checks run inside the dialog's own loop.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "catalog/device_catalog.h"
#include "settings_dialog/settings_dialog.h"
#include "shell/initial_settings.h"
#include "shell_test_support.h"

namespace rd::test {
namespace {

using namespace rd::host::script;
using rd::host::ScriptStep;
using Items = std::vector<std::string>;

// Each test loads a described machine, plays a script of user steps against the modal dialog and
// compares the settings that come out with those that went in. Load must run first, because it
// builds the catalogue and fills `initial`; Run then opens a dialog on both and copies the result
// to `final`. The settings have a windowed and a fullscreen half, and many checks are about which
// half a step may touch. Both halves point at adapters, devices and combinations, so a byte
// comparison also shows that the same objects are still chosen.
class SettingsDialogTest : public ShellTest {
protected:
    void TearDown() override {
        // The catalogue was given the Direct3D pointer, so it is destroyed before that pointer is
        // released. The null check covers a test whose Load stopped before the object was made.
        catalog.reset();
        if (direct3D != nullptr) {
            direct3D->Release();
        }
        ShellTest::TearDown();
    }

    // The machine's catalogue and the startup choice on it, as the shell
    // makes them for a 512 × 512 client area.
    void Load(const char* machine, bool usesDepthBuffer = true, bool startFullscreen = false) {
        UseMachine(machine);
        direct3D = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(direct3D, nullptr);
        catalog = std::make_unique<DeviceCatalog>();
        // The depth-buffer setting and the Direct3D object are both in place before Enumerate
        // builds the catalogue.
        catalog->usesDepthBuffer = usesDepthBuffer;
        catalog->SetDirect3D(direct3D);
        ASSERT_EQ(catalog->Enumerate(), S_OK);
        const RECT client = {0, 0, 512, 512};
        // Starting from zeroes means a half that ChooseInitialSettings cannot fill keeps a null
        // combination, which the last test relies on.
        initial = {};
        // The marker 0x1234 goes in before the startup choice is made, so a stray write by that
        // step or later by the dialog would replace it and be noticed.
        if (!usesDepthBuffer) {
            // Never written when no depth buffer is used.
            initial.windowedChoice.depthStencilFormat = static_cast<D3DFORMAT>(0x1234);
            initial.fullscreenChoice.depthStencilFormat = static_cast<D3DFORMAT>(0x1234);
        }
        ASSERT_EQ(ChooseInitialSettings(&initial, *catalog, direct3D, client, startFullscreen),
                  S_OK);
    }

    // Runs the dialog on `initial` with the script; final holds the working
    // copy afterwards.
    INT_PTR Run(std::vector<ScriptStep> steps) {
        // Every call makes a new dialog from `initial`, so one test can run several scripts from
        // the same starting point.
        SettingsDialog dialog(catalog.get(), initial);
        // RunModal does not return until the dialog has ended, so the steps must be queued
        // beforehand, and the script must contain one that ends it.
        rd::host::RunScript(std::move(steps));
        const INT_PTR result = dialog.RunModal(nullptr);
        // The working copy is fetched whatever the result was, so `final` is also filled after
        // Cancel.
        dialog.GetFinalSettings(&final);
        return result;
    }

    // A plain COM pointer holding the reference from Direct3DCreate9; TearDown gives it back.
    IDirect3D9* direct3D = nullptr;
    std::unique_ptr<DeviceCatalog> catalog;
    DisplaySettings initial = {};
    DisplaySettings final = {};
};

// Only BST_CHECKED counts as checked; any other state reads as false.
bool Checked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// The startup choice is windowed here, so the dialog opens on the windowed half. The first step
// only looks and the second presses OK, which means any difference in `final` was made by the
// dialog while filling its lists.
TEST_F(SettingsDialogTest, OpensWithEveryListShowingTheCurrentSettings) {
    Load("dialog_machine.json");
    const INT_PTR result = Run(
        {WhenDialogOpens(Call([] {
             HWND d = OpenDialog();
             // A failed ASSERT leaves only this lambda. The OK step stays in the script and can
             // still end the dialog.
             ASSERT_NE(GetDlgItem(d, IdcAdapterCombo), nullptr);
             EXPECT_EQ(ComboItems(d, IdcAdapterCombo), Items{"Test Adapter"});
             EXPECT_EQ(ComboSelection(d, IdcAdapterCombo), "Test Adapter");
             EXPECT_EQ(ComboItems(d, IdcDeviceCombo), (Items{"D3DDEVTYPE_HAL", "D3DDEVTYPE_REF"}));
             EXPECT_EQ(ComboSelection(d, IdcDeviceCombo), "D3DDEVTYPE_HAL");
             EXPECT_TRUE(Checked(d, IdcWindowedRadio));
             EXPECT_FALSE(Checked(d, IdcFullscreenRadio));
             EXPECT_TRUE(ControlEnabled(d, IdcWindowedRadio));
             EXPECT_TRUE(ControlEnabled(d, IdcFullscreenRadio));
             // The desktop mode, one disabled entry each.
             EXPECT_EQ(ComboItems(d, IdcAdapterFormatCombo), Items{"D3DFMT_X8R8G8B8"});
             EXPECT_EQ(ComboItems(d, IdcResolutionCombo), Items{"1024 by 768"});
             // A resolution entry keeps its size as item data, with the width in the low word and
             // the height in the high word: 0x0400 is 1024 and 0x0300 is 768.
             EXPECT_EQ(ComboSelectionData(d, IdcResolutionCombo), 0x03000400u);
             EXPECT_EQ(ComboItems(d, IdcRefreshRateCombo), Items{"60 Hz"});
             // Windowed mode cannot change the desktop mode, so these lists are disabled, but each
             // must still hold one selected entry instead of being blank.
             for (int id : {IdcAdapterFormatCombo, IdcResolutionCombo, IdcRefreshRateCombo}) {
                 EXPECT_FALSE(ControlEnabled(d, id)) << id;
                 EXPECT_EQ(ComboItems(d, id).size(), 1u) << id;
                 EXPECT_FALSE(ComboSelection(d, id).empty()) << id;
             }
             EXPECT_EQ(ComboItems(d, IdcBackBufferFormatCombo),
                       (Items{"D3DFMT_A8R8G8B8", "D3DFMT_X8R8G8B8"}));
             // The selected format is the second entry, which shows that the selection follows the
             // settings and does not just fall on the first item.
             EXPECT_EQ(ComboSelection(d, IdcBackBufferFormatCombo), "D3DFMT_X8R8G8B8");
             EXPECT_EQ(ComboItems(d, IdcDepthStencilCombo), (Items{"D3DFMT_D16", "D3DFMT_D24S8"}));
             EXPECT_EQ(ComboSelection(d, IdcDepthStencilCombo), "D3DFMT_D16");
             EXPECT_EQ(ComboSelection(d, IdcMultisampleTypeCombo), "D3DMULTISAMPLE_NONE");
             EXPECT_EQ(ComboItems(d, IdcMultisampleQualityCombo), Items{"0"});
             EXPECT_EQ(ComboSelection(d, IdcMultisampleQualityCombo), "0");
             EXPECT_EQ(ComboSelection(d, IdcVertexProcessingCombo), "HARDWARE_VP");
             EXPECT_EQ(ComboSelection(d, IdcPresentIntervalCombo), "D3DPRESENT_INTERVAL_IMMEDIATE");
         })),
         WhenDialogOpens(Click(IDOK))});
    // The dialog's result is the id of the button that ended it.
    EXPECT_EQ(result, IDOK);
    // The cascade settles on exactly what it was shown.
    EXPECT_EQ(std::memcmp(&final, &initial, sizeof(final)), 0);
}

TEST_F(SettingsDialogTest, OpensFullscreenOnTheChosenModeWithEachAdapterFormatOnce) {
    Load("dialog_machine.json");
    // Load chose windowed mode, so the test switches the settings to fullscreen by hand before the
    // dialog is built. Size and rate are replaced, while the mode's format stays as Load chose it.
    initial.isWindowed = false;
    initial.fullscreenChoice.displayMode.Width = 800;
    initial.fullscreenChoice.displayMode.Height = 600;
    initial.fullscreenChoice.displayMode.RefreshRate = 75;
    const INT_PTR result =
        Run({WhenDialogOpens(Call([] {
                 HWND d = OpenDialog();
                 EXPECT_TRUE(Checked(d, IdcFullscreenRadio));
                 EXPECT_EQ(ComboItems(d, IdcAdapterFormatCombo),
                           (Items{"D3DFMT_X8R8G8B8", "D3DFMT_R5G6B5"}));
                 EXPECT_EQ(ComboSelection(d, IdcAdapterFormatCombo), "D3DFMT_X8R8G8B8");
                 EXPECT_EQ(ComboSelection(d, IdcResolutionCombo), "800 by 600");
                 // 75 Hz is the second entry, so a dialog that merely picked the first rate would
                 // show 60 Hz and fail.
                 EXPECT_EQ(ComboItems(d, IdcRefreshRateCombo), (Items{"60 Hz", "75 Hz"}));
                 EXPECT_EQ(ComboSelection(d, IdcRefreshRateCombo), "75 Hz");
                 for (int id : {IdcAdapterFormatCombo, IdcResolutionCombo, IdcRefreshRateCombo}) {
                     EXPECT_TRUE(ControlEnabled(d, id)) << id;
                 }
             })),
             WhenDialogOpens(Click(IDOK))});
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(std::memcmp(&final, &initial, sizeof(final)), 0);
}

// Goes to fullscreen and back within one dialog. Each click is followed by a separate step that
// inspects the lists, so the check sees them after the click has been handled.
TEST_F(SettingsDialogTest, SwitchingModesRefillsTheModeLists) {
    Load("dialog_machine.json");
    const INT_PTR result =
        Run({WhenDialogOpens(Click(IdcFullscreenRadio)), WhenDialogOpens(Call([] {
                 HWND d = OpenDialog();
                 EXPECT_FALSE(Checked(d, IdcWindowedRadio));
                 EXPECT_EQ(ComboItems(d, IdcAdapterFormatCombo),
                           (Items{"D3DFMT_X8R8G8B8", "D3DFMT_R5G6B5"}));
                 EXPECT_TRUE(ControlEnabled(d, IdcResolutionCombo));
                 EXPECT_EQ(ComboItems(d, IdcResolutionCombo),
                           (Items{"640 by 480", "800 by 600", "1024 by 768"}));
                 // The largest mode is last in the list, so being selected shows that the
                 // fullscreen half's own mode was looked up after the refill.
                 EXPECT_EQ(ComboSelection(d, IdcResolutionCombo), "1024 by 768");
             })),
             WhenDialogOpens(Click(IdcWindowedRadio)), WhenDialogOpens(Call([] {
                 HWND d = OpenDialog();
                 // Returning to windowed must empty the lists of fullscreen modes again, leaving
                 // just the desktop entry in each.
                 for (int id : {IdcAdapterFormatCombo, IdcResolutionCombo, IdcRefreshRateCombo}) {
                     EXPECT_FALSE(ControlEnabled(d, id)) << id;
                     EXPECT_EQ(ComboItems(d, id).size(), 1u) << id;
                 }
                 EXPECT_EQ(ComboSelection(d, IdcResolutionCombo), "1024 by 768");
             })),
             WhenDialogOpens(Click(IDOK))});
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(final.isWindowed);
    // Only the windowed half has to match byte for byte, as the visit to fullscreen worked on the
    // other half.
    EXPECT_EQ(
        std::memcmp(&final.windowedChoice, &initial.windowedChoice, sizeof(final.windowedChoice)),
        0);
}

TEST_F(SettingsDialogTest, AChoiceCascadesDownToTheCombinationAndItsOptions) {
    Load("dialog_machine.json");
    // The picks go from the top list downwards, because a choice refills the lists below it and a
    // lower pick made earlier could be lost.
    const INT_PTR result = Run({
        WhenDialogOpens(Click(IdcFullscreenRadio)),
        WhenDialogOpens(SelectComboText(IdcAdapterFormatCombo, "D3DFMT_R5G6B5")),
        WhenDialogOpens(Call([] {
            HWND d = OpenDialog();
            // The 16-bit format has no 1024 by 768 mode on this machine, so the resolution that
            // was selected before has to disappear along with the old back-buffer formats.
            EXPECT_EQ(ComboItems(d, IdcResolutionCombo), (Items{"640 by 480", "800 by 600"}));
            EXPECT_EQ(ComboItems(d, IdcBackBufferFormatCombo), Items{"D3DFMT_R5G6B5"});
        })),
        WhenDialogOpens(SelectComboText(IdcResolutionCombo, "640 by 480")),
        WhenDialogOpens(Call([] {
            // A rate of 0 is the default rate.
            EXPECT_EQ(ComboItems(OpenDialog(), IdcRefreshRateCombo), Items{"Default Rate"});
        })),
        WhenDialogOpens(SelectComboText(IdcMultisampleTypeCombo, "D3DMULTISAMPLE_4_SAMPLES")),
        WhenDialogOpens(Call([] {
            // The quality list counts from 0, so three levels appear as 0, 1 and 2. The next step
            // takes the highest.
            EXPECT_EQ(ComboItems(OpenDialog(), IdcMultisampleQualityCombo), (Items{"0", "1", "2"}));
        })),
        WhenDialogOpens(SelectComboText(IdcMultisampleQualityCombo, "2")),
        WhenDialogOpens(SelectComboText(IdcVertexProcessingCombo, "SOFTWARE_VP")),
        WhenDialogOpens(SelectComboText(IdcPresentIntervalCombo, "D3DPRESENT_INTERVAL_ONE")),
        WhenDialogOpens(Click(IDOK)),
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(final.isWindowed);
    const ModeChoice& f = final.fullscreenChoice;
    // The combination is a pointer that may be null, so the test stops here before reading through
    // it.
    ASSERT_NE(f.combo, nullptr);
    // The combination must be the one matching the chosen formats, and the display mode must carry
    // the same adapter format.
    EXPECT_EQ(f.combo->adapterFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(f.combo->backBufferFormat, D3DFMT_R5G6B5);
    EXPECT_FALSE(f.combo->windowed);
    EXPECT_EQ(f.displayMode.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(f.displayMode.Width, 640u);
    EXPECT_EQ(f.displayMode.Height, 480u);
    // The entry shown as the default rate is stored as 0, not as a real frequency.
    EXPECT_EQ(f.displayMode.RefreshRate, 0u);
    EXPECT_EQ(f.multisampleType, D3DMULTISAMPLE_4_SAMPLES);
    EXPECT_EQ(f.multisampleQuality, 2u);
    EXPECT_EQ(f.vertexProcessing, SOFTWARE_VP);
    // D3DPRESENT_INTERVAL_ONE has the value 1.
    EXPECT_EQ(f.presentInterval, 1u);
    // The windowed half is where it was.
    EXPECT_EQ(
        std::memcmp(&final.windowedChoice, &initial.windowedChoice, sizeof(final.windowedChoice)),
        0);
}

TEST_F(SettingsDialogTest, ConflictingMultisampleTypesAreLeftOut) {
    Load("dialog_machine.json");
    // The two lists differ only in the four-sample type, which D16 supports and D24S8 does not.
    // The lambdas below capture them by reference, which works because Run finishes before they go
    // out of scope.
    const Items withFour = {"D3DMULTISAMPLE_NONE", "D3DMULTISAMPLE_NONMASKABLE",
                            "D3DMULTISAMPLE_4_SAMPLES"};
    const Items withoutFour = {"D3DMULTISAMPLE_NONE", "D3DMULTISAMPLE_NONMASKABLE"};
    const INT_PTR result = Run({
        WhenDialogOpens(
            Call([&] { EXPECT_EQ(ComboItems(OpenDialog(), IdcMultisampleTypeCombo), withFour); })),
        WhenDialogOpens(SelectComboText(IdcMultisampleTypeCombo, "D3DMULTISAMPLE_4_SAMPLES")),
        // D24S8 cannot take four samples: the type goes, and the first stays.
        WhenDialogOpens(SelectComboText(IdcDepthStencilCombo, "D3DFMT_D24S8")),
        WhenDialogOpens(Call([&] {
            HWND d = OpenDialog();
            // Four samples was the selected type when the depth format changed. Removing it must
            // leave a valid selection, which is the first entry, not an empty one.
            EXPECT_EQ(ComboItems(d, IdcMultisampleTypeCombo), withoutFour);
            EXPECT_EQ(ComboSelection(d, IdcMultisampleTypeCombo), "D3DMULTISAMPLE_NONE");
        })),
        WhenDialogOpens(SelectComboText(IdcDepthStencilCombo, "D3DFMT_D16")),
        WhenDialogOpens(
            Call([&] { EXPECT_EQ(ComboItems(OpenDialog(), IdcMultisampleTypeCombo), withFour); })),
        WhenDialogOpens(SelectComboText(IdcMultisampleTypeCombo, "D3DMULTISAMPLE_NONMASKABLE")),
        WhenDialogOpens(Call([&] {
            // Several quality levels for the non-maskable type.
            EXPECT_EQ(ComboItems(OpenDialog(), IdcMultisampleQualityCombo),
                      (Items{"0", "1", "2", "3"}));
        })),
        WhenDialogOpens(Click(IDOK)),
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(final.windowedChoice.depthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(final.windowedChoice.multisampleType, D3DMULTISAMPLE_NONMASKABLE);
    // The last type was chosen without picking a quality, so the stored quality is the first
    // level, 0.
    EXPECT_EQ(final.windowedChoice.multisampleQuality, 0u);
}

// The script never clicks the fullscreen button. Picking a device without windowed combinations
// has to switch the mode, the two buttons and the half being edited by itself.
TEST_F(SettingsDialogTest, AFullscreenOnlyDeviceDisablesWindowedAndEditsTheFullscreenHalf) {
    Load("dialog_machine.json");
    const INT_PTR result = Run({
        WhenDialogOpens(SelectComboText(IdcDeviceCombo, "D3DDEVTYPE_REF")),
        WhenDialogOpens(Call([] {
            HWND d = OpenDialog();
            EXPECT_FALSE(ControlEnabled(d, IdcWindowedRadio));
            EXPECT_TRUE(ControlEnabled(d, IdcFullscreenRadio));
            EXPECT_TRUE(Checked(d, IdcFullscreenRadio));
            EXPECT_FALSE(Checked(d, IdcWindowedRadio));
        })),
        WhenDialogOpens(Click(IDOK)),
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(final.isWindowed);
    // A combination must have been found for the new device without further choices, and it must
    // name that device type.
    ASSERT_NE(final.fullscreenChoice.combo, nullptr);
    EXPECT_EQ(final.fullscreenChoice.device->deviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(final.fullscreenChoice.combo->deviceType, D3DDEVTYPE_REF);
    // The device was picked while the windowed half was active, so that
    // half names it too; its combination and mode stay as they were.
    EXPECT_EQ(final.windowedChoice.device, final.fullscreenChoice.device);
    // These are compared with `initial` because the windowed half was no longer being edited once
    // the mode had switched.
    EXPECT_EQ(final.windowedChoice.combo, initial.windowedChoice.combo);
    EXPECT_EQ(std::memcmp(&final.windowedChoice.displayMode, &initial.windowedChoice.displayMode,
                          sizeof(D3DDISPLAYMODE)),
              0);
}

TEST_F(SettingsDialogTest, WithoutADepthBufferTheDepthListIsNotUsedAndNeverWritten) {
    Load("dialog_machine.json", /*usesDepthBuffer=*/false);
    // The script visits both modes before OK, so both halves pass through the code that fills the
    // lists.
    const INT_PTR result =
        Run({WhenDialogOpens(Call([] {
                 HWND d = OpenDialog();
                 EXPECT_FALSE(ControlEnabled(d, IdcDepthStencilCombo));
                 EXPECT_EQ(ComboItems(d, IdcDepthStencilCombo), Items{"(not used)"});
                 // The placeholder entry carries 0 as its data. Were it read back as a format, the
                 // 0x1234 marker would become 0, so the two checks after the run can tell a write
                 // from no write.
                 EXPECT_EQ(ComboSelectionData(d, IdcDepthStencilCombo), 0u);
             })),
             WhenDialogOpens(Click(IdcFullscreenRadio)), WhenDialogOpens(Click(IDOK))});
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(final.windowedChoice.depthStencilFormat, static_cast<D3DFORMAT>(0x1234));
    EXPECT_EQ(final.fullscreenChoice.depthStencilFormat, static_cast<D3DFORMAT>(0x1234));
}

TEST_F(SettingsDialogTest, CancelAfterChangesReturnsCancel) {
    Load("dialog_machine.json");
    // The button, the Escape key and the close box are three ways to leave, and all must give the
    // same result.
    const std::vector<ScriptStep> endings[] = {
        {WhenDialogOpens(Click(IDCANCEL))},
        {WhenDialogOpens(DialogEscape())},
        {WhenDialogOpens(DialogCloseBox())},
    };
    for (const auto& ending : endings) {
        // Each round first makes two real changes, so the cancel comes from a dialog whose working
        // copy already differs from its start. The steps are built anew for every ending.
        std::vector<ScriptStep> steps = {
            WhenDialogOpens(Click(IdcFullscreenRadio)),
            WhenDialogOpens(SelectComboText(IdcResolutionCombo, "640 by 480")),
        };
        steps.insert(steps.end(), ending.begin(), ending.end());
        EXPECT_EQ(Run(steps), IDCANCEL);
    }
}

// Changing the adapter in windowed mode moves the adapter and the combination to the second
// adapter, but must leave the display mode alone.
TEST_F(SettingsDialogTest, TheWindowedModeStaysTheDesktopModeOfTheDefaultAdapter) {
    Load("two_adapters.json");
    // Kept aside before the run as the mode that the windowed half must still hold at the end.
    const D3DDISPLAYMODE desktop = initial.windowedChoice.displayMode;
    const INT_PTR result = Run({
        WhenDialogOpens(SelectComboText(IdcAdapterCombo, "Second Adapter")),
        WhenDialogOpens(Call([] {
            HWND d = OpenDialog();
            EXPECT_EQ(ComboSelection(d, IdcAdapterCombo), "Second Adapter");
            EXPECT_TRUE(Checked(d, IdcWindowedRadio));
            // The list still shows the single desktop mode after the change, not the second
            // adapter's own modes.
            EXPECT_EQ(ComboItems(d, IdcResolutionCombo), Items{"1024 by 768"});
        })),
        WhenDialogOpens(Click(IDOK)),
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(std::memcmp(&final.windowedChoice.displayMode, &desktop, sizeof(desktop)), 0);
    ASSERT_NE(final.windowedChoice.adapter, nullptr);
    // Adapter ordinals count from 0, so 1 is the second adapter.
    EXPECT_EQ(final.windowedChoice.adapter->adapterOrdinal, 1u);
    EXPECT_EQ(final.windowedChoice.combo->adapterOrdinal, 1u);
}

TEST_F(SettingsDialogTest, OKWaitsWhileTheChosenHalfHasNoCombination) {
    // Windowed rendering exists only on a format that is not the desktop's:
    // the windowed half was never filled, and choosing it finds no
    // back-buffer format on the desktop format.
    Load("no_windowed_on_desktop.json");
    // These two checks confirm what the test depends on. Load asked for a windowed start, yet the
    // startup choice fell to fullscreen and left the windowed combination null. If the machine
    // description stopped giving that, the test would end here instead of passing for the wrong
    // reason.
    ASSERT_FALSE(initial.isWindowed);
    ASSERT_EQ(initial.windowedChoice.combo, nullptr);
    // Set by the step that follows the first OK click. It starts false, so the test also fails if
    // the dialog has closed and that step never runs.
    bool stillOpen = false;
    // The first OK comes while the windowed half has no combination and must not end the dialog.
    // After the switch back to fullscreen, which has one, the second OK does.
    const INT_PTR result = Run({
        WhenDialogOpens(Click(IdcWindowedRadio)),
        WhenDialogOpens(
            Call([] { EXPECT_TRUE(ComboItems(OpenDialog(), IdcBackBufferFormatCombo).empty()); })),
        WhenDialogOpens(Click(IDOK)),
        WhenDialogOpens(
            Call([&] { stillOpen = GetDlgItem(OpenDialog(), IdcAdapterCombo) != nullptr; })),
        WhenDialogOpens(Click(IdcFullscreenRadio)),
        WhenDialogOpens(Click(IDOK)),
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(final.isWindowed);
    // Trying windowed mode must not have cost the fullscreen half its combination.
    EXPECT_NE(final.fullscreenChoice.combo, nullptr);
}

} // namespace
} // namespace rd::test
