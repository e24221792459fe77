#include <cstring>

#include "demo/demo_app.h"
#include "font/texture_font.h"
#include "mesh/model_mesh.h"
#include "util/d3d_helpers.h"

namespace {

// The trace report names this file as the system always has.
constexpr const char* TraceFileName = "main";

template <typename T> void ReleaseAndClear(T*& object) {
    if (object) {
        object->Release();
        object = nullptr;
    }
}

} // namespace

HRESULT DemoApp::CheckDevice(const D3DCAPS9* deviceCaps, DWORD flags, D3DFORMAT /*format*/) {
    if (deviceCaps->PixelShaderVersion < D3DPS_VERSION(2, 0))
        return E_FAIL;
    // Without vertex shader 1.1 in hardware the effect's vertex shader can
    // still run in software vertex processing.
    if (deviceCaps->VertexShaderVersion < D3DVS_VERSION(1, 1) &&
        (flags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) == 0)
        return E_FAIL;
    return S_OK;
}

HRESULT DemoApp::OnDeviceCreated() {
    HRESULT hr = mesh->LoadFromFile(d3dDevice, modelFile.c_str());
    // A model named on the command line is named in the report.
    if (FAILED(hr))
        return DXTrace(TraceFileName, static_cast<DWORD>(__LINE__), hr,
                       modelFile == "dog.x" ? "LoadCar" : modelFile.c_str(), FALSE);

    ID3DXBuffer* errors = nullptr;
    hr = D3DXCreateEffectFromFile(d3dDevice, DemoEffectFile, nullptr, nullptr, D3DXSHADER_DEBUG,
                                  nullptr, &effect, &errors);
    if (FAILED(hr)) {
        // A missing or unreadable file gives no compiler text; the box still
        // says what failed.
        const char* text = "The effect file hlsl.fx could not be loaded.";
        if (errors && errors->GetBufferSize() > 0) {
            const char* compiler = static_cast<const char*>(errors->GetBufferPointer());
            if (compiler[0] != '\0')
                text = compiler;
        }
        MessageBoxA(nullptr, text, "ERROR", MB_OK);
        ReleaseAndClear(errors);
        return DXTrace(TraceFileName, static_cast<DWORD>(__LINE__), hr, "CreateEffectFromFile",
                       FALSE);
    }
    ReleaseAndClear(errors);

    technique = effect->GetTechniqueByName("TShader");
    paramWVP = effect->GetParameterByName(nullptr, "mWVP");
    paramColor = effect->GetParameterByName(nullptr, "vCol");
    paramLightPos = effect->GetParameterByName(nullptr, "vLightPos");
    paramCamPos = effect->GetParameterByName(nullptr, "vCamPos");
    paramA = effect->GetParameterByName(nullptr, "A");
    paramB = effect->GetParameterByName(nullptr, "B");

    font->BuildAtlas(d3dDevice);
    CreateWorkbenchEffect();
    return S_OK;
}

HRESULT DemoApp::OnDeviceReset() {
    HRESULT hr = d3dDevice->CreateTexture(256, 256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F,
                                          D3DPOOL_DEFAULT, &lookupTexture, nullptr);
    if (FAILED(hr))
        return hr;
    hr = D3DXFillTexture(lookupTexture, FillSinTan, nullptr);
    if (FAILED(hr))
        return hr;
    effect->SetTexture("tSinTan", lookupTexture);

    mesh->CreateDeviceMesh(d3dDevice);

    D3DMATERIAL9 material;
    InitMaterial(material, 0.0f, 0.0f, 0.0f, 1.0f);
    d3dDevice->SetMaterial(&material);
    D3DLIGHT9 light;
    InitLight(light, D3DLIGHT_DIRECTIONAL, -0.5f, -2.0f, 1.0f);
    d3dDevice->SetLight(0, &light);
    d3dDevice->LightEnable(0, TRUE);

    d3dDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
    d3dDevice->SetRenderState(D3DRS_DITHERENABLE, FALSE);
    d3dDevice->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    d3dDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    d3dDevice->SetRenderState(D3DRS_AMBIENT, 0x000F0F0F);

    d3dDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d3dDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d3dDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d3dDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d3dDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    d3dDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d3dDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d3dDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d3dDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);

    // Placeholders until the next frame update rebuilds both from the keys' values.
    D3DXMatrixIdentity(&world);
    const D3DXVECTOR3 eye(0.0f, 0.0f, -5.0f);
    const D3DXVECTOR3 target(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&view, &eye, &target, &up);

    const float aspect =
        static_cast<float>(backBufferDesc.Width) / static_cast<float>(backBufferDesc.Height);
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, aspect, 1.0f, 100.0f);

    font->CreateDrawResources();
    effect->OnResetDevice();
    return ResetWorkbench();
}

// The release hooks also run when a nested close has already shut the demo
// down, so they check that the mesh and the font still exist.
HRESULT DemoApp::OnDeviceLost() {
    // The effect and texture stage 0 still hold the lookup texture; a
    // default-pool texture that anything holds makes the device's Reset fail,
    // so both let go of it before it is released.
    if (effect)
        effect->SetTexture("tSinTan", nullptr);
    LoseWorkbench();
    if (d3dDevice)
        d3dDevice->SetTexture(0, nullptr);
    ReleaseAndClear(lookupTexture);
    if (mesh)
        mesh->ReleaseDeviceMesh();
    if (font)
        font->ReleaseDrawResources();
    if (effect)
        effect->OnLostDevice();
    return S_OK;
}

HRESULT DemoApp::OnDeviceDestroyed() {
    ReleaseAndClear(effect);
    DestroyWorkbench();
    if (mesh)
        mesh->Destroy();
    if (font)
        font->ReleaseAtlas();
    return S_OK;
}

// May run twice (a fatal report during the close nests a second close), so
// each object is forgotten as it is deleted.
HRESULT DemoApp::OnShutdown() {
    delete mesh;
    mesh = nullptr;
    delete font;
    font = nullptr;
    return S_OK;
}
