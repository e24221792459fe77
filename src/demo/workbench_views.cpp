/*
 * Lets the user compare shading models on the demo's mesh. Keys change the state in workbench,
 * UpdateWorkbench recomputes the tables that depend on it, and the draw methods and the overlay
 * lines read the result each time they run. The effect is created once and outlives device resets;
 * the albedo texture does not, so LoseWorkbench has to run before a reset and ResetWorkbench after
 * it. The plot and the energy line are computed on the CPU and work without the effect.
 */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "demo/demo_app.h"
#include "demo/workbench.h"
#include "mesh/model_mesh.h"

namespace {

constexpr double Pi = 3.14159265358979323846;
// The overlay text in WorkbenchOverlayLines spells out these three angles, so the two must change
// together.
constexpr double EnergyAngles[3] = {0.0, 60.0, 85.0}; // degrees

// The technique of each model in workbench.fx, in ShadingModel's order.
constexpr const char* TechniqueNames[ShadingModelCount] = {"TLookup", "TExact", "TFujii", "TEnergy",
                                                           "TLambert"};

constexpr float SavedNoticeSeconds = 2.0f;
constexpr D3DCOLOR DividerColour = 0xFFFFFFFF;

// The reflectance plot.
constexpr float PlotSize = 160.0f;
constexpr float PlotUnit = 60.0f; // pixels for pi f = 1
constexpr int PlotSteps = 90;
constexpr D3DCOLOR PlotBackground = 0xFF101018;
constexpr D3DCOLOR PlotAxes = 0xFF505060;
constexpr D3DCOLOR PlotLambert = 0xFF808080;
constexpr D3DCOLOR PlotCurves[2] = {0xFFFFFF00, 0xFF40C0FF};
constexpr double PlotIncidence[2] = {30.0, 60.0}; // degrees

struct PlotVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
};
// The size is the stride given to DrawPrimitiveUP and must match the FVF: 16 bytes of position and
// 4 of colour, without padding.
static_assert(sizeof(PlotVertex) == 20);

template <typename T> void ReleaseAndClear(T*& object) {
    if (object) {
        object->Release();
        object = nullptr;
    }
}

// Callback of D3DXFillTexture, run once per texel. A coordinate of (i + 0.5) / AlbedoTableSize
// truncates to i, and the clamp keeps a coordinate of 1.0 inside the table. Only x is written
// because the R32F texture has a single channel.
void FillAlbedo(D3DXVECTOR4* out, const D3DXVECTOR2* texCoord, const D3DXVECTOR2* /*texelSize*/,
                void* userData) {
    const auto* table = static_cast<const FujiiAlbedoTable*>(userData);
    int i = static_cast<int>(texCoord->x * AlbedoTableSize);
    if (i < 0)
        i = 0;
    if (i >= AlbedoTableSize)
        i = AlbedoTableSize - 1;
    out->x = table->albedo[static_cast<size_t>(i)];
}

} // namespace

// Any view key also switches the workbench on, even one that turns a view off; other keys return
// without touching it.
void DemoApp::OnWorkbenchKey(WPARAM key) {
    switch (key) {
    case VK_F12:
        // A screenshot is no workbench view: it leaves the overlay as it is
        // but for its notice.
        screenshotPending = true;
        return;
    case 'M':
        // Without the effect the model stays as it is, but the key still activates the overlay,
        // which then reports the file that is not loaded.
        if (workbenchEffect)
            workbench.model = NextShadingModel(workbench.model);
        break;
    case 'C':
        workbench.split = !workbench.split;
        // Split and difference exclude each other: turning one on turns the other off, and both
        // may be off.
        if (workbench.split)
            workbench.difference = false;
        break;
    case 'D':
        workbench.difference = !workbench.difference;
        if (workbench.difference)
            workbench.split = false;
        break;
    case 'E':
        workbench.energyLine = !workbench.energyLine;
        break;
    case 'P':
        workbench.plot = !workbench.plot;
        break;
    default:
        return;
    }
    // Must precede the update, which does nothing while the workbench is inactive.
    workbench.active = true;
    UpdateWorkbench();
}

