// Dialogs on the headless host: template 144, the modal loop, combo boxes
// and radio buttons.
#include "window_test_support.h"

#include "platform/host/host.h"
#include "platform/host/host_windows.h"
#include "platform/win32/window_internal.h"

namespace {

using namespace rd::test;
using namespace rd::host::script;

class Dialogs : public WindowTest {};

// The dialog procedure of these tests: records what it gets and runs the
// test's own handling.
std::vector<Received> g_dialogLog;
// While this is empty, TestDialogProc falls back to its own answers. A handler that captures a
// test's locals by reference must be cleared before those locals go out of scope.
std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> g_dialogHandler;

// Logs each message before handling it, so the log is complete whatever the handler returns. A
// handler replaces the fallback below entirely and must therefore call EndDialog itself, or the
// modal loop does not end.
INT_PTR CALLBACK TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    g_dialogLog.push_back({dialog, message, wParam, lParam});
    if (g_dialogHandler)
        return g_dialogHandler(dialog, message, wParam, lParam);
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND) {
        // The button's id becomes the result of DialogBoxParamA. Other commands count as handled
        // but leave the dialog open.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// Runs template 144 modally and returns the id passed to EndDialog. The script is set up first
// because DialogBoxParamA does not return until the dialog ends, so the steps must include one
// that ends it. The log is emptied here, so after several runs it holds the last one only.
INT_PTR RunDialog(HWND owner, std::vector<rd::host::ScriptStep> steps) {
    g_dialogLog.clear();
    rd::host::RunScript(std::move(steps));
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(144), owner, &TestDialogProc,
                           1234);
}

// Lists the control ids of the logged WM_COMMAND messages with this notification code, in order of
// arrival. BN_CLICKED is 0, so a command with nothing in its high word, such as a plain IDCANCEL,
// is counted as a click.
std::vector<WORD> Notifications(WORD code) {
    std::vector<WORD> ids;
    for (const Received& r : g_dialogLog) {
        if (r.message == WM_COMMAND && HIWORD(r.wParam) == code)
            ids.push_back(LOWORD(r.wParam));
    }
    return ids;
}

