// The enumeration: adapters, their display modes, device types and device
// combinations with every option list, filtered by the application's
// requirements and its device check. Records and lists are created here and
// deleted by their parent, innermost first.
#include "catalog/device_catalog.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace {

// [SECTION] Candidate lists, each tried in this order

constexpr D3DFORMAT AllowedAdapterFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5,
                                               D3DFMT_A2R10G10B10};
// The order here becomes the order of an adapter's device list, so a usable HAL device comes
// before SW and REF.
constexpr D3DDEVTYPE DeviceTypes[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_SW, D3DDEVTYPE_REF};
constexpr D3DFORMAT BackBufferFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10,
                                           D3DFMT_R5G6B5,   D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5};
constexpr D3DFORMAT DepthStencilFormats[] = {D3DFMT_D16,   D3DFMT_D15S1,   D3DFMT_D24X8,
                                             D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32};
constexpr UINT PresentIntervals[] = {D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT,
                                     D3DPRESENT_INTERVAL_ONE,       D3DPRESENT_INTERVAL_TWO,
                                     D3DPRESENT_INTERVAL_THREE,     D3DPRESENT_INTERVAL_FOUR};
// D3DMULTISAMPLE_16_SAMPLES has this value. The loop that uses it starts at 0 and includes it, so
// 17 types are tried.
constexpr int LastMultisampleType = 16;

// Element size for the lists of Direct3D enums, DWORD, UINT and VertexProcessingKind, which are
// all 32 bits wide. Values of another width must not go into such a list, because Add is handed
// only an address.
constexpr INT FourBytes = 4;

// [SECTION] Creation and deletion of records, innermost first

ItemList* NewValueList(INT elementSize) {
    // A failed allocation comes back as null instead of an exception, so each caller tests the
    // result before using the list.
    return new (std::nothrow) ItemList(FALSE, elementSize);
}

// A reference list holds the record pointers themselves, and deleting it leaves the records alone.
// That is why the functions below walk a list and delete its records before the list goes.
ItemList* NewReferenceList() {
    return new (std::nothrow) ItemList(TRUE, 0);
}

// Also works on a half-built combination: records are value-initialised, so a list that was not
// created is null and deleting it does nothing.
void DeleteCombo(DeviceCombo* combo) {
    delete combo->depthStencilFormats;
    delete combo->multisampleTypes;
    delete combo->multisampleQualities;
    delete combo->conflicts;
    delete combo->vertexProcessingKinds;
    delete combo->presentIntervals;
    delete combo;
}

void DeleteDevice(DeviceRecord* device) {
    // The list is null when its allocation failed in EnumerateDevices, which still calls this to
    // free the record.
    if (device->combos != nullptr) {
        for (UINT i = 0; i < device->combos->GetCount(); ++i) {
            DeleteCombo(static_cast<DeviceCombo*>(device->combos->GetAt(i)));
        }
    }
    delete device->combos;
    delete device;
}

void DeleteAdapter(AdapterRecord* adapter) {
    delete adapter->displayModes;
    if (adapter->devices != nullptr) {
        for (UINT i = 0; i < adapter->devices->GetCount(); ++i) {
            DeleteDevice(static_cast<DeviceRecord*>(adapter->devices->GetAt(i)));
        }
    }
    delete adapter->devices;
    delete adapter;
}

// A value added to a list is copied from here.
template <typename T> HRESULT AddValue(ItemList* list, T value) {
    // The parameter is this function's own copy, so constants and temporaries can be passed too. T
    // must have the element size the list was created with.
    return list->Add(&value);
}

} // namespace

// [SECTION] Format tables

UINT ColorChannelBits(D3DFORMAT format) {
    // The narrowest of the three color channels counts: R5G6B5 gives 5 although green has 6, and
    // R3G3B2 gives 2. A format not listed gives 0 and so fails every minimum above 0.
    switch (format) {
    case D3DFMT_R8G8B8:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return 8;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        return 5;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        return 4;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8R3G3B2:
        return 2;
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A2R10G10B10:
        return 10;
    default:
        return 0;
    }
}

// X bits are padding, not alpha, so X8R8G8B8 falls to the default and gives 0 while A8R8G8B8 gives
// 8. With minAlphaChannelBits at 0 both pass.
UINT AlphaChannelBits(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A8R3G3B2:
        return 8;
    case D3DFMT_A1R5G5B5:
        return 1;
    case D3DFMT_A4R4G4B4:
        return 4;
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A2R10G10B10:
        return 2;
    default:
        return 0;
    }
}

