// The program's resources as data: what a resource compiler would have put
// into the executable. LoadMenuA, LoadAcceleratorsA, DialogBoxParamA and
// LoadIconA find them by integer id (MAKEINTRESOURCEA) in the table that the
// program's resources library (src/resources) provides; a name that is not
// there fails as on the platform, with ERROR_RESOURCE_NAME_NOT_FOUND.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

namespace rd::win32 {

// A menu as a tree: a popup item holds its own items.
struct MenuItemResource {
    const char* text;              // "&File", "E&xit\tESC"; nullptr for a separator
    WORD id;                       // command id of an item; 0 for popups and separators
    UINT flags;                    // MF_POPUP, MF_SEPARATOR, MF_GRAYED
    const MenuItemResource* items; // a popup's items
    int itemCount;
};
struct MenuResource {
    WORD id;
    const MenuItemResource* items;
    int itemCount;
};

struct AcceleratorResource {
    WORD id;
    const ACCEL* entries;
    int entryCount;
};

// The control kinds a dialog template uses, with the class they stand for
// ("STATIC", "BUTTON", "COMBOBOX").
enum class ControlKind { Static, GroupBox, PushButton, DefPushButton, AutoRadioButton, ComboBox };

struct DialogControlResource {
    ControlKind kind;
    int id; // -1 for labels and group boxes
    const char* text;
    short x, y, cx, cy; // dialog units
    DWORD style;        // WS_ and the class's own styles, as a template gives them
};
struct DialogResource {
    WORD id;
    DWORD style;
    const char* caption;
    short cx, cy; // dialog units
    const char* fontFace;
    int fontPoints;
    const DialogControlResource* controls;
    int controlCount;
};

// An icon as 32-bit pixels 0xAARRGGBB, top row first.
struct IconResource {
    WORD id;
    int width, height;
    const std::uint32_t* pixels;
};

struct ResourceTable {
    const MenuResource* menus;
    int menuCount;
    const AcceleratorResource* accelerators;
    int acceleratorCount;
    const DialogResource* dialogs;
    int dialogCount;
    const IconResource* icons;
    int iconCount;
};

// The program's resource table (defined by the resources library).
const ResourceTable& ProgramResources();

// Lookups by MAKEINTRESOURCEA id; nullptr when the name is not an integer id
// or nothing has that id.
const MenuResource* FindMenuResource(LPCSTR name);
const AcceleratorResource* FindAcceleratorResource(LPCSTR name);
const DialogResource* FindDialogResource(LPCSTR name);
const IconResource* FindIconResource(LPCSTR name);

} // namespace rd::win32
