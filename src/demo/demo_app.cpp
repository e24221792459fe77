#include "demo/demo_app.h"

#include <bit>
#include <cstring>
#include <system_error>

#include <fontconfig/fontconfig.h>

#include "font/texture_font.h"
#include "mesh/model_mesh.h"

namespace {

// The opening view: the dog seen from its side, tilted a little towards the
// camera. The angles are kept as their exact single-precision bits.
constexpr float InitialPitch = std::bit_cast<float>(0xBED34F6Du); // -0.412715345621109
constexpr float InitialYaw = std::bit_cast<float>(0x3FC90FDBu);   // pi / 2

bool KeyHeld(int virtualKey) {
    return (GetAsyncKeyState(virtualKey) & 0x8000) != 0;
}

// +rate while only `more` is held, -rate while only `less` is, else nothing.
float KeyDelta(DWORD more, DWORD less, float amount) {
    if (more && !less)
        return amount;
    if (less && !more)
        return -amount;
    return 0.0f;
}

std::string& ChosenModelFile() {
    static std::string file = "dog.x";
    return file;
}

} // namespace

void UseDemoModelFile(const std::string& path) {
    ChosenModelFile() = path;
}

DemoPreloads::DemoPreloads(const std::string& modelFile) {
    // The server first: it is forked, and the preload starts a thread.
    D3DXStartEffectCompiler();
    D3DXPreloadEffectFromFile(DemoEffectFile);
    D3DXPreloadEffectFromFile(WorkbenchEffectFile);
    ModelMesh::Preload(modelFile.empty() ? ChosenModelFile().c_str() : modelFile.c_str());
    // fontconfig loads its configuration once per process, safely from any
    // thread (a second FcInit while this one runs loads one of its own and
    // keeps whichever came first); without a thread, the first text loads it.
    try {
        fontConfiguration_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
    }
}

DemoPreloads::~DemoPreloads() {
    if (fontConfiguration_.joinable())
        fontConfiguration_.join();
    D3DXEndPreloads();
}

DemoApp::DemoApp()
    : mesh(new ModelMesh("CD3DFile_Mesh")), lookupTexture(nullptr), roughness(0.7f),
      effect(nullptr), technique(nullptr), paramWVP(nullptr), paramColor(nullptr),
      paramLightPos(nullptr), paramCamPos(nullptr), paramA(nullptr), paramB(nullptr), world(),
      view(), projection(), lightVector(-0.6f, 2.2f, -2.0f, 0.0f), loading(TRUE),
      font(new TextureFont("Arial", 12, FontBold)), keys(), pitch(InitialPitch), yaw(InitialYaw),
      distance(2.5f), modelFile(ChosenModelFile()), workbench(), mouse(), workbenchEffect(nullptr),
      albedoTexture(nullptr) {
    windowTitle = "main";
    creationWidth = 512;
    creationHeight = 512;
    catalog.usesDepthBuffer = true;
    showCursorWhenFullscreen = false;
    startFullscreen = false;
}

// The mesh and the font are deleted by OnShutdown, which the close handling
// always runs; the destructor leaves them alone.
DemoApp::~DemoApp() = default;

void DemoApp::SampleKeys(DemoKeys& k) {
    static constexpr int codes[8] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, 'Z', 'X', 'Q', 'W'};
    DWORD* fields[8] = {&k.keyUp, &k.keyDown, &k.keyLeft, &k.keyRight,
                        &k.keyZ,  &k.keyX,    &k.keyQ,    &k.keyW};
    for (int i = 0; i < 8; ++i)
        *fields[i] = (active && KeyHeld(codes[i])) ? 1 : 0;
}

HRESULT DemoApp::OnFrameUpdate() {
    const float dt = elapsedTime;
    SampleKeys(keys);

    yaw += KeyDelta(keys.keyLeft, keys.keyRight, dt);
    pitch += KeyDelta(keys.keyUp, keys.keyDown, dt);
    D3DXMATRIX rotationY, rotationX;
    D3DXMatrixRotationY(&rotationY, yaw);
    D3DXMatrixRotationX(&rotationX, pitch);
    D3DXMatrixMultiply(&world, &rotationY, &rotationX);

    distance += KeyDelta(keys.keyZ, keys.keyX, dt);
    const D3DXVECTOR3 eye(0.0f, 0.0f, -distance);
    const D3DXVECTOR3 target(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&view, &eye, &target, &up);

    roughness += KeyDelta(keys.keyQ, keys.keyW, 0.1f * dt);
    if (roughness < 0.0f)
        roughness = 0.0f;
    if (roughness > 1.0f)
        roughness = 1.0f;
    UpdateWorkbench();
    return S_OK;
}

// The notice is painted by the WM_PAINT that this hook sends, while the model
// and the effect are still to be loaded; afterwards paints go to the shell.
HRESULT DemoApp::OnStartup() {
    SendMessageA(window, WM_PAINT, 0, 0);
    loading = FALSE;
    return S_OK;
}

LRESULT DemoApp::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT && loading) {
        HDC dc = GetDC(hwnd);
        char strMsg[MAX_PATH];
        std::strcpy(strMsg, "Loading... Please wait");
        RECT rect;
        GetClientRect(hwnd, &rect);
        DrawTextA(dc, strMsg, -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        ReleaseDC(hwnd, dc);
    }
    // A key's first message only: the auto-repeats have bit 30 set.
    if (message == WM_KEYDOWN && (lParam & (1L << 30)) == 0)
        OnWorkbenchKey(wParam);
    OnWorkbenchMouse(message, wParam, lParam);
    return AppShell::HandleMessage(hwnd, message, wParam, lParam);
}
