// SettingsDialog: the change handlers of the cascade. Each reads the
// catalogue and the selections above it, writes its part of the working
// copy, refills the lists below it and preselects the working copy's value
// there; where that value no longer exists, FinishCombo picks the first item.
#include <cstdio>

#include "catalog/value_names.h"
#include "settings_dialog/settings_dialog.h"
#include "util/d3d_helpers.h"
#include "util/media_search.h"

namespace {

// Texts built with "%d by %d", "%d Hz" and "Default Rate".
constexpr int ShortTextLength = 50;

// The parameter is a reference to the array, not a pointer, so sizeof yields the full 50
// characters. A mode of 1024 and 768 becomes "1024 by 768".
void FormatResolution(char (&text)[ShortTextLength], UINT width, UINT height) {
    std::snprintf(text, sizeof(text), "%d by %d", static_cast<int>(width),
                  static_cast<int>(height));
    text[ShortTextLength - 1] = '\0';
}

// Direct3D uses a rate of 0 for the adapter's default, so it gets words of its own instead of "0
// Hz".
void FormatRefreshRate(char (&text)[ShortTextLength], UINT rate) {
    if (rate == 0) {
        std::snprintf(text, sizeof(text), "Default Rate");
    } else {
        std::snprintf(text, sizeof(text), "%d Hz", static_cast<int>(rate));
    }
    text[ShortTextLength - 1] = '\0';
}

// Copies the element out, for lists that hold plain values such as formats and modes. The type is
// not checked against the list, so T must be what the list really stores.
template <typename T> T ItemAt(const ItemList* list, UINT index) {
    return *static_cast<T*>(list->GetAt(index));
}

// Gives the address of the element itself, for records whose pointers become combo box data and go
// into the working copy. Those pointers need the catalogue's lists to stay unchanged for as long
// as they are held.
template <typename T> T* ReferenceAt(const ItemList* list, UINT index) {
    return static_cast<T*>(list->GetAt(index));
}

// A conflict is a pair: the type is ruled out just for the depth format it is listed with and
// stays available for others. An empty list rules out nothing.
bool HasConflict(const DeviceCombo* combo, D3DFORMAT depthStencil, D3DMULTISAMPLE_TYPE type) {
    for (UINT i = 0; i < combo->conflicts->GetCount(); ++i) {
        const auto conflict = ItemAt<DepthMultisampleConflict>(combo->conflicts, i);
        if (conflict.depthStencilFormat == depthStencil && conflict.multisampleType == type) {
            return true;
        }
    }
    return false;
}

} // namespace

// The window handle is stored first because the handlers reach the controls through it. Filling
// the adapter list starts the cascade from the top.
void SettingsDialog::OnInitDialog(HWND window) {
    dialogWindow = window;
    for (UINT i = 0; i < catalog->adapters->GetCount(); ++i) {
        AdapterRecord* adapter = ReferenceAt<AdapterRecord>(catalog->adapters, i);
        char strDescription[512];
        CopyTextBounded(strDescription, adapter->identifier.Description,
                        static_cast<int>(sizeof(strDescription)));
        // The record's address travels as the item's datum, and OnAdapterChanged casts it back to
        // an AdapterRecord.
        AddComboItem(IdcAdapterCombo, reinterpret_cast<ULONG_PTR>(adapter), strDescription);
        // The combination is tested before the ordinal is asked for. With no combination yet,
        // nothing is preselected and FinishCombo settles the choice.
        if (settings.CurrentCombo() != nullptr &&
            adapter->adapterOrdinal == settings.CurrentAdapterOrdinal()) {
            SelectComboItemByData(IdcAdapterCombo, reinterpret_cast<ULONG_PTR>(adapter));
        }
    }
    FinishCombo(IdcAdapterCombo);
}