// Depth and stencil are counted apart: D15S1 gives 15 here and 1 in StencilBits, and D24X8 gives
// 24 here and 0 there because its other 8 bits are unused.
UINT DepthBits(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_D16:
        return 16;
    case D3DFMT_D15S1:
        return 15;
    case D3DFMT_D24X8:
    case D3DFMT_D24S8:
    case D3DFMT_D24X4S4:
        return 24;
    case D3DFMT_D32:
        return 32;
    default:
        return 0;
    }
}

UINT StencilBits(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_D15S1:
        return 1;
    case D3DFMT_D24S8:
        return 8;
    case D3DFMT_D24X4S4:
        return 4;
    default:
        return 0;
    }
}

// The first differing field decides, and 0 means that all four match. 640x480 at 75 Hz sorts
// before 800x600 at 60 Hz, because the refresh rate is reached only when width, height and format
// agree. Comparing instead of subtracting keeps the unsigned fields from wrapping.
int CompareDisplayModes(const D3DDISPLAYMODE* a, const D3DDISPLAYMODE* b) {
    if (a->Width != b->Width) {
        return a->Width < b->Width ? -1 : 1;
    }
    if (a->Height != b->Height) {
        return a->Height < b->Height ? -1 : 1;
    }
    if (a->Format != b->Format) {
        return static_cast<std::int32_t>(a->Format) < static_cast<std::int32_t>(b->Format) ? -1 : 1;
    }
    if (a->RefreshRate != b->RefreshRate) {
        return a->RefreshRate < b->RefreshRate ? -1 : 1;
    }
    return 0;
}

// [SECTION] The catalogue

DeviceCatalog::DeviceCatalog() = default;

// Both lists are still null if Enumerate never got as far as creating them. The Direct3D object is
// not released here, since the catalogue took no reference of its own.
DeviceCatalog::~DeviceCatalog() {
    if (adapters != nullptr) {
        for (UINT i = 0; i < adapters->GetCount(); ++i) {
            DeleteAdapter(static_cast<AdapterRecord*>(adapters->GetAt(i)));
        }
    }
    delete adapters;
    delete allowedAdapterFormats;
}

