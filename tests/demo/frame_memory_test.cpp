// Cheap frames, many of them: the capture tool's peak resident size may not
// grow with the number of frames once the first few hundred are behind it.
// Nothing here is timed; each run's peak comes from the kernel (wait4).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "capture_runner.h"

namespace {

// A tetrahedron about the origin, dog-sized, one face in each of three
// materials and one more in the first: a frame of it costs the rasteriser
// next to nothing, so what each frame leaves behind is all that grows.
const char* const TetrahedronX = R"(xof 0303txt 0032

Mesh Tetrahedron {
 4;
 0.000000;0.600000;0.000000;,
 -0.500000;-0.300000;0.350000;,
 0.500000;-0.300000;0.350000;,
 0.000000;-0.300000;-0.550000;;
 4;
 3;0,2,1;,
 3;0,3,2;,
 3;0,1,3;,
 3;1,2,3;;

 MeshNormals {
  4;
  0.000000;1.000000;0.000000;,
  -0.710669;-0.426401;0.497468;,
  0.710669;-0.426401;0.497468;,
  0.000000;-0.478852;-0.877896;;
  4;
  3;0,2,1;,
  3;0,3,2;,
  3;0,1,3;,
  3;1,2,3;;
 }

 MeshMaterialList {
  3;
  4;
  0,
  0,
  1,
  2;
  Material Coat {
   0.800000;0.580000;0.360000;1.000000;;
   8.000000;
   0.050000;0.050000;0.050000;;
   0.000000;0.000000;0.000000;;
  }
  Material Nose {
   0.100000;0.080000;0.080000;1.000000;;
   30.000000;
   0.400000;0.400000;0.400000;;
   0.000000;0.000000;0.000000;;
  }
  Material Eyes {
   0.160000;0.100000;0.060000;1.000000;;
   60.000000;
   0.800000;0.800000;0.800000;;
   0.000000;0.000000;0.000000;;
  }
 }
}
)";

struct MeasuredRun {
    int exitCode = -1;
    long peakKilobytes = 0; // the child's largest resident size
};

// The capture tool for `frames` frames in folder, its output into files
// there; the child's own peak resident size from wait4. Under ASan the
// quarantine of freed memory is kept small, so that it does not pass for
// growth.
MeasuredRun RunFrames(const std::string& folder, int frames) {
    MeasuredRun result;
    const std::string count = std::to_string(frames);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(126);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string asanOptions =
            std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "quarantine_size_mb=8";
        setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
        alarm(300); // a hung run ends, and fails
        execl(RD_CAPTURE_TOOL, RD_CAPTURE_TOOL, "--frames", count.c_str(), "out.png",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    if (child < 0)
        return result;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.peakKilobytes = usage.ru_maxrss;
    return result;
}

TEST(FrameMemory, ThousandsOfCheapFramesKeepThePeakResidentSize) {
    MediaFolder folder("frame_memory");
    folder.LinkMedia("hlsl.fx");
    folder.WriteFile("dog.x", TetrahedronX);
    // The warm-up: everything made once (programs, textures, the font, the
    // driver's caches) is made by then.
    constexpr int WarmUpFrames = 300;
    constexpr int LongFrames = 3300;
    const MeasuredRun warm = RunFrames(folder.Path(), WarmUpFrames);
    ASSERT_EQ(warm.exitCode, 0);
    const MeasuredRun longer = RunFrames(folder.Path(), LongFrames);
    ASSERT_EQ(longer.exitCode, 0);
    // 3,000 more frames may add 32 MB at most, about 11 KB a frame: a
    // frame's worth of queued commands left behind each time (the tool's
    // 512 x 512 frames) is many times that.
    constexpr long AllowedGrowthKilobytes = 32 * 1024;
    EXPECT_LE(longer.peakKilobytes - warm.peakKilobytes, AllowedGrowthKilobytes)
        << "peak resident size " << warm.peakKilobytes << " KB after " << WarmUpFrames
        << " frames, " << longer.peakKilobytes << " KB after " << LongFrames;
}

} // namespace
