// What a test or tool can learn of the frames presented on any host: a hook
// called at every frame, the number of frames so far, and the last frame of
// a window read back.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/win32/win32_types.h"

namespace rd::host {

// Called at every PresentFrame, after the frame is shown: the capture tool
// advances the scripted clock there and reads the frame.
using FrameHook = std::function<void(HWND window, int frameNumber)>;
void SetFrameHook(FrameHook hook);
// Frames presented so far (all windows).
int PresentedFrameCount();
// The last frame presented to `window` as RGBA8, top row first; false when
// none was presented (or it was forgotten), on either host.
bool ReadLastFrame(HWND window, std::vector<std::uint8_t>* rgba, int* width, int* height);
// Whether that frame was drawn straight into the window's framebuffer (and
// not handed over as a texture to copy).
bool FrameDrawnInWindow(HWND window);

} // namespace rd::host