// Stores the chosen adapter and rebuilds the device list from that adapter's own records. A null
// datum leaves both the working copy and the list as they were.
void SettingsDialog::OnAdapterChanged() {
    auto* adapter = reinterpret_cast<AdapterRecord*>(GetSelectedComboData(IdcAdapterCombo));
    if (adapter == nullptr) {
        return;
    }
    settings.Active().adapter = adapter;

    ClearCombo(IdcDeviceCombo);
    for (UINT i = 0; i < adapter->devices->GetCount(); ++i) {
        DeviceRecord* device = ReferenceAt<DeviceRecord>(adapter->devices, i);
        AddComboItem(IdcDeviceCombo, reinterpret_cast<ULONG_PTR>(device),
                     DeviceTypeName(device->deviceType));
        // Devices are compared by type, not by address: another adapter has different records, yet
        // the same kind of device can stay chosen across the switch.
        if (settings.CurrentCombo() != nullptr &&
            device->deviceType == settings.CurrentDeviceType()) {
            SelectComboItemByData(IdcDeviceCombo, reinterpret_cast<ULONG_PTR>(device));
        }
    }
    FinishCombo(IdcDeviceCombo);
}

// A device may offer combinations for a window, for full screen or for both. This handler finds
// out which, sets the radio buttons to match and passes on to the mode handler.
void SettingsDialog::OnDeviceChanged() {
    auto* device = reinterpret_cast<DeviceRecord*>(GetSelectedComboData(IdcDeviceCombo));
    if (device == nullptr) {
        return;
    }
    settings.Active().device = device;

    bool windowedPossible = false;
    bool fullscreenPossible = false;
    for (UINT i = 0; i < device->combos->GetCount(); ++i) {
        const DeviceCombo* combo = ReferenceAt<DeviceCombo>(device->combos, i);
        if (combo->windowed) {
            windowedPossible = true;
        } else {
            fullscreenPossible = true;
        }
    }

    EnableWindow(GetDlgItem(dialogWindow, IdcWindowedRadio), windowedPossible ? TRUE : FALSE);
    EnableWindow(GetDlgItem(dialogWindow, IdcFullscreenRadio), fullscreenPossible ? TRUE : FALSE);
    // Windowed is checked if it is both wanted and possible. With isWindowed true but only
    // full-screen combinations, Fullscreen is checked, and the call below then turns isWindowed to
    // false. Clearing works over the id range 1016 to 1018, so no unrelated control may take an id
    // between them.
    CheckRadioButton(dialogWindow, IdcWindowedRadio, IdcFullscreenRadio,
                     settings.isWindowed && windowedPossible ? IdcWindowedRadio
                                                             : IdcFullscreenRadio);
    // Checking a button from code sends no click notification in Win32, so the handler has to be
    // called directly.
    OnWindowedFullscreenChanged();
}