void AddItem(HWND dialog, int id, const char* text, LPARAM data) {
    // The datum is attached at the index the list box reports, so it stays with its text wherever
    // the item was put.
    const LRESULT index =
        SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendDlgItemMessageA(dialog, id, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
}

// The settings dialog's way of choosing an item from code: select, then post
// the notification the user's choice would have sent.
void SelectAndPost(HWND dialog, int id, int index) {
    // CB_SETCURSEL sends no notification of its own, which is why one has to be posted by hand.
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // Posting rather than sending lets the running handler finish first. The notification is
    // handled later, from the modal loop, in the order it was queued.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

TEST_F(Dialogs, Template144IsLaidOutFromDialogUnitsWithEveryControl) {
    const HWND owner = CreateMainWindow();
    struct Expected {
        int id;
        const char* className;
        const char* text;
        int x, y, cx, cy;
    };
    // A sample across the template: labels, group boxes, radios, combos, buttons.
    const Expected expected[] = {
        {1002, "COMBOBOX", "", 124, 15, 149, 100},
        {1000, "COMBOBOX", "", 124, 32, 149, 100},
        {1016, "BUTTON", "&Windowed", 16, 68, 98, 15},
        {1018, "BUTTON", "&Fullscreen", 16, 83, 98, 15},
        {1010, "COMBOBOX", "", 124, 255, 149, 100},
        {IDOK, "BUTTON", "OK", 86, 286, 50, 14},
        {IDCANCEL, "BUTTON", "Cancel", 152, 286, 50, 14},
    };
    // These are filled in from inside the script and checked after the dialog has closed, so a
    // step that did not run shows up as a wrong value.
    int checked = 0;
    bool ownerDisabled = false;
    char caption[64] = {};
    int controls = 0;
    const INT_PTR result = RunDialog(
        owner, {WhenDialogOpens(Call([&] {
                    const HWND dialog = rd::host::CurrentDialog();
                    ownerDisabled = !IsWindowEnabled(owner);
                    GetWindowTextA(dialog, caption, sizeof caption);
                    const SIZE base = rd::host::DialogBaseUnits();
                    RECT client{};
                    GetClientRect(dialog, &client);
                    // Dialog units are quarters of the base width and eighths of the base height,
                    // rounded down. With a base of 6 by 13, for example, 289 by 302 units make 433
                    // by 490 pixels.
                    EXPECT_EQ(client.right, 289 * base.cx / 4);
                    EXPECT_EQ(client.bottom, 302 * base.cy / 8);
                    for (const Expected& e : expected) {
                        const HWND c = GetDlgItem(dialog, e.id);
                        // A failed ASSERT leaves only this lambda, not the test. The Escape step
                        // still closes the dialog, and the count of checked controls then falls
                        // short of 7.
                        ASSERT_NE(c, nullptr) << e.id;
                        char text[64] = {};
                        GetWindowTextA(c, text, sizeof text);
                        EXPECT_STREQ(text, e.text);
                        RECT r{};
                        GetWindowRect(c, &r);
                        POINT p{r.left, r.top};
                        // GetWindowRect answers in screen coordinates, while the template places
                        // controls relative to the dialog's client area.
                        ScreenToClient(dialog, &p);
                        EXPECT_EQ(p.x, e.x * base.cx / 4) << e.id;
                        EXPECT_EQ(p.y, e.y * base.cy / 8) << e.id;
                        // The width is the distance between two edges that are each rounded down,
                        // not the rounded width. With a base width of 7, the OK button's edges are
                        // 86 * 7 / 4 = 150 and 136 * 7 / 4 = 238, so it is 88 wide, while 50 * 7 /
                        // 4 would give 87.
                        EXPECT_EQ(r.right - r.left, (e.x + e.cx) * base.cx / 4 - e.x * base.cx / 4);
                        ++checked;
                    }
                    // Counts every child of the dialog, including those the sample above leaves
                    // out.
                    controls = static_cast<int>(rd::win32::FindWindow(dialog)->children.size());
                })),
                WhenIdle(DialogEscape())});
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(checked, 7);
    EXPECT_EQ(controls, 29);
    EXPECT_STREQ(caption, "Direct3D Settings");
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    const auto init = std::find_if(g_dialogLog.begin(), g_dialogLog.end(),
                                   [](const Received& r) { return r.message == WM_INITDIALOG; });
    ASSERT_NE(init, g_dialogLog.end());
    // The last argument of DialogBoxParamA reaches the dialog procedure as the lParam of
    // WM_INITDIALOG.
    EXPECT_EQ(init->lParam, 1234);
    EXPECT_FALSE(IsWindow(init->window)) << "the dialog is gone";
}

TEST_F(Dialogs, OkCancelEscapeAndTheCloseBoxEndTheDialog) {
    const HWND owner = CreateMainWindow();
    struct Case {
        rd::host::ScriptAction action;
        INT_PTR result;
    };
    const Case cases[] = {
        {Click(IDOK), IDOK},
        {Click(IDCANCEL), IDCANCEL},
        {DialogEscape(), IDCANCEL},
        {DialogCloseBox(), IDCANCEL},
    };
    for (const Case& c : cases) {
        // Each case runs a fresh dialog, so the checks after it also show that the owner was
        // enabled again and no current dialog was left behind before the next one opens.
        EXPECT_EQ(RunDialog(owner, {WhenDialogOpens(c.action)}), c.result)
            << static_cast<int>(c.action.kind);
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_TRUE(rd::host::CurrentDialog() == nullptr);
    }
    // Escape and the close box reach the dialog procedure as WM_COMMAND IDCANCEL.
    EXPECT_EQ(Notifications(BN_CLICKED), std::vector<WORD>{IDCANCEL});
}

TEST_F(Dialogs, TheDisabledOwnerTakesNoCloseBoxAndNoMenuWhileTheDialogIsUp) {
    const HWND owner = CreateMainWindow();
    Log().clear();
    bool stillOpen = false;
    const INT_PTR result =
        RunDialog(owner, {WhenDialogOpens(CloseBox()), Now(ChooseMenuItem(40006)),
                          WhenIdle(Call([&] { stillOpen = rd::host::CurrentDialog() != nullptr; })),
                          WhenIdle(DialogEscape())});
    EXPECT_EQ(result, IDCANCEL);
    // Read once the close box and the menu choice had been tried, and before Escape, so neither of
    // them ended the dialog.
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(IsWindow(owner));
    // No count can be negative, so a sum of 0 means that none of the three messages was logged.
    EXPECT_EQ(Count(WM_CLOSE) + Count(WM_COMMAND) + Count(WM_ENTERMENULOOP), 0);
}

TEST_F(Dialogs, TheModalLoopKeepsDispatchingTheOwnersMessages) {
    const HWND owner = CreateMainWindow();
    // Draining comes before clearing, so that messages left over from creating the window, a first
    // WM_PAINT among them, are not taken for ones the modal loop dispatched.
    Drain();
    Log().clear();
    RunDialog(owner, {WhenDialogOpens(Call([&] {
                          PostMessageA(owner, WM_USER + 7, 0, 0);
                          InvalidateRect(owner, nullptr, FALSE);
                      })),
                      WhenIdle(Click(IDOK))});
    // A disabled window loses mouse and keyboard input but still gets posted messages and paints.
    // WM_PAINT comes second because it is produced only when no posted message is waiting.
    EXPECT_EQ(Sequence({WM_USER + 7, WM_PAINT}), (std::vector<UINT>{WM_USER + 7, WM_PAINT}));
}

TEST_F(Dialogs, PostedSelectionChangesUnrollInOrderAndAUsersChoiceIsHandledAtOnce) {
    const HWND owner = CreateMainWindow();
    std::vector<std::string> events;
    g_dialogHandler = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            AddItem(dialog, 1002, "adapter 0", 100);
            AddItem(dialog, 1002, "adapter 1", 101);
            // The notification is only queued here, so "init done" is recorded before the handler
            // sees it.
            SelectAndPost(dialog, 1002, 1);
            events.push_back("init done");
            return TRUE;
        }
        if (message != WM_COMMAND)
            return FALSE;
        const int id = LOWORD(wParam);
        if (id == IDOK || id == IDCANCEL) {
            EndDialog(dialog, id);
            return TRUE;
        }
        if (HIWORD(wParam) != CBN_SELCHANGE)
            return TRUE;
        // The selection is read when the notification is handled, not when it was posted, so the
        // handler sees the list as it is by then.
        const LRESULT sel = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
        const LRESULT data =
            SendDlgItemMessageA(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0);
        events.push_back(std::to_string(id) + ":" + std::to_string(data));
        if (id == 1002) {
            SendDlgItemMessageA(dialog, 1000, CB_RESETCONTENT, 0, 0);
            AddItem(dialog, 1000, "HAL", 1);
            AddItem(dialog, 1000, "REF", 2);
            SelectAndPost(dialog, 1000, 0);
            AddItem(dialog, 1009, "hardware", 2);
            SelectAndPost(dialog, 1009, 0);
        } else if (id == 1000) {
            // This branch runs twice, for HAL and again for REF. Without the reset the second pass
            // would add the same format to the list again.
            SendDlgItemMessageA(dialog, 1003, CB_RESETCONTENT, 0, 0);
            AddItem(dialog, 1003, "D3DFMT_X8R8G8B8", 22);
            SelectAndPost(dialog, 1003, 0);
        }
        return TRUE;
    };
    const INT_PTR result =
        RunDialog(owner, {WhenDialogOpens(Call([&] { events.push_back("open"); })),
                          Now(SelectComboText(1000, "REF")), WhenIdle(Click(IDOK))});
    // The handler refers to the local events vector, so it must not outlive this test.
    g_dialogHandler = nullptr;
    EXPECT_EQ(result, IDOK);
    // Handling 1002 queues 1000 and then 1009. Handling 1000 queues 1003 behind the waiting 1009,
    // hence 1009:2 before 1003:22. The "open" step runs only after this chain is used up. Choosing
    // REF then gives 1000:2, which posts 1003 once more.
    EXPECT_EQ(events, (std::vector<std::string>{"init done", "1002:101", "1000:1", "1009:2",
                                                "1003:22", "open", "1000:2", "1003:22"}));
}

