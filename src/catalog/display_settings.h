// DisplaySettings: the windowed and the fullscreen choice of adapter, device,
// combination, mode and options, and the flag that says which is active.
// Plain data, copied whole between the shell and the settings dialog; its
// pointers refer into the DeviceCatalog, which outlives every copy.
#pragma once

#include "catalog/device_catalog.h"

struct ModeChoice {
    AdapterRecord* adapter;
    DeviceRecord* device;
    DeviceCombo* combo;
    D3DDISPLAYMODE displayMode;
    D3DFORMAT depthStencilFormat;
    D3DMULTISAMPLE_TYPE multisampleType;
    DWORD multisampleQuality;
    VertexProcessingKind vertexProcessing;
    UINT presentInterval;
};

struct DisplaySettings {
    bool isWindowed;
    ModeChoice windowedChoice;
    UINT windowedWidth;
    UINT windowedHeight;
    ModeChoice fullscreenChoice;

    ModeChoice& Active() { return isWindowed ? windowedChoice : fullscreenChoice; }
    const ModeChoice& Active() const { return isWindowed ? windowedChoice : fullscreenChoice; }

    AdapterRecord* CurrentAdapter() const { return Active().adapter; }
    DeviceRecord* CurrentDevice() const { return Active().device; }
    DeviceCombo* CurrentCombo() const { return Active().combo; }
    // These three read the combination, not the adapter or device record.
    UINT CurrentAdapterOrdinal() const { return Active().combo->adapterOrdinal; }
    D3DDEVTYPE CurrentDeviceType() const { return Active().combo->deviceType; }
    D3DFORMAT CurrentBackBufferFormat() const { return Active().combo->backBufferFormat; }
    D3DDISPLAYMODE CurrentDisplayMode() const { return Active().displayMode; }
    D3DFORMAT CurrentDepthStencilFormat() const { return Active().depthStencilFormat; }
    D3DMULTISAMPLE_TYPE CurrentMultisampleType() const { return Active().multisampleType; }
    DWORD CurrentMultisampleQuality() const { return Active().multisampleQuality; }
    VertexProcessingKind CurrentVertexProcessing() const { return Active().vertexProcessing; }
    UINT CurrentPresentInterval() const { return Active().presentInterval; }

    void SetCurrentDepthStencilFormat(D3DFORMAT f) { Active().depthStencilFormat = f; }
    void SetCurrentMultisampleType(D3DMULTISAMPLE_TYPE t) { Active().multisampleType = t; }
    void SetCurrentMultisampleQuality(DWORD q) { Active().multisampleQuality = q; }
    void SetCurrentVertexProcessing(VertexProcessingKind k) { Active().vertexProcessing = k; }
    void SetCurrentPresentInterval(UINT i) { Active().presentInterval = i; }
};