// Takes the radio button as the truth and brings isWindowed into line with it. Adapter and device
// are written to the named half, since switching mode makes the other half current, and that one
// may still hold an older choice.
void SettingsDialog::OnWindowedFullscreenChanged() {
    auto* adapter = reinterpret_cast<AdapterRecord*>(GetSelectedComboData(IdcAdapterCombo));
    auto* device = reinterpret_cast<DeviceRecord*>(GetSelectedComboData(IdcDeviceCombo));
    if (adapter == nullptr || device == nullptr) {
        return;
    }

    if (IsDlgButtonChecked(dialogWindow, IdcWindowedRadio) == BST_CHECKED) {
        settings.isWindowed = true;
        settings.windowedChoice.adapter = adapter;
        settings.windowedChoice.device = device;

        // The windowed mode is the desktop's, read at startup; it is shown,
        // never edited.
        const D3DDISPLAYMODE& mode = settings.windowedChoice.displayMode;
        char strText[ShortTextLength];

        // Each of the three display lists gets exactly one item, the desktop's value, and is
        // greyed. The handlers further down can then read a datum from these boxes in either mode.
        ClearCombo(IdcAdapterFormatCombo);
        AddComboItem(IdcAdapterFormatCombo, static_cast<ULONG_PTR>(mode.Format),
                     FormatName(mode.Format, true));
        SelectComboItemByIndex(IdcAdapterFormatCombo, 0);
        EnableWindow(GetDlgItem(dialogWindow, IdcAdapterFormatCombo), FALSE);

        ClearCombo(IdcResolutionCombo);
        FormatResolution(strText, mode.Width, mode.Height);
        AddComboItem(IdcResolutionCombo, ResolutionDatum(mode.Width, mode.Height), strText);
        SelectComboItemByIndex(IdcResolutionCombo, 0);
        EnableWindow(GetDlgItem(dialogWindow, IdcResolutionCombo), FALSE);

        ClearCombo(IdcRefreshRateCombo);
        FormatRefreshRate(strText, mode.RefreshRate);
        AddComboItem(IdcRefreshRateCombo, mode.RefreshRate, strText);
        SelectComboItemByIndex(IdcRefreshRateCombo, 0);
        EnableWindow(GetDlgItem(dialogWindow, IdcRefreshRateCombo), FALSE);
    } else {
        settings.isWindowed = false;
        settings.fullscreenChoice.adapter = adapter;
        settings.fullscreenChoice.device = device;

        ClearCombo(IdcAdapterFormatCombo);
        for (UINT i = 0; i < device->combos->GetCount(); ++i) {
            const DeviceCombo* combo = ReferenceAt<DeviceCombo>(device->combos, i);
            const D3DFORMAT format = combo->adapterFormat;
            // Many combinations share an adapter format and differ in back buffer or mode. The
            // unique add lists each format once, and the preselection test depends on its result.
            if (AddUniqueComboItem(IdcAdapterFormatCombo, static_cast<ULONG_PTR>(format),
                                   FormatName(format, true)) &&
                format == settings.fullscreenChoice.displayMode.Format) {
                SelectComboItemByData(IdcAdapterFormatCombo, static_cast<ULONG_PTR>(format));
            }
        }
        FinishCombo(IdcAdapterFormatCombo);

        // Undoes the greying that the windowed branch may have left behind.
        EnableWindow(GetDlgItem(dialogWindow, IdcAdapterFormatCombo), TRUE);
        EnableWindow(GetDlgItem(dialogWindow, IdcResolutionCombo), TRUE);
        EnableWindow(GetDlgItem(dialogWindow, IdcRefreshRateCombo), TRUE);
    }
}

// In full screen this stores the format and rebuilds the resolutions; in both modes it then
// rebuilds the back buffer formats. The windowed resolution list is already fixed, so that part is
// skipped.
void SettingsDialog::OnAdapterFormatChanged() {
    if (IsDlgButtonChecked(dialogWindow, IdcWindowedRadio) != BST_CHECKED) {
        auto* adapter = reinterpret_cast<AdapterRecord*>(GetSelectedComboData(IdcAdapterCombo));
        if (adapter == nullptr) {
            return;
        }
        const auto format = static_cast<D3DFORMAT>(GetSelectedComboData(IdcAdapterFormatCombo));
        D3DDISPLAYMODE& fullscreenMode = settings.fullscreenChoice.displayMode;
        // Only the format changes here. The old width and height stay in place and serve below to
        // find the same size among the new format's modes.
        fullscreenMode.Format = format;

        ClearCombo(IdcResolutionCombo);
        for (UINT i = 0; i < adapter->displayModes->GetCount(); ++i) {
            const auto mode = ItemAt<D3DDISPLAYMODE>(adapter->displayModes, i);
            if (mode.Format != format) {
                continue;
            }
            char strText[ShortTextLength];
            FormatResolution(strText, mode.Width, mode.Height);
            const ULONG_PTR datum = ResolutionDatum(mode.Width, mode.Height);
            // Modes that differ just in refresh rate fall together: 800 by 600 at 60 Hz and at 75
            // Hz gives one item. The rates are split out again in OnResolutionChanged.
            if (AddUniqueComboItem(IdcResolutionCombo, datum, strText) &&
                mode.Width == fullscreenMode.Width && mode.Height == fullscreenMode.Height) {
                SelectComboItemByData(IdcResolutionCombo, datum);
            }
        }
        FinishCombo(IdcResolutionCombo);
    }

    auto* device = reinterpret_cast<DeviceRecord*>(GetSelectedComboData(IdcDeviceCombo));
    if (device == nullptr) {
        return;
    }
    ClearCombo(IdcBackBufferFormatCombo);
    // Read after the new format has been stored above; taken earlier, it would filter the
    // combinations by the previous format.
    const D3DFORMAT adapterFormat = settings.CurrentDisplayMode().Format;
    for (UINT i = 0; i < device->combos->GetCount(); ++i) {
        const DeviceCombo* combo = ReferenceAt<DeviceCombo>(device->combos, i);
        // A back buffer format is offered if some combination has it for this very mode and
        // adapter format, so windowed and full-screen combinations do not mix.
        if (combo->windowed != settings.isWindowed || combo->adapterFormat != adapterFormat) {
            continue;
        }
        const D3DFORMAT format = combo->backBufferFormat;
        // The previous combination's format is preselected; a half that has
        // none yet preselects nothing and takes the first.
        if (AddUniqueComboItem(IdcBackBufferFormatCombo, static_cast<ULONG_PTR>(format),
                               FormatName(format, true)) &&
            settings.CurrentCombo() != nullptr && format == settings.CurrentBackBufferFormat()) {
            SelectComboItemByData(IdcBackBufferFormatCombo, static_cast<ULONG_PTR>(format));
        }
    }
    FinishCombo(IdcBackBufferFormatCombo);
}