// Works top down: for each adapter it gathers the usable display modes and their distinct formats,
// then hands those formats to EnumerateDevices. The minimums, the flags and deviceCheck are read
// during this run, so they must be set before it. S_OK can come with an empty adapter list, so
// success alone does not mean that a device was found.
HRESULT DeviceCatalog::Enumerate() {
    if (direct3D == nullptr) {
        return E_FAIL;
    }
    // One run per catalogue: a second would orphan the records that the
    // display settings point at.
    if (adapters != nullptr || allowedAdapterFormats != nullptr) {
        return E_FAIL;
    }
    ItemList* adapterFormats = NewValueList(sizeof(D3DFORMAT));
    adapters = NewReferenceList();
    allowedAdapterFormats = NewValueList(sizeof(D3DFORMAT));
    // Only the local list is freed on the way out. The two members stay set until the destructor,
    // so a run that failed after creating either of them cannot be repeated on the same object.
    if (adapterFormats == nullptr || adapters == nullptr || allowedAdapterFormats == nullptr) {
        delete adapterFormats;
        return E_OUTOFMEMORY;
    }
    for (D3DFORMAT format : AllowedAdapterFormats) {
        HRESULT hr = AddValue(allowedAdapterFormats, format);
        if (FAILED(hr)) {
            delete adapterFormats;
            return hr;
        }
    }

    const UINT adapterCount = direct3D->GetAdapterCount();
    for (UINT ordinal = 0; ordinal < adapterCount; ++ordinal) {
        auto* adapter = new (std::nothrow) AdapterRecord{};
        if (adapter == nullptr) {
            delete adapterFormats;
            return E_OUTOFMEMORY;
        }
        adapter->displayModes = NewValueList(sizeof(D3DDISPLAYMODE));
        adapter->devices = NewReferenceList();
        if (adapter->displayModes == nullptr || adapter->devices == nullptr) {
            DeleteAdapter(adapter);
            delete adapterFormats;
            return E_OUTOFMEMORY;
        }
        adapter->adapterOrdinal = ordinal;
        direct3D->GetAdapterIdentifier(ordinal, 0, &adapter->identifier);
        // The scratch list is shared by all adapters; without this, formats of the previous
        // adapter would be tried on this one.
        adapterFormats->Clear();

        for (UINT f = 0; f < allowedAdapterFormats->GetCount(); ++f) {
            const D3DFORMAT format = *static_cast<D3DFORMAT*>(allowedAdapterFormats->GetAt(f));
            const UINT modeCount = direct3D->GetAdapterModeCount(ordinal, format);
            for (UINT index = 0; index < modeCount; ++index) {
                D3DDISPLAYMODE mode{};
                // A mode the driver cannot describe is not recorded.
                if (FAILED(direct3D->EnumAdapterModes(ordinal, format, index, &mode))) {
                    continue;
                }
                // These minimums also shape the windowed combinations, since a format whose modes
                // are all dropped here never reaches adapterFormats. With the defaults, 640x480 in
                // X1R5G5B5 passes with 5 bits per channel, while 640x400 is dropped for its
                // height.
                if (mode.Width < minFullscreenWidth || mode.Height < minFullscreenHeight ||
                    ColorChannelBits(mode.Format) < minColorChannelBits) {
                    continue;
                }
                adapter->displayModes->Add(&mode);
                // One entry per format, however many modes share it, because each entry leads to a
                // full round of combinations for every device type.
                if (!adapterFormats->Contains(&mode.Format)) {
                    adapterFormats->Add(&mode.Format);
                }
            }
        }

        if (adapter->displayModes->GetCount() > 1) {
            auto* first = static_cast<D3DDISPLAYMODE*>(adapter->displayModes->GetAt(0));
            // The list is used as a plain array here, which needs its values to lie side by side
            // in memory.
            std::sort(first, first + adapter->displayModes->GetCount(),
                      [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
                          return CompareDisplayModes(&a, &b) < 0;
                      });
        }

        HRESULT hr = EnumerateDevices(adapter, adapterFormats);
        if (FAILED(hr)) {
            // This adapter is not in the list yet, so it has to be deleted here. Those already
            // added stay with the catalogue.
            DeleteAdapter(adapter);
            delete adapterFormats;
            return hr;
        }
        // An adapter that nothing is usable on is left out; so is one that
        // the list cannot take.
        if (adapter->devices->GetCount() == 0 || FAILED(adapters->Add(adapter))) {
            // Once an adapter is dropped, the list position of a later one no longer equals its
            // adapterOrdinal, which is the number Direct3D calls need.
            DeleteAdapter(adapter);
        }
    }

    delete adapterFormats;
    return S_OK;
}

// Tries each device type on one adapter and keeps those with at least one usable combination. A
// type whose capabilities cannot be read is passed over as unavailable and does not end the run.
HRESULT DeviceCatalog::EnumerateDevices(AdapterRecord* adapter, ItemList* adapterFormats) {
    for (D3DDEVTYPE type : DeviceTypes) {
        auto* device = new (std::nothrow) DeviceRecord{};
        if (device == nullptr) {
            return E_OUTOFMEMORY;
        }
        device->combos = NewReferenceList();
        if (device->combos == nullptr) {
            DeleteDevice(device);
            return E_OUTOFMEMORY;
        }
        device->adapterOrdinal = adapter->adapterOrdinal;
        device->deviceType = type;
        if (FAILED(direct3D->GetDeviceCaps(adapter->adapterOrdinal, type, &device->caps))) {
            DeleteDevice(device);
            continue;
        }
        HRESULT hr = EnumerateDeviceCombos(device, adapterFormats);
        if (FAILED(hr)) {
            DeleteDevice(device);
            return hr;
        }
        if (device->combos->GetCount() == 0 || FAILED(adapter->devices->Add(device))) {
            DeleteDevice(device);
        }
    }
    return S_OK;
}