TEST_F(Dialogs, ComboBoxesKeepTextAndDatumInTheOrderAdded) {
    const HWND owner = CreateMainWindow();
    RunDialog(owner, {WhenDialogOpens(Call([] {
                          const HWND d = rd::host::CurrentDialog();
                          const HWND c = GetDlgItem(d, 1004);
                          const auto send = [&](UINT m, WPARAM w = 0, LPARAM l = 0) {
                              return SendMessageA(c, m, w, l);
                          };
                          EXPECT_EQ(send(CB_GETCURSEL), CB_ERR);
                          EXPECT_EQ(send(CB_GETCOUNT), 0);
                          const char* texts[] = {"800 by 600", "640 by 480", "1024 by 768"};
                          for (int i = 0; i < 3; ++i) {
                              // Each new item must get the next index. A sorted list would put
                              // "1024 by 768" first instead of at index 2.
                              EXPECT_EQ(send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i])),
                                        i);
                              EXPECT_EQ(send(CB_SETITEMDATA, static_cast<WPARAM>(i),
                                             static_cast<LPARAM>(0x03000400 + i)),
                                        CB_OKAY);
                          }
                          EXPECT_EQ(send(CB_GETCOUNT), 3);
                          EXPECT_EQ(send(CB_GETITEMDATA, 2), 0x03000402);
                          // The length leaves out the terminating zero: "1024 by 768" has 11
                          // characters, and "640 by 480" below has 10.
                          EXPECT_EQ(send(CB_GETLBTEXTLEN, 2), 11);
                          char text[32] = {};
                          EXPECT_EQ(send(CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)), 10);
                          EXPECT_STREQ(text, "640 by 480");
                          EXPECT_EQ(send(CB_SETCURSEL, 2), 2);
                          EXPECT_EQ(send(CB_GETCURSEL), 2);
                          // Out of range: CB_ERR everywhere, and the selection is gone.
                          EXPECT_EQ(send(CB_GETITEMDATA, 3), CB_ERR);
                          // As an unsigned WPARAM, -1 is a huge index. It is also what a caller
                          // passes on when it uses the CB_ERR of an empty selection unchecked.
                          EXPECT_EQ(send(CB_GETLBTEXTLEN, static_cast<WPARAM>(-1)), CB_ERR);
                          EXPECT_EQ(send(CB_GETLBTEXT, 5, reinterpret_cast<LPARAM>(text)), CB_ERR);
                          EXPECT_EQ(send(CB_SETITEMDATA, 7, 1), CB_ERR);
                          // The failed call also drops the earlier selection of item 2, as the
                          // next line shows.
                          EXPECT_EQ(send(CB_SETCURSEL, 3), CB_ERR);
                          EXPECT_EQ(send(CB_GETCURSEL), CB_ERR);
                          EXPECT_EQ(send(CB_RESETCONTENT), CB_OKAY);
                          EXPECT_EQ(send(CB_GETCOUNT), 0);
                          EXPECT_EQ(send(CB_GETITEMDATA, 0), CB_ERR);
                      })),
                      WhenIdle(DialogEscape())});
    // Selections made from code sent nothing.
    EXPECT_TRUE(Notifications(CBN_SELCHANGE).empty());
}

