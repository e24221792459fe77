// roughdiffuse-capture: draws frames of the demo without a display and writes
// the last one as a PNG. Exit code 0 when every frame was drawn and written;
// 1 when the program made a fatal report (its text goes to standard error),
// ended early, or the PNG could not be written whole (the output's folder is
// checked before the first frame); 2 for a bad command line.
#include <cstdio>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "capture_options.h"
#include "capture_run.h"
#include "output_file.h"

namespace {

void AppendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    rd::capture::CaptureOptions options;
    std::string error;
    if (!rd::capture::ParseCaptureOptions(args, &options, &error)) {
        std::fprintf(stderr, "roughdiffuse-capture: %s\n%s", error.c_str(),
                     rd::capture::CaptureUsage);
        return 2;
    }
    // A folder that is not there is reported before any frame is drawn.
    if (!rd::capture::CheckOutputPath(options.outPath, &error)) {
        std::fprintf(stderr, "roughdiffuse-capture: %s\n", error.c_str());
        return 1;
    }
    rd::capture::CaptureResult result = rd::capture::RunCapture(options);
    for (const std::string& box : result.otherBoxes)
        std::fprintf(stderr, "%s\n", box.c_str());
    if (!result.completed) {
        std::fprintf(stderr, "%s\n", result.failure.c_str());
        return 1;
    }
    // Encoded whole first: the file is written only once the PNG is complete.
    std::string png;
    if (!stbi_write_png_to_func(AppendBytes, &png, result.width, result.height, 3,
                                result.rgb.data(), result.width * 3)) {
        std::fprintf(stderr, "roughdiffuse-capture: cannot encode %s as PNG\n",
                     options.outPath.c_str());
        return 1;
    }
    if (!rd::capture::WriteOutputFile(options.outPath, png, &error)) {
        std::fprintf(stderr, "roughdiffuse-capture: cannot write %s\n", error.c_str());
        return 1;
    }
    if (options.printOverlay)
        for (const std::string& line : result.overlayTopFirst)
            std::printf("%s\n", line.c_str());
    return 0;
}