// Tries every pairing of adapter format, back-buffer format and screen mode, fullscreen before
// windowed. One adapter format gives at most 6 x 2 = 12 combinations. Only lack of memory is
// reported as a failure; a rejected pairing is just passed over.
HRESULT DeviceCatalog::EnumerateDeviceCombos(DeviceRecord* device, ItemList* adapterFormats) {
    for (UINT f = 0; f < adapterFormats->GetCount(); ++f) {
        const D3DFORMAT adapterFormat = *static_cast<D3DFORMAT*>(adapterFormats->GetAt(f));
        for (D3DFORMAT backBufferFormat : BackBufferFormats) {
            if (AlphaChannelBits(backBufferFormat) < minAlphaChannelBits) {
                continue;
            }
            for (bool windowed : {false, true}) {
                // With both flags set, both passes are skipped and no combination results.
                if ((!windowed && requiresWindowed) || (windowed && requiresFullscreen)) {
                    continue;
                }
                if (FAILED(direct3D->CheckDeviceType(device->adapterOrdinal, device->deviceType,
                                                     adapterFormat, backBufferFormat,
                                                     windowed ? TRUE : FALSE))) {
                    continue;
                }

                auto* combo = new (std::nothrow) DeviceCombo{};
                if (combo == nullptr) {
                    return E_OUTOFMEMORY;
                }
                combo->depthStencilFormats = NewValueList(FourBytes);
                combo->multisampleTypes = NewValueList(FourBytes);
                combo->multisampleQualities = NewValueList(FourBytes);
                combo->conflicts = NewValueList(sizeof(DepthMultisampleConflict));
                combo->vertexProcessingKinds = NewValueList(FourBytes);
                combo->presentIntervals = NewValueList(FourBytes);
                if (combo->depthStencilFormats == nullptr || combo->multisampleTypes == nullptr ||
                    combo->multisampleQualities == nullptr || combo->conflicts == nullptr ||
                    combo->vertexProcessingKinds == nullptr || combo->presentIntervals == nullptr) {
                    DeleteCombo(combo);
                    return E_OUTOFMEMORY;
                }
                // The Build functions take their query arguments from these fields, so they are
                // filled in before the first of those calls.
                combo->adapterOrdinal = device->adapterOrdinal;
                combo->deviceType = device->deviceType;
                combo->adapterFormat = adapterFormat;
                combo->backBufferFormat = backBufferFormat;
                combo->windowed = windowed;

                // Without a depth buffer the format list stays empty, which is no reason for
                // rejection here, and the conflict list then comes out empty too.
                if (usesDepthBuffer) {
                    BuildDepthStencilFormats(combo);
                    if (combo->depthStencilFormats->GetCount() == 0) {
                        DeleteCombo(combo);
                        continue;
                    }
                }
                BuildMultisampleTypes(combo);
                if (combo->multisampleTypes->GetCount() == 0) {
                    DeleteCombo(combo);
                    continue;
                }
                BuildDepthMultisampleConflicts(combo);
                BuildVertexProcessingKinds(device, combo);
                // Happens, for instance, when deviceCheck refuses every kind the device offers.
                if (combo->vertexProcessingKinds->GetCount() == 0) {
                    DeleteCombo(combo);
                    continue;
                }
                BuildPresentIntervals(device, combo);
                if (FAILED(device->combos->Add(combo))) {
                    DeleteCombo(combo);
                }
            }
        }
    }
    return S_OK;
}

// The bit minimums are tested before the driver is asked. With minDepthBits 16 and minStencilBits
// 1, D16 falls out for its missing stencil and D15S1 for its 15 depth bits, while D24S8 and
// D24X4S4 go on to the queries.
void DeviceCatalog::BuildDepthStencilFormats(DeviceCombo* combo) {
    for (D3DFORMAT format : DepthStencilFormats) {
        if (DepthBits(format) < minDepthBits || StencilBits(format) < minStencilBits) {
            continue;
        }
        if (FAILED(direct3D->CheckDeviceFormat(combo->adapterOrdinal, combo->deviceType,
                                               combo->adapterFormat, D3DUSAGE_DEPTHSTENCIL,
                                               D3DRTYPE_SURFACE, format))) {
            continue;
        }
        // The query above covers the depth format under the adapter format only; this one asks
        // whether it can be used together with the back-buffer format.
        if (FAILED(direct3D->CheckDepthStencilMatch(combo->adapterOrdinal, combo->deviceType,
                                                    combo->adapterFormat, combo->backBufferFormat,
                                                    format))) {
            continue;
        }
        AddValue(combo->depthStencilFormats, format);
    }
}

