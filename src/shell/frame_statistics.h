// RefreshFrameStatistics: counts one drawn frame and, a little over once a
// second (the absolute time of FrameTimer), recomputes the frame rate and the
// statistics text the demo prints over the scene, for example
// "59.94 fps (512x512), X8R8G8B8 (D24S8)". The frame counter and the time of
// the last recomputation are process-wide. When the frame timer has been
// restarted after a pause, the interval starts again at the next frame.
#pragma once

#include "catalog/display_settings.h"
#include "platform/d3d9/d3d9_types.h"

// Characters of the statistics text, terminator included.
constexpr int FrameStatsLength = 90;

// fps and frameStats (FrameStatsLength characters) change only when the text
// is recomputed. Reads the active half of settings (display mode, depth/
// stencil format, multisample type).
void RefreshFrameStatistics(float* fps, char* frameStats, const D3DSURFACE_DESC& backBufferDesc,
                            const DisplaySettings& settings, bool usesDepthBuffer);

namespace rd {
// Zeroes the frame counter and the time of the last recomputation.
void ResetFrameStatisticsForTesting();
} // namespace rd
