// first_frame_probe: starts the real DemoApp through the real shell on the
// headless host, as roughdiffuse-capture does, and prints on standard output
// the milliseconds (CLOCK_MONOTONIC from main()) at which each startup step
// begins and ends, up to the first presented frame. After that it repeats the
// three loads of device creation alone on the same device (model, effect,
// font atlas), so their shares inside OnDeviceCreated can be read off (warm
// caches: a lower bound). Run from the folder with dog.x and hlsl.fx.
#include <cstdio>
#include <ctime>

#include "demo/demo_app.h"
#include "font/texture_font.h"
#include "mesh/model_mesh.h"
#include "platform/host/headless/headless.h"
#include "platform/host/host.h"
#include "platform/win32/clock_control.h"

namespace {

double g_start = 0.0;

double NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double Since() {
    return NowMs() - g_start;
}

void Mark(const char* what, double from) {
    std::printf("%-34s %9.1f -> %9.1f ms  (%7.1f ms)\n", what, from, Since(), Since() - from);
}

class ProbeApp : public DemoApp {
public:
    HRESULT CheckDevice(const D3DCAPS9* deviceCaps, DWORD flags, D3DFORMAT format) override {
        if (firstCheck_ < 0)
            firstCheck_ = Since();
        return DemoApp::CheckDevice(deviceCaps, flags, format);
    }
    HRESULT OnStartup() override {
        if (firstCheck_ >= 0)
            std::printf("%-34s %9.1f ms\n", "first device check (catalogue)", firstCheck_);
        const double t = Since();
        const HRESULT hr = DemoApp::OnStartup();
        Mark("OnStartup (loading notice)", t);
        deviceStart_ = Since();
        return hr;
    }
    HRESULT OnDeviceCreated() override {
        Mark("device creation", deviceStart_);
        const double t = Since();
        const HRESULT hr = DemoApp::OnDeviceCreated();
        Mark("OnDeviceCreated", t);
        return hr;
    }
    HRESULT OnDeviceReset() override {
        const double t = Since();
        const HRESULT hr = DemoApp::OnDeviceReset();
        Mark("OnDeviceReset", t);
        return hr;
    }
    HRESULT OnFrameRender() override {
        const double t = Since();
        const HRESULT hr = DemoApp::OnFrameRender();
        if (!rendered_)
            Mark("first OnFrameRender", t);
        rendered_ = true;
        presentStart_ = Since();
        return hr;
    }
    void Presented() {
        if (presented_)
            return;
        presented_ = true;
        Mark("first Present (host shows it)", presentStart_);
        std::printf("%-34s %9.1f ms\n", "main() to first presented frame", Since());
        RepeatLoads();
        PostMessageA(window, WM_CLOSE, 0, 0);
    }

    // The three loads of OnDeviceCreated again, alone, on the live device.
    void RepeatLoads() {
        IDirect3DDevice9* device = d3dDevice;
        if (!device)
            return;
        double t = Since();
        ModelMesh model("probe");
        model.LoadFromFile(device, "dog.x");
        Mark("again: model load (dog.x)", t);
        model.Destroy();
        t = Since();
        ID3DXEffect* fx = nullptr;
        D3DXCreateEffectFromFile(device, "hlsl.fx", nullptr, nullptr, 1, nullptr, &fx, nullptr);
        Mark("again: effect compile (hlsl.fx)", t);
        if (fx)
            fx->Release();
        t = Since();
        TextureFont atlasFont("Arial", 12, FontBold);
        atlasFont.BuildAtlas(device);
        Mark("again: font atlas", t);
        atlasFont.ReleaseAtlas();
    }

private:
    double firstCheck_ = -1.0;
    double deviceStart_ = 0.0;
    double presentStart_ = 0.0;
    bool rendered_ = false;
    bool presented_ = false;
};

ProbeApp* g_app = nullptr;

} // namespace

int main() {
    g_start = NowMs();
    DemoPreloads preloads;
    rd::host::UseHeadlessHost();
    rd::win32::UseScriptedClock(0.0);
    ProbeApp app;
    g_app = &app;
    rd::host::SetFrameHook([](HWND, int) {
        if (g_app)
            g_app->Presented();
    });
    InitCommonControls();
    double t = Since();
    const HRESULT hr = app.Create(GetModuleHandleA(nullptr));
    Mark("Create (whole)", t);
    if (FAILED(hr)) {
        std::fprintf(stderr, "first_frame_probe: the demo did not start (0x%08X)\n",
                     static_cast<unsigned>(hr));
        return 1;
    }
    rd::win32::AdvanceScriptedClock(1.0 / 60.0);
    app.Run();
    rd::host::SetFrameHook(nullptr);
    g_app = nullptr;
    return 0;
}
