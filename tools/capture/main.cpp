// roughdiffuse-capture: draws frames of the demo without a display and writes
// the last one as a PNG. Exit code 0 when every frame was drawn and written;
// 1 when the program made a fatal report (its text goes to standard error) or
// ended early; 2 for a bad command line.
#include <cstdio>
#include <string>
#include <vector>

#include "capture_options.h"
#include "capture_run.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    rd::capture::CaptureOptions options;
    std::string error;
    if (!rd::capture::ParseCaptureOptions(args, &options, &error)) {
        std::fprintf(stderr, "roughdiffuse-capture: %s\n%s", error.c_str(),
                     rd::capture::CaptureUsage);
        return 2;
    }
    rd::capture::CaptureResult result = rd::capture::RunCapture(options);
    for (const std::string& box : result.otherBoxes)
        std::fprintf(stderr, "%s\n", box.c_str());
    if (!result.completed) {
        std::fprintf(stderr, "%s\n", result.failure.c_str());
        return 1;
    }
    const std::vector<std::uint8_t> png =
        EncodePng(result.rgb.data(), result.width, result.height, result.text);
    std::string writeError = "the picture could not be encoded";
    if (png.empty() || !WriteBytesToFile(options.outPath, png, &writeError)) {
        std::fprintf(stderr, "roughdiffuse-capture: %s\n", writeError.c_str());
        return 1;
    }
    if (options.printOverlay)
        for (const std::string& line : result.overlayTopFirst)
            std::printf("%s\n", line.c_str());
    return 0;
}
