// The program's resources: icon 101, accelerator table 113, menu 141 and the
// "Direct3D Settings" dialog 144, as a resource script would define them.
#include "platform/win32/gdi.h"
#include "platform/win32/resources.h"
#include "platform/win32/win32.h"
#include "resources/icon_image.h"
#include "resources/resource_ids.h"

namespace {

using rd::win32::ControlKind;
using rd::win32::DialogControlResource;
using rd::win32::MenuItemResource;

// Each row gives text, command, flags, submenu and submenu length. The part after \t is only shown
// beside the item; the key itself works through kMainAccelerators, so a changed shortcut has to be
// changed in both tables.
const MenuItemResource kFileItems[] = {
    {"Config &display...\tF2", CommandChangeDevice, MF_STRING, nullptr, 0},
    {nullptr, 0, MF_SEPARATOR, nullptr, 0},
    {"E&xit\tESC", CommandExit, MF_STRING, nullptr, 0},
};
// The popup opens kFileItems and sends no command of its own, hence the id 0. The 3 is a
// hand-written count that must follow the rows of kFileItems, separator included.
const MenuItemResource kMainMenuItems[] = {
    {"&File", 0, MF_POPUP, kFileItems, 3},
};
const rd::win32::MenuResource kMenus[] = {{ResourceMenuMain, kMainMenuItems, 1}};

// FVIRTKEY makes the second field a virtual-key code; for letters that code equals the capital, so
// 'X' has to stay upper case. Escape and Alt+X share one command, while Alt+Enter has no menu
// item.
const ACCEL kMainAccelerators[] = {
    {FVIRTKEY | FNOINVERT, VK_ESCAPE, CommandExit},
    {FVIRTKEY | FNOINVERT, VK_F2, CommandChangeDevice},
    {FVIRTKEY | FALT | FNOINVERT, VK_RETURN, CommandToggleFullscreen},
    {FVIRTKEY | FALT | FNOINVERT, 'X', CommandExit},
};
// The 4 must match the rows of kMainAccelerators.
const rd::win32::AcceleratorResource kAccelerators[] = {
    {ResourceAccelerators, kMainAccelerators, 4}};

constexpr DWORD kLabel = SS_LEFT | WS_CHILD | WS_VISIBLE;
constexpr DWORD kGroup = BS_GROUPBOX | WS_CHILD | WS_VISIBLE;
// CBS_DROPDOWNLIST allows no typed text, so a selection is one of the listed items and carries
// that item's datum.
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP;
// Auto radio buttons clear the others of their group when clicked; the group starts at the control
// that adds WS_GROUP.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// Order matters here: it is the tab order, and in Win32 a label's & key moves the focus to the
// next control that can take it, so each label stands directly before its combo box. Labels and
// frames use -1 because no code looks them up. The combo boxes' heights include the dropped-down
// list.
const DialogControlResource kSettingsControls[] = {
    {ControlKind::GroupBox, -1, "Adapter and device", 5, 5, 276, 47, kGroup},
    {ControlKind::Static, -1, "Display &Adapter:", 16, 17, 98, 10, kLabel},
    {ControlKind::ComboBox, IdcAdapterCombo, "", 124, 15, 149, 100, kCombo},
    {ControlKind::Static, -1, "Render &Device:", 16, 34, 98, 10, kLabel},
    {ControlKind::ComboBox, IdcDeviceCombo, "", 124, 32, 149, 100, kCombo},
    {ControlKind::GroupBox, -1, "Display mode settings", 5, 56, 276, 98, kGroup},
    {ControlKind::AutoRadioButton, IdcWindowedRadio, "&Windowed", 16, 68, 98, 15,
     kRadio | WS_GROUP},
    {ControlKind::AutoRadioButton, IdcFullscreenRadio, "&Fullscreen", 16, 83, 98, 15, kRadio},
    {ControlKind::Static, -1, "Adapter F&ormat:", 16, 103, 98, 8, kLabel},
    {ControlKind::ComboBox, IdcAdapterFormatCombo, "", 124, 101, 149, 204, kCombo},
    {ControlKind::Static, -1, "&Resolution:", 16, 120, 98, 8, kLabel},
    {ControlKind::ComboBox, IdcResolutionCombo, "", 124, 118, 149, 204, kCombo},
    {ControlKind::Static, -1, "R&efresh Rate:", 16, 137, 98, 8, kLabel},
    {ControlKind::ComboBox, IdcRefreshRateCombo, "", 124, 135, 149, 204, kCombo},
    {ControlKind::GroupBox, -1, "Device settings", 7, 158, 274, 118, kGroup},
    {ControlKind::Static, -1, "&Back Buffer Format:", 16, 173, 98, 8, kLabel},
    {ControlKind::ComboBox, IdcBackBufferFormatCombo, "", 124, 170, 149, 100, kCombo},
    {ControlKind::Static, -1, "De&pth/Stencil Buffer Format:", 16, 190, 98, 8, kLabel},
    {ControlKind::ComboBox, IdcDepthStencilCombo, "", 124, 187, 149, 100, kCombo},
    {ControlKind::Static, -1, "&Multisample Type:", 16, 207, 98, 10, kLabel},
    {ControlKind::ComboBox, IdcMultisampleTypeCombo, "", 124, 204, 149, 100, kCombo},
    {ControlKind::Static, -1, "Multisample &Quality:", 16, 224, 98, 8, kLabel},
    {ControlKind::ComboBox, IdcMultisampleQualityCombo, "", 124, 221, 149, 100, kCombo},
    {ControlKind::Static, -1, "&Vertex Processing:", 16, 241, 98, 8, kLabel},
    {ControlKind::ComboBox, IdcVertexProcessingCombo, "", 124, 238, 149, 100, kCombo},
    {ControlKind::Static, -1, "Present &Interval:", 16, 258, 98, 8, kLabel},
    {ControlKind::ComboBox, IdcPresentIntervalCombo, "", 124, 255, 149, 100, kCombo},
    {ControlKind::DefPushButton, IDOK, "OK", 86, 286, 50, 14,
     BS_DEFPUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_TABSTOP},
    {ControlKind::PushButton, IDCANCEL, "Cancel", 152, 286, 50, 14,
     BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_TABSTOP},
};
// The control count is computed, so rows can be added to kSettingsControls without touching it.
// The layout must fit 289 by 302: the buttons end at 286 + 14 = 300.
const rd::win32::DialogResource kDialogs[] = {
    {ResourceSettingsDialog, 0x80C808C0u, "Direct3D Settings", 289, 302, "MS Shell Dlg", 8,
     kSettingsControls, static_cast<int>(sizeof kSettingsControls / sizeof kSettingsControls[0])},
};

// IconPixels builds the picture on its first call and keeps it in a function static, so the
// pointer stored here stays valid. This array must stand above kIconsRegistered, which reads it
// during start-up.
const rd::win32::IconResource kIcons[] = {
    {ResourceIconMain, rd::resources::kIconSize, rd::resources::kIconSize,
     rd::resources::IconPixels()},
};

// Pairs of array and length, with each 1 counted by hand; a second menu or dialog needs its number
// raised.
const rd::win32::ResourceTable kTable = {kMenus, 1, kAccelerators, 1, kDialogs, 1, kIcons, 1};

// LoadIconA finds icons among the images registered with GDI; the program's
// own are there from the start, as they would be in its executable.
const bool kIconsRegistered = [] {
    // The registration call stands left of && so that it runs for every icon, even after an
    // earlier one has failed.
    bool all = true;
    for (const auto& icon : kIcons)
        all = rd::win32::RegisterIconImage(icon.id, icon.width, icon.height, icon.pixels) && all;
    return all;
}();

} // namespace

namespace rd::win32 {
// Hands out the table by reference; it and the arrays it points to are statics, so callers may
// keep the pointers.
const ResourceTable& ProgramResources() {
    return kTable;
}
} // namespace rd::win32
