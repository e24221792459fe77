// Runs the real DemoApp through the real shell on the headless host with the
// scripted clock, for the frames, clock steps and key holds of the options,
// and keeps the last presented frame, its PNG and its overlay lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture_options.h"
#include "demo/workbench_png.h"

namespace rd::capture {

struct CaptureResult {
    bool completed = false;              // every frame was drawn
    std::string failure;                 // why not: the fatal report's text, or what else happened
    std::vector<std::string> otherBoxes; // message boxes that were not the fatal report
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // the last frame, 8-bit RGB, top row first
    std::vector<std::string> overlayTopFirst;
    std::vector<PngText> text; // the last frame's settings, as a screenshot records them
    // The last frame as a PNG file's bytes, with the text chunks (EncodePng;
    // empty when it could not be encoded). Encoded on a thread of its own
    // from the moment the frame is read back, while the program shuts down.
    std::vector<std::uint8_t> png;
};

// One capture per process: the shell's process-wide state (the fatal-report
// flag among it) is never reset.
CaptureResult RunCapture(const CaptureOptions& options);

} // namespace rd::capture