TEST_F(Dialogs, AutoRadioButtonsCheckOneOfTheirGroupAndReportTheClick) {
    const HWND owner = CreateMainWindow();
    // 9 is none of the button states, so a step that did not run cannot pass for a result.
    UINT windowed = 9, fullscreen = 9, afterDisabledClick = 9;
    RunDialog(owner, {WhenDialogOpens(Call(
                          [] { CheckRadioButton(rd::host::CurrentDialog(), 1016, 1018, 1016); })),
                      Now(Click(1018)), WhenIdle(Call([&] {
                          const HWND d = rd::host::CurrentDialog();
                          windowed = IsDlgButtonChecked(d, 1016);
                          fullscreen = IsDlgButtonChecked(d, 1018);
                          // Disabled while unchecked, so that a click wrongly accepted in the next
                          // step would show as a changed state.
                          EnableWindow(GetDlgItem(d, 1016), FALSE);
                      })),
                      Now(Click(1016)), WhenIdle(Call([&] {
                          afterDisabledClick = IsDlgButtonChecked(rd::host::CurrentDialog(), 1016);
                      })),
                      WhenIdle(Click(IDCANCEL))});
    EXPECT_EQ(windowed, BST_UNCHECKED);
    EXPECT_EQ(fullscreen, BST_CHECKED);
    EXPECT_EQ(afterDisabledClick, BST_UNCHECKED) << "a disabled button takes no clicks";
    // 1016 is missing although it was checked from code and clicked while disabled:
    // CheckRadioButton sends no click, and the disabled button ignores one.
    EXPECT_EQ(Notifications(BN_CLICKED), (std::vector<WORD>{1018, IDCANCEL}));
}

TEST_F(Dialogs, AUsersChoiceOfTheSelectedItemOrInADisabledListSendsNothing) {
    const HWND owner = CreateMainWindow();
    RunDialog(owner, {WhenDialogOpens(Call([] {
                          const HWND d = rd::host::CurrentDialog();
                          AddItem(d, 1006, "60 Hz", 60);
                          AddItem(d, 1006, "75 Hz", 75);
                          // Item 0 is selected silently beforehand, so the user's choice of index
                          // 0 changes nothing.
                          SendDlgItemMessageA(d, 1006, CB_SETCURSEL, 0, 0);
                          // The list gets an item but no selection, so choosing index 0 would be a
                          // real change. Only its being disabled can keep it quiet.
                          AddItem(d, 1003, "only", 1);
                          EnableWindow(GetDlgItem(d, 1003), FALSE);
                      })),
                      Now(SelectComboIndex(1006, 0)), Now(SelectComboIndex(1003, 0)),
                      Now(SelectComboIndex(1006, 1)), WhenIdle(Click(IDOK))});
    // Of the three choices only the move from item 0 to item 1 in 1006 is reported.
    EXPECT_EQ(Notifications(CBN_SELCHANGE), std::vector<WORD>{1006});
}

} // namespace
