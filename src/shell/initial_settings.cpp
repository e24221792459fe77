/*
 * Two searches walk the catalogue's adapters, devices and combinations in list order, each holding
 * the best combination so far and stopping early at one that cannot be bettered. The winner goes
 * into its own half of the settings, and FillOptions adds the options both halves take from the
 * combination's lists. A successful search also sets isWindowed, so the order in which
 * ChooseInitialSettings runs the two matters. The halves keep pointers to the catalogue's records,
 * which must therefore outlive their use through the settings.
 */
#include "shell/initial_settings.h"

#include "shell/app_error.h"

namespace {

// With both flags false every device passes, which is how ChooseInitialSettings searches; with
// both true none does, since a device has one type.
bool Passes(const DeviceRecord* device, bool requireHAL, bool requireREF) {
    return !(requireHAL && device->deviceType != D3DDEVTYPE_HAL) &&
           !(requireREF && device->deviceType != D3DDEVTYPE_REF);
}

// The list must hold at least one element, and of exactly type T: GetAt checks no index, and the
// cast from void* accepts a wrong type silently.
template <typename T> T First(ItemList* list) {
    return *static_cast<T*>(list->GetAt(0));
}

// The options every half starts with: the first of each of the
// combination's lists, quality 0. The depth/stencil format is written only
// when the application wants a depth buffer.
void FillOptions(ModeChoice* choice, const DeviceCombo* combo, bool usesDepthBuffer) {
    // Without a depth buffer the field keeps its earlier value, so it says nothing about this
    // combination.
    if (usesDepthBuffer) {
        choice->depthStencilFormat = First<D3DFORMAT>(combo->depthStencilFormats);
    }
    choice->multisampleType = First<D3DMULTISAMPLE_TYPE>(combo->multisampleTypes);
    choice->multisampleQuality = 0;
    choice->vertexProcessing = First<VertexProcessingKind>(combo->vertexProcessingKinds);
}

} // namespace

// Settings are written only after the scan has ended with a winner, so a failed search leaves an
// earlier choice intact.
bool FindBestWindowedChoice(DisplaySettings* settings, const DeviceCatalog& catalog,
                            IDirect3D9* direct3D, const RECT& clientRect, bool requireHAL,
                            bool requireREF) {
    // One desktop format, the default adapter's, serves for every adapter.
    D3DDISPLAYMODE desktop{};
    direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop);

    AdapterRecord* bestAdapter = nullptr;
    DeviceRecord* bestDevice = nullptr;
    DeviceCombo* bestCombo = nullptr;
    // A catalogue without an adapter list counts as empty and ends in the false return.
    const UINT adapterCount = catalog.adapters != nullptr ? catalog.adapters->GetCount() : 0;
    for (UINT a = 0; a < adapterCount; ++a) {
        auto* adapter = static_cast<AdapterRecord*>(catalog.adapters->GetAt(a));
        for (UINT d = 0; d < adapter->devices->GetCount(); ++d) {
            auto* device = static_cast<DeviceRecord*>(adapter->devices->GetAt(d));
            if (!Passes(device, requireHAL, requireREF)) {
                continue;
            }
            for (UINT c = 0; c < device->combos->GetCount(); ++c) {
                auto* combo = static_cast<DeviceCombo*>(device->combos->GetAt(c));
                // In a window the display stays in the desktop's mode, so a combination made for
                // another adapter format is no use.
                if (!combo->windowed || combo->adapterFormat != desktop.Format) {
                    continue;
                }
                const bool hal = combo->deviceType == D3DDEVTYPE_HAL;
                const bool matching = combo->backBufferFormat == combo->adapterFormat;
                // The first candidate is taken whatever its type, and later ones must improve on
                // it. With an X8R8G8B8 desktop, a REF combination is held first, a HAL one with an
                // A8R8G8B8 back buffer displaces it, and a HAL one with an X8R8G8B8 back buffer
                // ends the search. Between equals the earlier one stays.
                if (bestCombo == nullptr || (bestCombo->deviceType != D3DDEVTYPE_HAL && hal) ||
                    (hal && matching)) {
                    bestAdapter = adapter;
                    bestDevice = device;
                    bestCombo = combo;
                    if (hal && matching) {
                        // Leaves all three loops at once; a break would only end the combination
                        // loop, and a later match could replace this one.
                        goto found;
                    }
                }
            }
        }
    }
found:
    if (bestCombo == nullptr) {
        return false;
    }

    ModeChoice& choice = settings->windowedChoice;
    choice.adapter = bestAdapter;
    choice.device = bestDevice;
    choice.combo = bestCombo;
    choice.displayMode = desktop;
    FillOptions(&choice, bestCombo, catalog.usesDepthBuffer);
    // Unlike the fullscreen half, which uses a fixed interval, this comes from the combination's
    // own list, which must not be empty.
    choice.presentInterval = First<UINT>(bestCombo->presentIntervals);
    settings->isWindowed = true;
    // The right and bottom edges of a RECT are exclusive, so the plain difference is the size: 0
    // to 512 gives 512.
    settings->windowedWidth = static_cast<UINT>(clientRect.right - clientRect.left);
    settings->windowedHeight = static_cast<UINT>(clientRect.bottom - clientRect.top);
    return true;
}