// The workbench's effect is optional: without workbench.fx the demo runs as
// it always has, and the model line says that the other models are missing.
void DemoApp::CreateWorkbenchEffect() {
    // Opened only to see whether it exists: an absent file is passed over silently, while one that
    // fails to load is reported below.
    std::FILE* file = std::fopen(WorkbenchEffectFile, "rb");
    if (!file)
        return;
    std::fclose(file);
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = D3DXCreateEffectFromFile(d3dDevice, WorkbenchEffectFile, nullptr, nullptr, 0,
                                                nullptr, &workbenchEffect, &errors);
    if (FAILED(hr)) {
        // The buffer can be null even on failure, for instance when the error did not come from
        // the effect compiler.
        const char* text = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
        std::fprintf(stderr, "roughdiffuse: %s could not be loaded: %s\n", WorkbenchEffectFile,
                     text);
        workbenchEffect = nullptr;
    }
    ReleaseAndClear(errors);
}

HRESULT DemoApp::ResetWorkbench() {
    if (!workbenchEffect)
        return S_OK;
    // A default-pool texture is lost with the device and blocks Reset while it exists, so it is
    // made anew here after each one.
    HRESULT hr = d3dDevice->CreateTexture(AlbedoTableSize, 1, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F,
                                          D3DPOOL_DEFAULT, &albedoTexture, nullptr);
    if (FAILED(hr))
        return hr;
    // The new texture has no contents yet, though the table may already match the roughness. A
    // sigma of -1 makes the comparison in UpdateWorkbench fail, so that the texture is filled
    // again.
    workbench.table.sigma = -1.0; // filled by the next update
    workbenchEffect->SetTexture("tSinTan", lookupTexture);
    workbenchEffect->SetTexture("tAlbedo", albedoTexture);
    UpdateWorkbench();
    return S_OK;
}

void DemoApp::LoseWorkbench() {
    // The effect and the device's texture stage hold references of their own; releasing
    // albedoTexture alone would leave the texture alive and the reset would fail.
    if (workbenchEffect) {
        workbenchEffect->SetTexture("tSinTan", nullptr);
        workbenchEffect->SetTexture("tAlbedo", nullptr);
    }
    if (d3dDevice && albedoTexture)
        d3dDevice->SetTexture(1, nullptr);
    ReleaseAndClear(albedoTexture);
}

void DemoApp::DestroyWorkbench() {
    ReleaseAndClear(workbenchEffect);
}

// The albedo table follows the roughness; the energy line the roughness and
// the model. Nothing is computed before the workbench is used.
void DemoApp::UpdateWorkbench() {
    if (!workbench.active)
        return;
    const double sigma = static_cast<double>(roughness);
    // Exact comparison works because a float converts to double without loss. The table is
    // computed even without a texture, since the energy line and the plot read it from memory.
    if (workbench.table.sigma != sigma) {
        ComputeFujiiAlbedoTable(sigma, &workbench.table);
        if (albedoTexture)
            D3DXFillTexture(albedoTexture, FillAlbedo, &workbench.table);
    }
    // Comes after the table, which DirectionalAlbedo reads. While the line is off the old values
    // stay, and switching it on brings them up to date through OnWorkbenchKey.
    if (workbench.energyLine &&
        (workbench.albedoSigma != sigma || workbench.albedoModel != workbench.model)) {
        for (int i = 0; i < 3; ++i)
            workbench.albedo[static_cast<size_t>(i)] = DirectionalAlbedo(
                workbench.model, sigma, EnergyAngles[i] * Pi / 180.0, workbench.table);
        workbench.albedoSigma = sigma;
        workbench.albedoModel = workbench.model;
    }
}

// Packs the lines from index 0 and returns how many were written, three at most. The saved notice
// does not depend on the workbench being active, so it can be the only line.
int DemoApp::WorkbenchOverlayLines(char lines[WorkbenchLineCount][MAX_PATH]) const {
    int count = 0;
    if (workbench.active) {
        const char* current = ShadingModelName(workbench.model);
        if (!workbenchEffect)
            std::snprintf(lines[count++], MAX_PATH, "Model = %s (%s not loaded)", current,
                          WorkbenchEffectFile);
        else if (workbench.split || workbench.difference)
            std::snprintf(lines[count++], MAX_PATH, "Model = %s %s %s (Change[M])", current,
                          workbench.split ? "|" : "vs",
                          ShadingModelName(NextShadingModel(workbench.model)));
        else
            std::snprintf(lines[count++], MAX_PATH, "Model = %s (Change[M])", current);
        if (workbench.energyLine)
            std::snprintf(lines[count++], MAX_PATH,
                          "Albedo at 0/60/85 deg = %.2f %.2f %.2f (Toggle[E])", workbench.albedo[0],
                          workbench.albedo[1], workbench.albedo[2]);
    }
    // From the frame after the one saved, which the picture shows as it was.
    if (appTime > savedAt && appTime < savedAt + SavedNoticeSeconds)
        std::snprintf(lines[count++], MAX_PATH, "Saved %s", savedName);
    return count;
}

