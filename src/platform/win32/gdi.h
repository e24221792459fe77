// What the GDI subset offers the rest of the platform layer beyond the Win32
// calls themselves: the image of a cursor or icon (for the window layer's
// SetCursor and the host), icon images registered by resource id, the
// client-area image that window DCs draw into, and a brush's colour (for
// background erasing).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/win32_types.h"

namespace rd::win32 {

// A cursor or icon as a straight-alpha 0xAARRGGBB image, top row first.
// Monochrome cursors become opaque where their AND mask is clear and fully
// transparent where it is set; screen-inverting pixels (AND and XOR both set)
// are shown opaque black, since nothing here can invert what lies below.
struct CursorImageData {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    bool isIcon = false;
    std::vector<std::uint32_t> argb;
};
bool CursorImage(HICON cursor, CursorImageData* image);

// Icons of the program's resources. The resource table registers each icon
// image by its id (0xAARRGGBB, top row first); LoadIconA(instance, id) then
// returns one shared handle per id. Registering an id again replaces the
// image for later loads only. False for a bad size or no pixels.
bool RegisterIconImage(int id, int width, int height, const std::uint32_t* argb);

// The window DCs' image of a window's client area (0x00RRGGBB, top row first,
// width × height); false when no DC was ever taken on the window.
bool WindowSurfaceImage(HWND window, std::vector<std::uint32_t>* pixels, int* width, int* height);
// The window is going away: its client-area image is dropped.
void ForgetWindowSurface(HWND window);

// The colour of a solid brush (stock or created); false for anything else or
// for the hollow brush.
bool BrushColor(HBRUSH brush, COLORREF* color);

} // namespace rd::win32