// Works in two stages: the loops choose the combination, then a pass over the winning adapter's
// modes chooses the resolution and refresh rate.
bool FindBestFullscreenChoice(DisplaySettings* settings, const DeviceCatalog& catalog,
                              IDirect3D9* direct3D, bool requireHAL, bool requireREF) {
    AdapterRecord* bestAdapter = nullptr;
    DeviceRecord* bestDevice = nullptr;
    DeviceCombo* bestCombo = nullptr;
    D3DDISPLAYMODE bestDesktop{};
    const UINT adapterCount = catalog.adapters != nullptr ? catalog.adapters->GetCount() : 0;
    for (UINT a = 0; a < adapterCount; ++a) {
        auto* adapter = static_cast<AdapterRecord*>(catalog.adapters->GetAt(a));
        D3DDISPLAYMODE desktop{};
        direct3D->GetAdapterDisplayMode(adapter->adapterOrdinal, &desktop);
        for (UINT d = 0; d < adapter->devices->GetCount(); ++d) {
            auto* device = static_cast<DeviceRecord*>(adapter->devices->GetAt(d));
            if (!Passes(device, requireHAL, requireREF)) {
                continue;
            }
            const bool hal = device->deviceType == D3DDEVTYPE_HAL;
            for (UINT c = 0; c < device->combos->GetCount(); ++c) {
                auto* combo = static_cast<DeviceCombo*>(device->combos->GetAt(c));
                if (combo->windowed) {
                    continue;
                }
                const bool matching = combo->backBufferFormat == combo->adapterFormat;
                const bool onDesktop = combo->adapterFormat == desktop.Format;
                // For a HAL device the desktop format outranks a matching back buffer. On an
                // X8R8G8B8 desktop, a HAL combination with R5G6B5 for both formats gives way to
                // X8R8G8B8 with an A8R8G8B8 back buffer, and X8R8G8B8 for both ends the search.
                if (bestCombo == nullptr || (bestCombo->deviceType != D3DDEVTYPE_HAL && hal) ||
                    (hal && onDesktop && bestCombo->adapterFormat != desktop.Format) ||
                    (hal && onDesktop && matching)) {
                    bestAdapter = adapter;
                    bestDevice = device;
                    bestCombo = combo;
                    // Kept with the winner because desktop is read anew for each adapter, and the
                    // mode pass below needs the winner's.
                    bestDesktop = desktop;
                    if (hal && onDesktop && matching) {
                        goto found;
                    }
                }
            }
        }
    }
found:
    if (bestCombo == nullptr) {
        return false;
    }

    // The desktop mode itself when the adapter lists it; else the last mode
    // of the desktop's width (the list is sorted, so the tallest, then the
    // fastest); else the first mode of the format.
    D3DDISPLAYMODE mode{};
    ItemList* modes = bestAdapter->displayModes;
    for (UINT m = 0; m < modes->GetCount(); ++m) {
        const auto* candidate = static_cast<D3DDISPLAYMODE*>(modes->GetAt(m));
        // Modes are compared only within the chosen combination's format; if none has it, mode
        // stays all zero.
        if (candidate->Format != bestCombo->adapterFormat) {
            continue;
        }
        if (candidate->Width == bestDesktop.Width && candidate->Height == bestDesktop.Height &&
            candidate->RefreshRate == bestDesktop.RefreshRate) {
            mode = *candidate;
            break;
        }
        // For a 1280x1024 desktop at 75 Hz and the modes 640x480 at 60, 1280x720 at 60, 1280x1024
        // at 60 and at 85, each replaces the one before, and 85 Hz remains.
        if (candidate->Width == bestDesktop.Width && candidate->Height == bestDesktop.Height &&
            candidate->RefreshRate > mode.RefreshRate) {
            mode = *candidate;
        } else if (candidate->Width == bestDesktop.Width) {
            mode = *candidate;
        } else if (mode.Width == 0) {
            // A zero width means nothing is held yet, so this fallback is taken once and any mode
            // of the desktop's width can still replace it.
            mode = *candidate;
        }
    }

    ModeChoice& choice = settings->fullscreenChoice;
    choice.adapter = bestAdapter;
    choice.device = bestDevice;
    choice.combo = bestCombo;
    choice.displayMode = mode;
    FillOptions(&choice, bestCombo, catalog.usesDepthBuffer);
    choice.presentInterval = D3DPRESENT_INTERVAL_DEFAULT;
    settings->isWindowed = false;
    return true;
}

HRESULT ChooseInitialSettings(DisplaySettings* settings, const DeviceCatalog& catalog,
                              IDirect3D9* direct3D, const RECT& clientRect, bool startFullscreen) {
    const bool foundFullscreen =
        FindBestFullscreenChoice(settings, catalog, direct3D, false, false);
    // Run second, so that finding a windowed half leaves isWindowed set.
    const bool foundWindowed =
        FindBestWindowedChoice(settings, catalog, direct3D, clientRect, false, false);
    if (startFullscreen && foundFullscreen) {
        settings->isWindowed = false;
    }
    // A failed windowed search leaves the flag as the fullscreen search cleared it, so this
    // confirms the only half that was filled.
    if (!foundWindowed && foundFullscreen) {
        settings->isWindowed = false;
    }
    if (!foundWindowed && !foundFullscreen) {
        return AppErrorNoCompatibleDevices;
    }
    return S_OK;
}
