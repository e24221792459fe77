// SettingsDialog: construction, the modal run, message dispatch and the
// combo-box operations the cascade is built from.
#include "settings_dialog/settings_dialog.h"

namespace {

// Items with texts this long or longer are passed over by the text search.
constexpr int ComboTextSearchLength = 200;

} // namespace

// Runs a modal settings dialog on its own copy of the display settings and routes the dialog's
// messages. The constructor registers the object in the static currentDialog, which has to happen
// before RunModal because the dialog procedure is given no object pointer. DialogProc forwards
// each message to OnDialogMessage, which picks a handler by control id. The combo helpers address
// dialogWindow, which starts out null, and a selection made through them returns through the same
// dispatch as a posted WM_COMMAND.
SettingsDialog::SettingsDialog(DeviceCatalog* catalogIn, const DisplaySettings& settingsIn)
    : dialogWindow(nullptr), catalog(catalogIn), settings(settingsIn) {
    currentDialog = this;
}

SettingsDialog::~SettingsDialog() {
    // A dialog constructed later may have taken over the pointer, so only the current holder
    // clears it.
    if (currentDialog == this) {
        currentDialog = nullptr;
    }
}

INT_PTR SettingsDialog::RunModal(HWND owner) {
    // DialogBoxParamA runs its own message loop and returns the value given to EndDialog. A dialog
    // that cannot be created yields neither button id, so test the result against IDOK.
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(ResourceSettingsDialog),
                           owner, DialogProc, 0);
}

// The handlers edit this copy in place, so after Cancel it still holds the abandoned choices.
void SettingsDialog::GetFinalSettings(DisplaySettings* out) const {
    *out = settings;
}

INT_PTR SettingsDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (currentDialog == nullptr) {
        return FALSE;
    }
    return currentDialog->OnDialogMessage(window, message, wParam, lParam);
}

INT_PTR SettingsDialog::OnDialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        OnInitDialog(window);
        // TRUE lets the dialog manager set the default keyboard focus.
        return TRUE;
    }
    if (message != WM_COMMAND) {
        return FALSE;
    }

    const int id = LOWORD(wParam);
    // The high word carries the notification code. Combos also report focus changes and list
    // opening, which must not restart the cascade.
    const bool selectionChanged = HIWORD(wParam) == CBN_SELCHANGE;
    switch (id) {
    case IDOK:
        // A half without a combination (a mode the catalogue has nothing for
        // on the desktop format) cannot make a device: OK waits until the
        // choice is complete.
        if (settings.CurrentCombo() != nullptr) {
            // EndDialog only marks the dialog for closing; RunModal returns once this handler has
            // finished.
            EndDialog(window, IDOK);
        }
        break;
    case IDCANCEL:
        EndDialog(window, IDCANCEL);
        break;
    case IdcWindowedRadio:
    case IdcFullscreenRadio:
        OnWindowedFullscreenChanged();
        break;
    case IdcAdapterCombo:
        if (selectionChanged)
            OnAdapterChanged();
        break;
    case IdcDeviceCombo:
        if (selectionChanged)
            OnDeviceChanged();
        break;
    case IdcAdapterFormatCombo:
        if (selectionChanged)
            OnAdapterFormatChanged();
        break;
    case IdcResolutionCombo:
        if (selectionChanged)
            OnResolutionChanged();
        break;
    case IdcRefreshRateCombo:
        if (selectionChanged)
            OnRefreshRateChanged();
        break;
    case IdcBackBufferFormatCombo:
        if (selectionChanged)
            OnBackBufferFormatChanged();
        break;
    case IdcDepthStencilCombo:
        if (selectionChanged)
            OnDepthStencilFormatChanged();
        break;
    case IdcMultisampleTypeCombo:
        if (selectionChanged)
            OnMultisampleTypeChanged();
        break;
    case IdcMultisampleQualityCombo:
        if (selectionChanged)
            OnMultisampleQualityChanged();
        break;
    case IdcVertexProcessingCombo:
        if (selectionChanged)
            OnVertexProcessingChanged();
        break;
    case IdcPresentIntervalCombo:
        if (selectionChanged)
            OnPresentIntervalChanged();
        break;
    default:
        break;
    }
    return TRUE;
}

