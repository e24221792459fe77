// DeviceCatalog: everything on the machine the application could render
// with, recorded once at startup from the Direct3D 9 enumeration queries and
// read-only afterwards. Records are plain data created on the heap and owned
// by their parent; pointers to them stay valid until the catalogue is destroyed.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "util/item_list.h"

enum VertexProcessingKind : std::int32_t {
    SOFTWARE_VP = 0,
    MIXED_VP = 1,
    HARDWARE_VP = 2,
    PURE_HARDWARE_VP = 3,
};

// true when the application accepts that vertex processing kind for that
// device and back-buffer format.
using DeviceCheckCallback = bool (*)(D3DCAPS9* caps, VertexProcessingKind kind,
                                     D3DFORMAT backBufferFormat);

struct DepthMultisampleConflict {
    D3DFORMAT depthStencilFormat;
    D3DMULTISAMPLE_TYPE multisampleType;
};

struct AdapterRecord {
    UINT adapterOrdinal;
    D3DADAPTER_IDENTIFIER9 identifier;
    ItemList* displayModes; // D3DDISPLAYMODE values, sorted
    ItemList* devices;      // DeviceRecord references
};

struct DeviceRecord {
    UINT adapterOrdinal;
    D3DDEVTYPE deviceType;
    D3DCAPS9 caps;
    ItemList* combos; // DeviceCombo references
};

struct DeviceCombo {
    UINT adapterOrdinal;
    D3DDEVTYPE deviceType;
    D3DFORMAT adapterFormat;
    D3DFORMAT backBufferFormat;
    bool windowed;
    ItemList* depthStencilFormats;   // D3DFORMAT
    ItemList* multisampleTypes;      // D3DMULTISAMPLE_TYPE
    ItemList* multisampleQualities;  // DWORD, parallel to multisampleTypes
    ItemList* conflicts;             // DepthMultisampleConflict
    ItemList* vertexProcessingKinds; // VertexProcessingKind
    ItemList* presentIntervals;      // UINT
};

class DeviceCatalog {
public:
    DeviceCatalog();
    ~DeviceCatalog();
    DeviceCatalog(const DeviceCatalog&) = delete;
    DeviceCatalog& operator=(const DeviceCatalog&) = delete;

    // Stores the object; its reference count is neither raised nor lowered.
    void SetDirect3D(IDirect3D9* d3d) { direct3D = d3d; }
    // S_OK, E_FAIL without a Direct3D object, E_OUTOFMEMORY, or an inner failure.
    HRESULT Enumerate();

    IDirect3D9* direct3D = nullptr;
    ItemList* adapters = nullptr; // AdapterRecord references
    DeviceCheckCallback deviceCheck = nullptr;
    UINT minFullscreenWidth = 640;
    UINT minFullscreenHeight = 480;
    UINT minColorChannelBits = 5;
    UINT minAlphaChannelBits = 0;
    UINT minDepthBits = 15;
    UINT minStencilBits = 0;
    bool usesDepthBuffer = false;
    bool usesMixedVertexProcessing = false;
    bool requiresWindowed = false;
    bool requiresFullscreen = false;
    ItemList* allowedAdapterFormats = nullptr; // D3DFORMAT

private:
    HRESULT EnumerateDevices(AdapterRecord* adapter, ItemList* adapterFormats);
    HRESULT EnumerateDeviceCombos(DeviceRecord* device, ItemList* adapterFormats);
    void BuildDepthStencilFormats(DeviceCombo* combo);
    void BuildMultisampleTypes(DeviceCombo* combo);
    void BuildDepthMultisampleConflicts(DeviceCombo* combo);
    void BuildVertexProcessingKinds(DeviceRecord* device, DeviceCombo* combo);
    void BuildPresentIntervals(DeviceRecord* device, DeviceCombo* combo);
};

// Sort order of display modes: width, height, format (signed), refresh rate.
int CompareDisplayModes(const D3DDISPLAYMODE* a, const D3DDISPLAYMODE* b);
UINT ColorChannelBits(D3DFORMAT format);
UINT AlphaChannelBits(D3DFORMAT format);
UINT DepthBits(D3DFORMAT format);
UINT StencilBits(D3DFORMAT format);
