// Runs the capture tool or the program in a scratch folder of its own and
// collects what it printed, its exit code and the picture it wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../support/temp_folder.h"

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

// A fresh temporary folder holding the media the test asks for: "dog.x" and
// "hlsl.fx" linked from the repository's media, or a file written with the
// given text. It goes, with what the run wrote into it, with the object.
class MediaFolder {
public:
    explicit MediaFolder(const std::string& name);
    void LinkMedia(const std::string& file);
    void WriteFile(const std::string& file, const std::string& text);
    const std::string& Path() const { return folder_.Path(); }

private:
    TempFolder folder_;
};

// Runs `program args` in folder, headless, killed after two minutes.
ToolRun RunIn(const std::string& folder, const std::string& program,
              const std::vector<std::string>& args);

bool LoadPicture(const std::string& path, Picture* picture);

// One run of a capture tool in folder: what it printed, its exit code, the
// picture it wrote there as `picture` (when it exited with 0) and its
// standard output line by line (the overlay, top line first, with
// --print-overlay).
struct Capture {
    ToolRun run;
    Picture picture;
    std::vector<std::string> overlay;
};
Capture CaptureIn(const std::string& folder, const std::string& tool,
                  const std::vector<std::string>& args, const std::string& picture = "out.png");
