// roughdiffuse: the rough-diffuse lighting demo. Run it from the folder that
// holds dog.x and hlsl.fx (the installed command does so by itself).
#include <cstdio>
#include <cstring>

#include "demo/demo_app.h"
#include "platform/win32/win32.h"

namespace {

const char* const Usage =
    "usage: roughdiffuse [--help | --version] [MODEL]\n"
    "  The rough-diffuse lighting demo; run it from the folder with dog.x and hlsl.fx.\n"
    "  MODEL replaces dog.x: an X file, or glTF 2.0 (.gltf, .glb), OBJ or PLY.\n"
    "  Arrows turn the model, Z/X move the camera, Q/W change the roughness, F2 the device.\n"
    "  Workbench: M model, C split view, D difference view, E energy line, P reflectance\n"
    "  plot, F12 screenshot; left drag turns, right drag moves the light, wheel moves.\n";

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("roughdiffuse %s\n", RD_VERSION);
            return 0;
        }
        if (argv[i][0] == '-' || i + 1 < argc) {
            std::fprintf(stderr, "roughdiffuse: unknown argument '%s'\n%s", argv[i], Usage);
            return 2;
        }
        UseDemoModelFile(argv[i]);
    }
    // The model is read and the effect compiler starts while the platform
    // starts.
    DemoPreloads preloads;
    // The program's windows need a display. Without one (or with one that
    // cannot be opened) the platform has said which display it tried and how
    // to draw frames without one; the program ends at once with a failure
    // code.
    if (GetSystemMetrics(SM_CMONITORS) == 0)
        return 1;
    return RunApplication<DemoApp>(GetModuleHandleA(nullptr));
}