// Splits the chosen size back into the working mode, then lists the refresh rates available for
// it. In windowed mode it returns at once, which keeps the desktop's mode and its single rate
// item.
void SettingsDialog::OnResolutionChanged() {
    if (settings.isWindowed) {
        return;
    }
    auto* adapter = reinterpret_cast<AdapterRecord*>(GetSelectedComboData(IdcAdapterCombo));
    if (adapter == nullptr) {
        return;
    }
    const ULONG_PTR datum = GetSelectedComboData(IdcResolutionCombo);
    D3DDISPLAYMODE& fullscreenMode = settings.fullscreenChoice.displayMode;
    // The datum holds the width in the low 16 bits and the height in the next 16. For 0x03000400
    // that gives 0x0400 = 1024 and 0x0300 = 768. This has to agree with ResolutionDatum.
    fullscreenMode.Width = static_cast<UINT>(datum & 0xFFFF);
    fullscreenMode.Height = static_cast<UINT>((datum >> 16) & 0xFFFF);

    const auto format = static_cast<D3DFORMAT>(GetSelectedComboData(IdcAdapterFormatCombo));
    ClearCombo(IdcRefreshRateCombo);
    for (UINT i = 0; i < adapter->displayModes->GetCount(); ++i) {
        const auto mode = ItemAt<D3DDISPLAYMODE>(adapter->displayModes, i);
        // Format, width and height must all match, so the list shows rates the adapter reports for
        // precisely this mode. The old rate is still in fullscreenMode and is preselected if it
        // appears again.
        if (mode.Format != format || mode.Width != fullscreenMode.Width ||
            mode.Height != fullscreenMode.Height) {
            continue;
        }
        char strText[ShortTextLength];
        FormatRefreshRate(strText, mode.RefreshRate);
        if (AddUniqueComboItem(IdcRefreshRateCombo, mode.RefreshRate, strText) &&
            mode.RefreshRate == fullscreenMode.RefreshRate) {
            SelectComboItemByData(IdcRefreshRateCombo, mode.RefreshRate);
        }
    }
    FinishCombo(IdcRefreshRateCombo);
}

// The datum is the rate itself, with 0 for the default, so it is stored without conversion. The
// windowed rate belongs to the desktop and is left alone.
void SettingsDialog::OnRefreshRateChanged() {
    if (!settings.isWindowed) {
        settings.fullscreenChoice.displayMode.RefreshRate =
            static_cast<UINT>(GetSelectedComboData(IdcRefreshRateCombo));
    }
}

