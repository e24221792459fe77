#include <cstdio>

#include "demo/demo_app.h"
#include "font/texture_font.h"
#include "mesh/model_mesh.h"

namespace {

struct LookupViewVertex {
    float x, y, z, rhw;
    float u, v;
};
static_assert(sizeof(LookupViewVertex) == 24);

constexpr DWORD BackgroundColour = 0x00202040;
constexpr D3DCOLOR OverlayColour = 0xFFFFFF00;
constexpr float LookupViewSize = 128.0f;

} // namespace

HRESULT DemoApp::OnFrameRender() {
    if (FAILED(d3dDevice->BeginScene()))
        return S_OK;
    d3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BackgroundColour, 1.0f, 0);

    if (effect && !DrawWorkbenchModel())
        DrawModel(effect, technique,
                  {paramWVP, paramColor, paramLightPos, paramCamPos, paramA, paramB}, projection);

    DrawOverlay();
    DrawLookupView();
    DrawWorkbenchPlot();

    d3dDevice->EndScene();
    if (screenshotPending)
        SaveScreenshot();
    return S_OK;
}

// One draw of the model with an effect whose parameters are those of hlsl.fx.
void DemoApp::DrawModel(ID3DXEffect* shading, D3DXHANDLE shadingTechnique,
                        const ShadingHandles& handles, const D3DXMATRIX& modelProjection) {
    shading->SetTechnique(shadingTechnique);
    shading->Begin(nullptr, 0);
    shading->Pass(0);

    // The model stands on y = 0; lowering it by half a unit puts its
    // middle where it turns.
    D3DXMATRIX modelTranslation, model, modelView, wvp, modelInverse;
    D3DXMatrixTranslation(&modelTranslation, 0.0f, -0.5f, 0.0f);
    D3DXMatrixMultiply(&model, &modelTranslation, &world);
    D3DXMatrixMultiply(&modelView, &model, &view);
    D3DXMatrixMultiply(&wvp, &modelView, &modelProjection);
    shading->SetMatrix(handles.wvp, &wvp);

    // Light and eye go to model space, where the effect shades. The light
    // is a direction (w = 0), so the translation does not move it.
    D3DXMatrixInverse(&modelInverse, nullptr, &model);
    D3DXVECTOR4 light, eye;
    D3DXVec4Transform(&light, &lightVector, &modelInverse);
    shading->SetVector(handles.lightPos, &light);
    const D3DXVECTOR4 eyeWorld(0.0f, 0.0f, -distance, 1.0f);
    D3DXVec4Transform(&eye, &eyeWorld, &modelInverse);
    shading->SetVector(handles.camPos, &eye);

    const RoughnessCoefficients c = ComputeRoughnessCoefficients(roughness);
    shading->SetFloat(handles.a, c.a);
    shading->SetFloat(handles.b, c.b);

    d3dDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d3dDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);

    if (mesh && mesh->deviceMesh) {
        for (DWORD i = 0; i < mesh->materialCount; ++i) {
            const D3DCOLORVALUE& diffuse = mesh->materials[i].Diffuse;
            const D3DXVECTOR4 colour(diffuse.r, diffuse.g, diffuse.b, diffuse.a);
            shading->SetVector(handles.color, &colour);
            mesh->deviceMesh->DrawSubset(i);
        }
    }
    shading->End();
}

void DemoApp::OverlayLines(char lines[OverlayLineCount][MAX_PATH]) const {
    std::snprintf(lines[0], MAX_PATH, "%s", "Press 'F2' to configure display");
    std::snprintf(lines[1], MAX_PATH, "Roughness = %f (Change[Q]-[W])",
                  static_cast<double>(roughness));
    std::snprintf(lines[2], MAX_PATH, "%s", deviceStats);
    std::snprintf(lines[3], MAX_PATH, "%s", frameStats);
}

// Lines go upwards from the bottom edge, 20 pixels apart; y is the top of a
// line's text.
void DemoApp::DrawOverlay() {
    if (!font)
        return;
    char lines[OverlayLineCount][MAX_PATH];
    OverlayLines(lines);
    float y = static_cast<float>(backBufferDesc.Height);
    for (const char* line : lines) {
        y -= 20.0f;
        font->DrawScreenText(2.0f, y, OverlayColour, line, 0);
    }
    char extra[WorkbenchLineCount][MAX_PATH];
    const int count = WorkbenchOverlayLines(extra);
    for (int i = 0; i < count; ++i) {
        y -= 20.0f;
        font->DrawScreenText(2.0f, y, OverlayColour, extra[i], 0);
    }
}

// The lookup texture through the first texture stage alone, in the back
// buffer's lower right corner (the client area's in a window; the whole
// screen's in fullscreen, where the client rectangle keeps the window's size).
void DemoApp::DrawLookupView() {
    d3dDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d3dDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d3dDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d3dDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    d3dDevice->SetVertexShader(nullptr);
    d3dDevice->SetPixelShader(nullptr);
    d3dDevice->SetTexture(0, lookupTexture);

    const float w = static_cast<float>(backBufferDesc.Width);
    const float h = static_cast<float>(backBufferDesc.Height);
    const LookupViewVertex quad[4] = {
        {w - LookupViewSize, h - LookupViewSize, 0.0f, 1.0f, 0.0f, 0.0f},
        {w, h - LookupViewSize, 0.0f, 1.0f, 1.0f, 0.0f},
        {w, h, 0.0f, 1.0f, 1.0f, 1.0f},
        {w - LookupViewSize, h, 0.0f, 1.0f, 0.0f, 1.0f},
    };
    d3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(LookupViewVertex));
}