// The recorded number is a count of quality levels, so the usable qualities run from 0 to one
// less: a count of 4 allows 0 to 3.
void DeviceCatalog::BuildMultisampleTypes(DeviceCombo* combo) {
    for (int t = 0; t <= LastMultisampleType; ++t) {
        const auto type = static_cast<D3DMULTISAMPLE_TYPE>(t);
        DWORD qualityLevels = 0;
        if (FAILED(direct3D->CheckDeviceMultiSampleType(
                combo->adapterOrdinal, combo->deviceType, combo->backBufferFormat,
                combo->windowed ? TRUE : FALSE, type, &qualityLevels))) {
            continue;
        }
        // The two lists stay parallel: a type whose quality count cannot be
        // recorded is taken out again.
        if (SUCCEEDED(AddValue(combo->multisampleTypes, type)) &&
            FAILED(AddValue(combo->multisampleQualities, qualityLevels))) {
            combo->multisampleTypes->RemoveAt(combo->multisampleTypes->GetCount() - 1);
        }
    }
}

// BuildMultisampleTypes asked about the back buffer only, but a depth surface must support the
// same type to be used with it. Each refused pair is recorded, so 2 depth formats and 3 types mean
// 6 queries and at most 6 entries.
void DeviceCatalog::BuildDepthMultisampleConflicts(DeviceCombo* combo) {
    for (UINT d = 0; d < combo->depthStencilFormats->GetCount(); ++d) {
        const D3DFORMAT format = *static_cast<D3DFORMAT*>(combo->depthStencilFormats->GetAt(d));
        for (UINT m = 0; m < combo->multisampleTypes->GetCount(); ++m) {
            const D3DMULTISAMPLE_TYPE type =
                *static_cast<D3DMULTISAMPLE_TYPE*>(combo->multisampleTypes->GetAt(m));
            if (FAILED(direct3D->CheckDeviceMultiSampleType(
                    combo->adapterOrdinal, combo->deviceType, format,
                    combo->windowed ? TRUE : FALSE, type, nullptr))) {
                AddValue(combo->conflicts, DepthMultisampleConflict{format, type});
            }
        }
    }
}

// Kinds are added from pure hardware down to software. A device with hardware transform and
// lighting but no pure-device bit, without mixed processing and with no check set, gets
// HARDWARE_VP, then SOFTWARE_VP.
void DeviceCatalog::BuildVertexProcessingKinds(DeviceRecord* device, DeviceCombo* combo) {
    auto accepted = [&](VertexProcessingKind kind) {
        return deviceCheck == nullptr || deviceCheck(&device->caps, kind, combo->backBufferFormat);
    };
    const DWORD devCaps = device->caps.DevCaps;
    if ((devCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0) {
        if ((devCaps & D3DDEVCAPS_PUREDEVICE) != 0 && accepted(PURE_HARDWARE_VP)) {
            AddValue(combo->vertexProcessingKinds, PURE_HARDWARE_VP);
        }
        if (accepted(HARDWARE_VP)) {
            AddValue(combo->vertexProcessingKinds, HARDWARE_VP);
        }
        if (usesMixedVertexProcessing && accepted(MIXED_VP)) {
            AddValue(combo->vertexProcessingKinds, MIXED_VP);
        }
    }
    // Software processing depends on no capability bit, so only the application's check can keep
    // it out.
    if (accepted(SOFTWARE_VP)) {
        AddValue(combo->vertexProcessingKinds, SOFTWARE_VP);
    }
}

// Intervals of two or more refreshes are left out for windowed combinations. If the caps hold
// IMMEDIATE, ONE and TWO, fullscreen gets IMMEDIATE, DEFAULT, ONE and TWO, and windowed the same
// without TWO.
void DeviceCatalog::BuildPresentIntervals(DeviceRecord* device, DeviceCombo* combo) {
    for (UINT interval : PresentIntervals) {
        if (combo->windowed &&
            (interval == D3DPRESENT_INTERVAL_TWO || interval == D3DPRESENT_INTERVAL_THREE ||
             interval == D3DPRESENT_INTERVAL_FOUR)) {
            continue;
        }
        // D3DPRESENT_INTERVAL_DEFAULT is zero, so the bit test could never find it and it has to
        // be let through by name.
        if (interval == D3DPRESENT_INTERVAL_DEFAULT ||
            (device->caps.PresentationIntervals & interval) != 0) {
            AddValue(combo->presentIntervals, interval);
        }
    }
}
