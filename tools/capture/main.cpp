// roughdiffuse-capture: draws frames of the demo without a display and writes
// the last one as a PNG. Exit code 0 when every frame was drawn and written;
// 1 when the program made a fatal report (its text goes to standard error),
// ended early, or the PNG could not be written whole (the output's folder is
// checked before the first frame); 2 for a bad command line.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "capture_options.h"
#include "capture_run.h"
#include "demo/demo_app.h"
#include "output_file.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    rd::capture::CaptureOptions options;
    std::string error;
    if (!rd::capture::ParseCaptureOptions(args, &options, &error)) {
        std::fprintf(stderr, "roughdiffuse-capture: %s\n%s", error.c_str(),
                     rd::capture::CaptureUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(rd::capture::CaptureUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("roughdiffuse-capture %s\n", RD_VERSION);
        return 0;
    }
    // Without the media here, the installed media folder beside the tool's
    // own; the files of the command line stay where it means them.
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path media = fs::canonical("/proc/self/exe", ec).parent_path() / RD_TOOL_TO_MEDIA;
    if (!fs::exists("dog.x", ec) && fs::exists(media / "dog.x", ec)) {
        options.outPath = fs::absolute(options.outPath, ec).string();
        if (!options.machinePath.empty())
            options.machinePath = fs::absolute(options.machinePath, ec).string();
        if (!options.modelPath.empty())
            options.modelPath = fs::absolute(options.modelPath, ec).string();
        fs::current_path(media, ec);
        if (ec) {
            std::fprintf(stderr, "roughdiffuse-capture: cannot change to %s: %s\n",
                         media.string().c_str(), ec.message().c_str());
            return 1;
        }
    }
    // A folder that is not there is reported before any frame is drawn.
    if (!rd::capture::CheckOutputPath(options.outPath, &error)) {
        std::fprintf(stderr, "roughdiffuse-capture: %s\n", error.c_str());
        return 1;
    }
    // The model is read and the effect compiler starts while the platform
    // starts.
    DemoPreloads preloads(options.modelPath);
    rd::capture::CaptureResult result = rd::capture::RunCapture(options);
    for (const std::string& box : result.otherBoxes)
        std::fprintf(stderr, "%s\n", box.c_str());
    if (!result.completed) {
        std::fprintf(stderr, "%s\n", result.failure.c_str());
        return 1;
    }
    // Encoded whole first (with the settings' text chunks, by RunCapture
    // while the program shut down): the file is written only once the PNG is
    // complete.
    const std::vector<std::uint8_t>& png = result.png;
    if (png.empty()) {
        std::fprintf(stderr, "roughdiffuse-capture: cannot encode %s as PNG\n",
                     options.outPath.c_str());
        return 1;
    }
    if (!rd::capture::WriteOutputFile(
            options.outPath,
            std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), &error)) {
        std::fprintf(stderr, "roughdiffuse-capture: cannot write %s\n", error.c_str());
        return 1;
    }
    if (options.printOverlay)
        for (const std::string& line : result.overlayTopFirst)
            std::printf("%s\n", line.c_str());
    return 0;
}