// The model with one model's technique, in the columns [left, left + width)
// of the whole viewport: the projection is narrowed so that the pixels land
// where the whole view puts them.
void DemoApp::DrawWorkbenchModelIn(ShadingModel shading, const D3DVIEWPORT9& whole, DWORD left,
                                   DWORD width) {
    D3DVIEWPORT9 part = whole;
    part.X = whole.X + left;
    part.Width = width;
    d3dDevice->SetViewport(&part);
    const float scale = static_cast<float>(whole.Width) / static_cast<float>(width);
    D3DXMATRIX narrow;
    D3DXMatrixIdentity(&narrow);
    narrow._11 = scale;
    // Maps the columns' share of the full view onto -1..1. For the right half of 800 pixels, left
    // and width are 400, so the scale is 2 and the shift 2 - 1 - 2 = -1: x = 0, the centre of the
    // view, goes to -1 and x = 1 stays at 1. With left 0 and the full width the matrix is the
    // identity.
    narrow._41 = scale - 1.0f - 2.0f * static_cast<float>(left) / static_cast<float>(width);
    D3DXMATRIX partProjection;
    // Vectors are rows, so narrow acts after the projection; its _41 is multiplied by w and
    // becomes a plain shift after the perspective divide.
    D3DXMatrixMultiply(&partProjection, &projection, &narrow);
    // This model is drawn with the demo's own effect and parameter handles, the others with the
    // workbench effect and parameters found by name.
    if (shading == ShadingModel::LookupOrenNayar) {
        DrawModel(effect, technique,
                  {paramWVP, paramColor, paramLightPos, paramCamPos, paramA, paramB},
                  partProjection);
    } else {
        DrawModel(workbenchEffect,
                  workbenchEffect->GetTechniqueByName(TechniqueNames[static_cast<int>(shading)]),
                  {"mWVP", "vCol", "vLightPos", "vCamPos", "A", "B"}, partProjection);
    }
    d3dDevice->SetViewport(&whole);
}

// False while the demo's own view is what the frame shows.
bool DemoApp::DrawWorkbenchModel() {
    if (!workbench.active || !workbenchEffect)
        return false;
    const bool single = !workbench.split && !workbench.difference;
    if (single && workbench.model == ShadingModel::LookupOrenNayar)
        return false;

    // The coefficients are computed afresh on each call, but the average comes from the table, so
    // UpdateWorkbench must have run since the roughness last changed.
    const FujiiCoefficients fujii = ComputeFujiiCoefficients(static_cast<double>(roughness));
    workbenchEffect->SetFloat("FujiiA", static_cast<float>(fujii.a));
    workbenchEffect->SetFloat("FujiiB", static_cast<float>(fujii.b));
    workbenchEffect->SetFloat("AlbedoAverage", static_cast<float>(workbench.table.average));

    D3DVIEWPORT9 whole;
    d3dDevice->GetViewport(&whole);
    const ShadingModel next = NextShadingModel(workbench.model);
    if (workbench.difference) {
        workbenchEffect->SetFloat("iLeft", static_cast<float>(workbench.model));
        workbenchEffect->SetFloat("iRight", static_cast<float>(next));
        DrawModel(workbenchEffect, workbenchEffect->GetTechniqueByName("TDifference"),
                  {"mWVP", "vCol", "vLightPos", "vCamPos", "A", "B"}, projection);
    } else if (workbench.split) {
        // The right part takes the remainder, so an odd width leaves no gap: 801 gives 400 and
        // 401.
        const DWORD half = whole.Width / 2;
        DrawWorkbenchModelIn(workbench.model, whole, 0, half);
        DrawWorkbenchModelIn(next, whole, half, whole.Width - half);
        const D3DRECT divider = {static_cast<LONG>(whole.X + half), static_cast<LONG>(whole.Y),
                                 static_cast<LONG>(whole.X + half + 1),
                                 static_cast<LONG>(whole.Y + whole.Height)};
        // Clear is clipped to the viewport, so this relies on DrawWorkbenchModelIn having restored
        // the whole one. The divider covers the first column of the right part.
        d3dDevice->Clear(1, &divider, D3DCLEAR_TARGET, DividerColour, 1.0f, 0);
    } else {
        DrawWorkbenchModelIn(workbench.model, whole, 0, whole.Width);
    }
    return true;
}

