// The dialog font "MS Shell Dlg" at its pixel size, as Dear ImGui loads it:
// the dialog base units are measured with it, and the sdl host's chrome is
// drawn in it. Platform-internal.
#pragma once

#include <imgui.h>

#include "platform/host/host_windows.h"

namespace rd::host {

// 13 pixels at 96 DPI, scaled with the display's DPI (ChromeScale).
float DialogFontPixels();

// Adds the font to the atlas (ImGui's own font where the machine has none).
ImFont* AddDialogFont(ImFontAtlas* atlas);

} // namespace rd::host