// [SECTION] Combo-box operations

void SettingsDialog::AddComboItem(int id, ULONG_PTR datum, const char* text) {
    // The datum goes to the index CB_ADDSTRING returns, since a sorted combo may not place the new
    // item last.
    const LRESULT index =
        SendDlgItemMessageA(dialogWindow, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendDlgItemMessageA(dialogWindow, id, CB_SETITEMDATA, static_cast<WPARAM>(index),
                        static_cast<LPARAM>(datum));
}

// The first item with an equal datum wins. Without a match the selection stays as it was and
// nothing is posted.
void SettingsDialog::SelectComboItemByData(int id, ULONG_PTR datum) {
    const int count = GetComboItemCount(id);
    for (int i = 0; i < count; ++i) {
        const LRESULT itemDatum =
            SendDlgItemMessageA(dialogWindow, id, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        if (static_cast<ULONG_PTR>(itemDatum) == datum) {
            SelectComboItemByIndex(id, i);
            return;
        }
    }
}

void SettingsDialog::SelectComboItemByIndex(int id, int index) {
    SendDlgItemMessageA(dialogWindow, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // Windows sends no CBN_SELCHANGE for CB_SETCURSEL, so it is posted here. Posting rather than
    // sending lets the running handler finish before the next one starts.
    PostMessageA(dialogWindow, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialogWindow, id)));
}

ULONG_PTR SettingsDialog::GetSelectedComboData(int id) {
    const LRESULT index = SendDlgItemMessageA(dialogWindow, id, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL is negative when nothing is selected. The resulting 0 could also be an item's
    // real datum; HasComboSelection tells the two apart.
    if (index < 0) {
        return 0;
    }
    return static_cast<ULONG_PTR>(
        SendDlgItemMessageA(dialogWindow, id, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

bool SettingsDialog::HasComboSelection(int id) {
    return SendDlgItemMessageA(dialogWindow, id, CB_GETCURSEL, 0, 0) >= 0;
}

int SettingsDialog::GetComboItemCount(int id) {
    const LRESULT count = SendDlgItemMessageA(dialogWindow, id, CB_GETCOUNT, 0, 0);
    return count < 0 ? 0 : static_cast<int>(count);
}

void SettingsDialog::ClearCombo(int id) {
    SendDlgItemMessageA(dialogWindow, id, CB_RESETCONTENT, 0, 0);
}

bool SettingsDialog::ComboContainsText(int id, const char* text) {
    char strItem[ComboTextSearchLength];
    const int count = GetComboItemCount(id);
    for (int i = 0; i < count; ++i) {
        const LRESULT length =
            SendDlgItemMessageA(dialogWindow, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        // The length excludes the terminating null: 199 characters just fill the buffer, 200 would
        // overrun it. A negative length signals an error.
        if (length < 0 || length >= ComboTextSearchLength) {
            continue;
        }
        SendDlgItemMessageA(dialogWindow, id, CB_GETLBTEXT, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(strItem));
        if (lstrcmpA(strItem, text) == 0) {
            return true;
        }
    }
    return false;
}

void SettingsDialog::FinishCombo(int id) {
    // An existing selection is left alone, so its handler is not triggered a second time. An empty
    // combo posts nothing.
    if (!HasComboSelection(id) && GetComboItemCount(id) > 0) {
        SelectComboItemByIndex(id, 0);
    }
}

// The text is the key, not the datum: for two items with equal text, the first one's datum is
// kept.
bool SettingsDialog::AddUniqueComboItem(int id, ULONG_PTR datum, const char* text) {
    if (ComboContainsText(id, text)) {
        return false;
    }
    AddComboItem(id, datum, text);
    return true;
}