// pi f in the plane of incidence for two angles of incidence, as a polar
// plot over the outgoing angle: up is the normal, the light comes from the
// left, so the right half is the forward side.
void DemoApp::DrawWorkbenchPlot() {
    if (!workbench.plot)
        return;
    const float w = static_cast<float>(clientRect.right);
    const float left = w - PlotSize;
    const float top = 0.0f;
    const float cx = left + PlotSize * 0.5f;
    const float cy = top + PlotSize - 20.0f;

    // With both shaders null the fixed pipeline draws, and these stages pass the vertex colour
    // through with no texture.
    d3dDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d3dDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d3dDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d3dDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    d3dDevice->SetTexture(0, nullptr);
    d3dDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    d3dDevice->SetVertexShader(nullptr);
    d3dDevice->SetPixelShader(nullptr);
    d3dDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);

    const PlotVertex back[4] = {{left, top, 0.0f, 1.0f, PlotBackground},
                                {w, top, 0.0f, 1.0f, PlotBackground},
                                {w, top + PlotSize, 0.0f, 1.0f, PlotBackground},
                                {left, top + PlotSize, 0.0f, 1.0f, PlotBackground}};
    d3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, back, sizeof(PlotVertex));
    const PlotVertex axes[4] = {{left + 4.0f, cy, 0.0f, 1.0f, PlotAxes},
                                {w - 4.0f, cy, 0.0f, 1.0f, PlotAxes},
                                {cx, cy, 0.0f, 1.0f, PlotAxes},
                                {cx, top + 4.0f, 0.0f, 1.0f, PlotAxes}};
    d3dDevice->DrawPrimitiveUP(D3DPT_LINELIST, 2, axes, sizeof(PlotVertex));

    const double sigma = static_cast<double>(roughness);
    PlotVertex curve[PlotSteps + 1];
    // The limit is 78 pixels, so values of pi f above 78 / 60 = 1.3 are drawn flattened at that
    // radius.
    const float limit = PlotSize * 0.5f - 2.0f;
    // The curve array can be reused by each call because DrawPrimitiveUP has finished with the
    // vertices when it returns. 91 points make 90 segments of 2 degrees.
    auto trace = [&](auto value, D3DCOLOR colour) {
        for (int k = 0; k <= PlotSteps; ++k) {
            // From -90 (back towards the light) to +90 degrees (forward).
            const double thetaO = Pi * (static_cast<double>(k) / PlotSteps - 0.5);
            float r = static_cast<float>(value(thetaO)) * PlotUnit;
            if (r > limit)
                r = limit;
            // Screen y grows downwards, hence the minus. With r = 60, an angle of 0 gives (cx, cy
            // - 60) and +90 degrees gives (cx + 60, cy).
            curve[k] = {cx + r * static_cast<float>(std::sin(thetaO)),
                        cy - r * static_cast<float>(std::cos(thetaO)), 0.0f, 1.0f, colour};
        }
        d3dDevice->DrawPrimitiveUP(D3DPT_LINESTRIP, PlotSteps, curve, sizeof(PlotVertex));
    };
    // A constant 1 traces a half circle of radius 60, the reference for the two curves.
    trace([](double) { return 1.0; }, PlotLambert);
    for (int i = 0; i < 2; ++i) {
        const double thetaI = PlotIncidence[i] * Pi / 180.0;
        trace(
            [&](double thetaO) {
                // Negative angles are on the light's side: azimuth 0.
                const double phi = thetaO < 0.0 ? 0.0 : Pi;
                // The sign of the angle moves into the azimuth: -30 degrees is passed as 30 with
                // phi 0, +30 as 30 with phi pi.
                return ModelReflectance(workbench.model, sigma, 1.0, thetaI, std::fabs(thetaO), phi,
                                        workbench.table);
            },
            PlotCurves[i]);
    }
    // Only the depth test is put back; the shaders, FVF, texture and stage states stay as set here
    // for whatever draws next.
    d3dDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
}