// Device, windowed flag, adapter format and back buffer format together pick one combination,
// which decides what the depth, vertex processing and present interval lists may offer. The first
// match wins.
void SettingsDialog::OnBackBufferFormatChanged() {
    auto* device = reinterpret_cast<DeviceRecord*>(GetSelectedComboData(IdcDeviceCombo));
    const auto adapterFormat = static_cast<D3DFORMAT>(GetSelectedComboData(IdcAdapterFormatCombo));
    const auto backBufferFormat =
        static_cast<D3DFORMAT>(GetSelectedComboData(IdcBackBufferFormatCombo));
    if (device == nullptr) {
        return;
    }

    DeviceCombo* combo = nullptr;
    for (UINT i = 0; i < device->combos->GetCount(); ++i) {
        DeviceCombo* candidate = ReferenceAt<DeviceCombo>(device->combos, i);
        if (candidate->windowed == settings.isWindowed &&
            candidate->adapterFormat == adapterFormat &&
            candidate->backBufferFormat == backBufferFormat) {
            combo = candidate;
            break;
        }
    }
    // Without a match the earlier combination and the lists below stay as they are.
    if (combo == nullptr) {
        return;
    }
    // Must come before the lists are refilled: the depth and multisample handlers get their
    // combination through CurrentCombo and would otherwise work from the previous one.
    settings.Active().combo = combo;

    ClearCombo(IdcDepthStencilCombo);
    // A program that uses no depth buffer gets a greyed box with one placeholder item. Its datum 0
    // is never stored, because OnDepthStencilFormatChanged tests the same flag before writing.
    if (catalog->usesDepthBuffer) {
        for (UINT i = 0; i < combo->depthStencilFormats->GetCount(); ++i) {
            const auto format = ItemAt<D3DFORMAT>(combo->depthStencilFormats, i);
            AddComboItem(IdcDepthStencilCombo, static_cast<ULONG_PTR>(format),
                         FormatName(format, true));
            if (format == settings.CurrentDepthStencilFormat()) {
                SelectComboItemByData(IdcDepthStencilCombo, static_cast<ULONG_PTR>(format));
            }
        }
        FinishCombo(IdcDepthStencilCombo);
    } else {
        EnableWindow(GetDlgItem(dialogWindow, IdcDepthStencilCombo), FALSE);
        AddComboItem(IdcDepthStencilCombo, 0, "(not used)");
        SelectComboItemByIndex(IdcDepthStencilCombo, 0);
    }

    // Vertex processing and present interval depend on the combination alone, not on the depth
    // format, so both are filled here and need no refill when the depth format changes.
    ClearCombo(IdcVertexProcessingCombo);
    for (UINT i = 0; i < combo->vertexProcessingKinds->GetCount(); ++i) {
        const auto kind = ItemAt<VertexProcessingKind>(combo->vertexProcessingKinds, i);
        AddComboItem(IdcVertexProcessingCombo, static_cast<ULONG_PTR>(kind),
                     VertexProcessingName(kind));
        if (kind == settings.CurrentVertexProcessing()) {
            SelectComboItemByData(IdcVertexProcessingCombo, static_cast<ULONG_PTR>(kind));
        }
    }
    FinishCombo(IdcVertexProcessingCombo);

    ClearCombo(IdcPresentIntervalCombo);
    for (UINT i = 0; i < combo->presentIntervals->GetCount(); ++i) {
        const auto interval = ItemAt<UINT>(combo->presentIntervals, i);
        AddComboItem(IdcPresentIntervalCombo, interval, PresentIntervalName(interval));
        if (interval == settings.CurrentPresentInterval()) {
            SelectComboItemByData(IdcPresentIntervalCombo, interval);
        }
    }
    FinishCombo(IdcPresentIntervalCombo);
}

