// roughdiffuse: the rough-diffuse lighting demo. Run it from the folder that
// holds dog.x and hlsl.fx.
#include "demo/demo_app.h"
#include "platform/win32/win32.h"

int main() {
    // The program's windows need a display. Without one (or with one that
    // cannot be opened) the platform has said which display it tried and how
    // to draw frames without one; the program ends at once with a failure
    // code.
    if (GetSystemMetrics(SM_CMONITORS) == 0)
        return 1;
    return RunApplication<DemoApp>(GetModuleHandleA(nullptr));
}
