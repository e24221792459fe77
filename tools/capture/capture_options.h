// The capture tool's command line:
//
//   roughdiffuse-capture [options] OUT.png      (run from the folder with dog.x and hlsl.fx)
//     --frames N           frames to draw (default 1)
//     --dt SECONDS         the scripted clock advances by this much before each frame (default
//     1/60)
//     --hold KEYS@T0-T1    hold keys from clock time T0 to T1 seconds, repeatable; KEYS is one
//                          or more of Up Down Left Right Z X Q W joined by '+'
//                          (clock time counts from the program's start)
//     --mouse ACTION@T     at clock time T: move:X,Y (client position), ldown, lup, rdown,
//                          rup, wheel:N (N notches, positive away from the user); repeatable
//     --size WxH           client area (default 512x512)
//     --machine FILE       machine description to enumerate instead of the real machine
//     --print-overlay      print the overlay lines of the last frame, top line first
//     --model FILE         the model instead of dog.x (X, glTF, OBJ, PLY, ...)
//     --help, --version    the usage or the version on standard output, and nothing else
#pragma once

#include <string>
#include <vector>

namespace rd::capture {

struct KeyHold {
    std::vector<int> virtualKeys;
    double start; // clock seconds
    double end;
};

// A mouse action at a clock time: performed before the first frame whose
// interval (from, to] holds the time, in the order given.
struct MouseAction {
    enum Kind { Move, LeftDown, LeftUp, RightDown, RightUp, Wheel } kind;
    int x = 0; // Move: client position; Wheel: notches in x
    int y = 0;
    double time = 0.0;
};

struct CaptureOptions {
    int frames = 1;
    double dt = 1.0 / 60.0;
    std::vector<KeyHold> holds;
    std::vector<MouseAction> mouse;
    int width = 512;
    int height = 512;
    std::string machinePath;
    std::string modelPath; // --model FILE: instead of dog.x
    bool printOverlay = false;
    bool help = false;    // --help: the usage on standard output, nothing drawn
    bool version = false; // --version
    std::string outPath;
};

extern const char* const CaptureUsage;

// False with a one-line reason in *error for anything it does not accept.
bool ParseCaptureOptions(const std::vector<std::string>& args, CaptureOptions* out,
                         std::string* error);

// Whether a frame whose clock interval is (from, to] falls inside the hold:
// the frame's whole elapsed time counts as held time.
bool HoldCovers(const KeyHold& hold, double from, double to);

} // namespace rd::capture
