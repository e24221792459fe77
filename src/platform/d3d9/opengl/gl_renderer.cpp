#include "platform/d3d9/renderer.h"

namespace rd::d3d9 {

std::unique_ptr<Renderer> CreateOpenGlRenderer(HWND, std::string* error) {
    if (error)
        *error = "the OpenGL renderer is not built yet";
    return nullptr;
}

} // namespace rd::d3d9
