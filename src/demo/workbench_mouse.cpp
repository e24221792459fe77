#include <cmath>

#include "demo/demo_app.h"

namespace {

constexpr float RadiansPerPixel = 0.01f;
constexpr float DistancePerNotch = 0.1f;
constexpr float NearestDistance = 0.5f;

} // namespace

// Left drag turns the model as the arrow keys do (moving left is Left, up is
// Up), the wheel moves the camera as Z and X do (away from the user is X),
// right drag swings the light direction about the view's origin. Returns
// whether the message was a mouse message the demo used.
bool DemoApp::OnWorkbenchMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        mouse.x = GET_X_LPARAM(lParam);
        mouse.y = GET_Y_LPARAM(lParam);
        mouse.left = message == WM_LBUTTONDOWN ? true : mouse.left;
        mouse.right = message == WM_RBUTTONDOWN ? true : mouse.right;
        return true;
    case WM_LBUTTONUP:
        mouse.left = false;
        return true;
    case WM_RBUTTONUP:
        mouse.right = false;
        return true;
    case WM_MOUSEMOVE: {
        const int x = GET_X_LPARAM(lParam);
        const int y = GET_Y_LPARAM(lParam);
        const float dx = static_cast<float>(x - mouse.x);
        const float dy = static_cast<float>(y - mouse.y);
        mouse.x = x;
        mouse.y = y;
        // A button released outside the window leaves no message here.
        mouse.left = mouse.left && (wParam & MK_LBUTTON) != 0;
        mouse.right = mouse.right && (wParam & MK_RBUTTON) != 0;
        if (mouse.left) {
            yaw -= dx * RadiansPerPixel;
            pitch -= dy * RadiansPerPixel;
        }
        if (mouse.right)
            SwingLight(-dx * RadiansPerPixel, -dy * RadiansPerPixel);
        return mouse.left || mouse.right;
    }
    case WM_MOUSEWHEEL: {
        const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        distance -= static_cast<float>(notches) * DistancePerNotch;
        if (distance < NearestDistance)
            distance = NearestDistance;
        return true;
    }
    default:
        return false;
    }
}

// Turns the light direction about the view's vertical axis by `across`, then
// about its horizontal axis by `upDown` (the view looks along +z, up is +y).
void DemoApp::SwingLight(float across, float upDown) {
    const float x = lightVector.x, y = lightVector.y, z = lightVector.z;
    const float ca = std::cos(across), sa = std::sin(across);
    const float x1 = x * ca + z * sa;
    const float z1 = z * ca - x * sa;
    const float cb = std::cos(upDown), sb = std::sin(upDown);
    lightVector.x = x1;
    lightVector.y = y * cb - z1 * sb;
    lightVector.z = z1 * cb + y * sb;
}
