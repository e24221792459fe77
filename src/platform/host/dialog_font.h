// The dialog font "MS Shell Dlg" at its pixel size, as Dear ImGui loads it:
// the dialog base units are measured with it, and the sdl host's chrome is
// drawn in it. Platform-internal.
#pragma once

#include <imgui.h>

namespace rd::host {

constexpr float kDialogFontPixels = 13.0f;

// Adds the font to the atlas (ImGui's own font where the machine has none).
ImFont* AddDialogFont(ImFontAtlas* atlas);

} // namespace rd::host
