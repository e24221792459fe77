// roughdiffuse: the rough-diffuse lighting demo. Run it from the folder that
// holds dog.x and hlsl.fx.
#include "demo/demo_app.h"

int main() {
    return RunApplication<DemoApp>(GetModuleHandleA(nullptr));
}
