// roughdiffuse: the rough-diffuse lighting demo. Run it from the folder that
// holds dog.x and hlsl.fx.
#include "demo/demo_app.h"
#include "platform/host/host.h"

int main() {
    // The program's windows need a display. Without one (or with one that
    // cannot be opened) the host has said which display it tried and how to
    // draw frames without one; the program ends at once with a failure code.
    if (!rd::host::EnsureVideo())
        return 1;
    return RunApplication<DemoApp>(GetModuleHandleA(nullptr));
}
