#include "shell/frame_statistics.h"

#include <cstdio>

#include "util/d3d_helpers.h"
#include "util/frame_timer.h"

namespace {

float lastStatsTime = 0.0f;
int framesSinceStats = 0;
// The frame timer's restarts as of the previous frame; none seen yet before
// the first frame.
bool seenFrame = false;
std::uint64_t timerRestarts = 0;

// Copies at most size - 1 characters and terminates.
void CopyCut(char* destination, std::size_t size, const char* source) {
    std::snprintf(destination, size, "%s", source);
}

} // namespace

void RefreshFrameStatistics(float* fps, char* frameStats, const D3DSURFACE_DESC& backBufferDesc,
                            const DisplaySettings& settings, bool usesDepthBuffer) {
    const float now = FrameTimer(QueryAbsoluteTime);
    // A pause (the timer stopped and started again) is no time the frames
    // took: the interval starts again at the first frame after it, and the
    // text keeps the rate from before the pause until a second has passed.
    const std::uint64_t restarts = rd::FrameTimerRestarts();
    if (seenFrame && restarts != timerRestarts) {
        timerRestarts = restarts;
        lastStatsTime = now;
        framesSinceStats = 0;
        return;
    }
    seenFrame = true;
    timerRestarts = restarts;
    ++framesSinceStats;
    // Exactly one second is not yet enough.
    if (!(now - lastStatsTime > 1.0f)) {
        return;
    }
    *fps = static_cast<float>(framesSinceStats) / (now - lastStatsTime);
    lastStatsTime = now;
    framesSinceStats = 0;

    char strFmt[100];
    const D3DDISPLAYMODE mode = settings.CurrentDisplayMode();
    if (mode.Format == backBufferDesc.Format) {
        CopyCut(strFmt, sizeof strFmt, FormatName(mode.Format, false));
    } else {
        std::snprintf(strFmt, sizeof strFmt, "backbuf %s, adapter %s",
                      FormatName(backBufferDesc.Format, false), FormatName(mode.Format, false));
    }

    char strDepthFmt[100] = "";
    if (usesDepthBuffer) {
        std::snprintf(strDepthFmt, sizeof strDepthFmt, " (%s)",
                      FormatName(settings.CurrentDepthStencilFormat(), false));
    }

    char strMultisample[32] = "";
    const auto samples = static_cast<std::uint32_t>(settings.CurrentMultisampleType());
    if (samples == D3DMULTISAMPLE_NONMASKABLE) {
        CopyCut(strMultisample, sizeof strMultisample, " (Nonmaskable Multisample)");
    } else if (samples >= 2 && samples <= 16) {
        std::snprintf(strMultisample, sizeof strMultisample, " (%ux Multisample)",
                      static_cast<unsigned>(samples));
    }

    // A longer text is cut to FrameStatsLength - 1 characters.
    const int length = std::snprintf(frameStats, FrameStatsLength, "%.02f fps (%ux%u), %s%s%s",
                                     static_cast<double>(*fps), backBufferDesc.Width,
                                     backBufferDesc.Height, strFmt, strDepthFmt, strMultisample);
    if (length < 0 || length >= FrameStatsLength) {
        frameStats[FrameStatsLength - 1] = '\0';
    }
}

namespace rd {

void ResetFrameStatisticsForTesting() {
    lastStatsTime = 0.0f;
    framesSinceStats = 0;
    seenFrame = false;
    timerRestarts = 0;
}

} // namespace rd
