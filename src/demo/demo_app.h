// DemoApp: the rough-diffuse lighting demo on the application shell. It owns
// one model, one shading effect, the sin·tan lookup texture and the overlay
// font; the arrow keys turn the model, Z and X move the camera, Q and W
// change the surface roughness.
//
// demo_app.cpp     construction, keys, per-frame update, the loading notice
// demo_device.cpp  the device hooks: check, create, reset, lost, destroyed, shutdown
// demo_render.cpp  the frame, the overlay and the lookup-texture view
// sin_tan.cpp      the lookup texture's fill function and the roughness coefficients
// workbench_*.cpp  the workbench (workbench.h): further models and views, off
//                  until one of its keys is pressed
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "demo/workbench.h"
#include "demo/workbench_png.h"
#include "platform/d3dx/d3dx9.h"
#include "shell/app_shell.h"

class ModelMesh;
class TextureFont;

// Key states of one frame: 1 while the key is held and the shell is active.
struct DemoKeys {
    DWORD keyUp;
    DWORD keyDown;
    DWORD keyLeft;
    DWORD keyRight;
    DWORD keyZ;
    DWORD keyX;
    DWORD keyQ;
    DWORD keyW;
};

// The two Oren-Nayar coefficients for the roughness sigma (the standard
// deviation of the facet slopes), computed in single precision as the frame
// hands them to the effect.
struct RoughnessCoefficients {
    float a;
    float b;
};
RoughnessCoefficients ComputeRoughnessCoefficients(float roughness);

// D3DXFillTexture's callback for the lookup texture: out.x = sin(alpha) *
// tan(beta) with alpha = acos(2 lo - 1), beta = acos(2 hi - 1), lo and hi the
// smaller and larger texture coordinate. Only out.x is written.
void FillSinTan(D3DXVECTOR4* out, const D3DXVECTOR2* texCoord, const D3DXVECTOR2* texelSize,
                void* userData);

// The model the demos constructed after this call load instead of dog.x
// (the program's command line names it).
void UseDemoModelFile(const std::string& path);

// The shading effect, read from the working folder.
constexpr const char* DemoEffectFile = "hlsl.fx";

// What the demo's device creation will load, started ahead of the window and
// the device, while the platform starts: the effect compiler's server is
// forked (D3DXStartEffectCompiler) and given hlsl.fx and workbench.fx to
// compile (D3DXPreloadEffectFromFile), and the model file is read on a
// thread of its own (ModelMesh::Preload). Made at the start of main, before anything
// starts a thread; modelFile is the one the demo will load (empty: the one
// UseDemoModelFile named, else dog.x). The loads take what was read only for
// an unchanged file; the object's end waits for what no load took.
// fontconfig's configuration (FcInit: the files of its configuration read and
// the fonts listed) is loaded on a thread too, which the loading notice's
// text and the font's atlas would otherwise wait for.
class DemoPreloads {
public:
    explicit DemoPreloads(const std::string& modelFile = std::string());
    ~DemoPreloads();

    DemoPreloads(const DemoPreloads&) = delete;
    DemoPreloads& operator=(const DemoPreloads&) = delete;

private:
    std::thread fontConfiguration_;
};

class DemoApp : public AppShell {
public:
    DemoApp();
    ~DemoApp() override;

    HRESULT CheckDevice(const D3DCAPS9* caps, DWORD behaviorFlags,
                        D3DFORMAT backBufferFormat) override;
    HRESULT OnStartup() override;
    HRESULT OnDeviceCreated() override;
    HRESULT OnDeviceReset() override;
    HRESULT OnFrameUpdate() override;
    HRESULT OnFrameRender() override;
    HRESULT OnDeviceLost() override;
    HRESULT OnDeviceDestroyed() override;
    HRESULT OnShutdown() override;
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    void SampleKeys(DemoKeys& keys);

    // The overlay's four lines as the next frame draws them, lowest first:
    // the hint, the roughness, the device and the frame statistics.
    static constexpr int OverlayLineCount = 4;
    void OverlayLines(char lines[OverlayLineCount][MAX_PATH]) const;

    // The workbench's overlay lines, which go above the four, lowest first;
    // none until a workbench key has been pressed. Returns their number.
    static constexpr int WorkbenchLineCount = 3;
    int WorkbenchOverlayLines(char lines[WorkbenchLineCount][MAX_PATH]) const;

    // What a screenshot records in its text chunks: roughness, model, yaw,
    // pitch, distance, light, and the device and mode lines.
    std::vector<PngText> DescribeFrame() const;

protected:
    // The parameters of an effect that shades the model.
    struct ShadingHandles {
        D3DXHANDLE wvp;
        D3DXHANDLE color;
        D3DXHANDLE lightPos;
        D3DXHANDLE camPos;
        D3DXHANDLE a;
        D3DXHANDLE b;
    };
    void DrawModel(ID3DXEffect* shading, D3DXHANDLE shadingTechnique, const ShadingHandles& handles,
                   const D3DXMATRIX& modelProjection);
    void DrawOverlay();
    void DrawLookupView();

    // Workbench (workbench_views.cpp).
    void OnWorkbenchKey(WPARAM key);
    bool OnWorkbenchMouse(UINT message, WPARAM wParam, LPARAM lParam); // workbench_mouse.cpp
    void SwingLight(float across, float upDown);
    // workbench_screenshot.cpp
    bool ReadFrame(std::vector<std::uint8_t>* rgb, int* width, int* height);
    void SaveScreenshot();
    void CreateWorkbenchEffect();
    HRESULT ResetWorkbench();
    void LoseWorkbench();
    void DestroyWorkbench();
    void UpdateWorkbench();
    bool DrawWorkbenchModel();
    void DrawWorkbenchPlot();
    void DrawWorkbenchModelIn(ShadingModel shading, const D3DVIEWPORT9& whole, DWORD left,
                              DWORD width);

    ModelMesh* mesh;
    IDirect3DTexture9* lookupTexture;
    float roughness;
    ID3DXEffect* effect;
    D3DXHANDLE technique;
    D3DXHANDLE paramWVP;
    D3DXHANDLE paramColor;
    D3DXHANDLE paramLightPos;
    D3DXHANDLE paramCamPos;
    D3DXHANDLE paramA;
    D3DXHANDLE paramB;
    D3DXMATRIX world;
    D3DXMATRIX view;
    D3DXMATRIX projection;
    D3DXVECTOR4 lightVector;
    DWORD loading;
    TextureFont* font;
    DemoKeys keys;
    float pitch;
    float yaw;
    float distance;
    std::string modelFile; // dog.x unless a model was named
    WorkbenchState workbench;
    struct MouseDrag {
        int x = 0; // the cursor's last client position
        int y = 0;
        bool left = false; // a drag with that button is on
        bool right = false;
    } mouse;
    bool screenshotPending = false; // F12 was pressed: the next frame is saved
    char savedName[64] = {};
    float savedAt = -1e30f; // when the last screenshot was saved; the overlay names it for a while
    ID3DXEffect* workbenchEffect;
    IDirect3DTexture9* albedoTexture;
};