// Stores the depth format if one is in use, then lists the multisample types that go with it. The
// filter makes this list depend on the depth choice, so it has to be rebuilt on each change.
void SettingsDialog::OnDepthStencilFormatChanged() {
    const auto depthStencil = static_cast<D3DFORMAT>(GetSelectedComboData(IdcDepthStencilCombo));
    if (catalog->usesDepthBuffer) {
        settings.SetCurrentDepthStencilFormat(depthStencil);
    }

    const DeviceCombo* combo = settings.CurrentCombo();
    if (combo == nullptr) {
        return;
    }
    ClearCombo(IdcMultisampleTypeCombo);
    for (UINT i = 0; i < combo->multisampleTypes->GetCount(); ++i) {
        const auto type = ItemAt<D3DMULTISAMPLE_TYPE>(combo->multisampleTypes, i);
        // If the combination lists a conflict between the chosen depth format and four samples,
        // that type is left out here; after switching to another depth format it can appear again.
        if (HasConflict(combo, depthStencil, type)) {
            continue;
        }
        AddComboItem(IdcMultisampleTypeCombo, static_cast<ULONG_PTR>(type),
                     MultisampleTypeName(type));
        if (type == settings.CurrentMultisampleType()) {
            SelectComboItemByData(IdcMultisampleTypeCombo, static_cast<ULONG_PTR>(type));
        }
    }
    FinishCombo(IdcMultisampleTypeCombo);
}

// Stores the type and rebuilds the quality list, since the number of quality levels belongs to the
// type.
void SettingsDialog::OnMultisampleTypeChanged() {
    const auto type =
        static_cast<D3DMULTISAMPLE_TYPE>(GetSelectedComboData(IdcMultisampleTypeCombo));
    settings.SetCurrentMultisampleType(type);

    const DeviceCombo* combo = settings.CurrentCombo();
    if (combo == nullptr) {
        return;
    }
    // multisampleTypes and multisampleQualities run in parallel: entry i of the second is the
    // level count for entry i of the first. A type that is not found leaves 0, and the list gets
    // no items.
    DWORD levels = 0;
    for (UINT i = 0; i < combo->multisampleTypes->GetCount(); ++i) {
        if (ItemAt<D3DMULTISAMPLE_TYPE>(combo->multisampleTypes, i) == type) {
            levels = ItemAt<DWORD>(combo->multisampleQualities, i);
            break;
        }
    }

    ClearCombo(IdcMultisampleQualityCombo);
    // Levels are numbered from 0 and the count itself is not a level: a count of 4 offers 0, 1, 2
    // and 3. A former quality of 5 would match none of them and so is not preselected.
    for (DWORD level = 0; level < levels; ++level) {
        char strText[ShortTextLength];
        std::snprintf(strText, sizeof(strText), "%d", static_cast<int>(level));
        AddComboItem(IdcMultisampleQualityCombo, level, strText);
        if (level == settings.CurrentMultisampleQuality()) {
            SelectComboItemByData(IdcMultisampleQualityCombo, level);
        }
    }
    FinishCombo(IdcMultisampleQualityCombo);
}

// Quality is the end of its branch: nothing is listed below it, so the level is stored and no box
// is refilled.
void SettingsDialog::OnMultisampleQualityChanged() {
    settings.SetCurrentMultisampleQuality(
        static_cast<DWORD>(GetSelectedComboData(IdcMultisampleQualityCombo)));
}

// The datum is the kind as OnBackBufferFormatChanged put it in, so a cast restores it. No other
// list depends on it.
void SettingsDialog::OnVertexProcessingChanged() {
    settings.SetCurrentVertexProcessing(
        static_cast<VertexProcessingKind>(GetSelectedComboData(IdcVertexProcessingCombo)));
}

// The interval went into the list as its raw UINT value and comes back the same way; the text
// shown is never parsed.
void SettingsDialog::OnPresentIntervalChanged() {
    settings.SetCurrentPresentInterval(
        static_cast<UINT>(GetSelectedComboData(IdcPresentIntervalCombo)));
}
