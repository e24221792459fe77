// SettingsDialog: the modal "Direct3D Settings" dialog (template 144). It
// edits a working copy of the shell's DisplaySettings through a cascade of
// dependent combo boxes, offering only what the DeviceCatalog recorded:
//
//   adapter -> device -> windowed/fullscreen -> adapter format
//     -> resolution -> refresh rate                       (fullscreen only)
//     -> back-buffer format -> depth/stencil -> multisample type -> quality
//                           -> vertex processing, present interval
//
// A selection made by the program posts CBN_SELCHANGE to the dialog itself,
// exactly as a user's pick does, so the cascade unrolls one posted message
// at a time, top to bottom, in the queue's first-in first-out order. Each
// handler writes its part of the working copy at once; OK hands the copy
// back (GetFinalSettings), Cancel drops it.
#pragma once

#include "catalog/device_catalog.h"
#include "catalog/display_settings.h"
#include "platform/win32/win32.h"
#include "resources/resource_ids.h"

class SettingsDialog {
public:
    // Copies settings; this object becomes the one the dialog procedure serves.
    SettingsDialog(DeviceCatalog* catalog, const DisplaySettings& settings);
    ~SettingsDialog();
    SettingsDialog(const SettingsDialog&) = delete;
    SettingsDialog& operator=(const SettingsDialog&) = delete;

    // Shows template 144 modally, owned by owner. IDOK or IDCANCEL.
    INT_PTR RunModal(HWND owner);
    // The working copy, whole. Meaningful after IDOK.
    void GetFinalSettings(DisplaySettings* out) const;

    static INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    INT_PTR OnDialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // [SECTION] Combo-box operations
    void AddComboItem(int id, ULONG_PTR datum, const char* text);
    // Both select and then post CBN_SELCHANGE, so the combo's handler runs
    // later, when the dialog's loop dispatches the notification.
    void SelectComboItemByData(int id, ULONG_PTR datum);
    void SelectComboItemByIndex(int id, int index);
    ULONG_PTR GetSelectedComboData(int id);
    bool HasComboSelection(int id);
    int GetComboItemCount(int id);
    void ClearCombo(int id);
    bool ComboContainsText(int id, const char* text);
    // Selects item 0 when the combo has items but no selection.
    void FinishCombo(int id);
    // Adds the item unless an item with the same text exists; true when added.
    bool AddUniqueComboItem(int id, ULONG_PTR datum, const char* text);

    // [SECTION] The cascade
    void OnInitDialog(HWND window);
    void OnAdapterChanged();
    void OnDeviceChanged();
    void OnWindowedFullscreenChanged();
    void OnAdapterFormatChanged();
    void OnResolutionChanged();
    void OnRefreshRateChanged();
    void OnBackBufferFormatChanged();
    void OnDepthStencilFormatChanged();
    void OnMultisampleTypeChanged();
    void OnMultisampleQualityChanged();
    void OnVertexProcessingChanged();
    void OnPresentIntervalChanged();

    // [SECTION] Fields, in declaration order
    HWND dialogWindow;
    DeviceCatalog* catalog;
    DisplaySettings settings;

    // The one dialog the static procedure reaches.
    inline static SettingsDialog* currentDialog = nullptr;
};

// The resolution combo's datum: height in the high word, width in the low.
constexpr ULONG_PTR ResolutionDatum(UINT width, UINT height) {
    return static_cast<ULONG_PTR>(height & 0xFFFF) * 65536u + (width & 0xFFFF);
}
