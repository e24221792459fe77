/*
 * Checks what a report shows, what it returns and what it does to the main window. Message boxes
 * go into a recorded list, where a test can compare owner, text, caption and icon; a fatal report
 * also closes the window and raises a flag that silences later reports. The flag, the list and the
 * two counters of the window procedure outlive a test, so the fixture clears the first two on both
 * sides of each test and the counters before it. The table from codes to texts is checked without
 * the fixture.
 */
#include "shell/error_report.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/d3d9/d3d9_types.h"
#include "platform/host/headless/headless.h"
#include "platform/win32/win32.h"

namespace {

// Reports append a note to the error's own text; the two line breaks in front leave an empty line
// between them.
constexpr const char* ExitNote = "\n\nThis sample will now exit.";
constexpr const char* ReferenceNote =
    "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\n"
    "Direct3D feature set, but runs very slowly.";
constexpr const char* GenericText =
    "Generic application error. Enable\ndebug output for detailed information.";

// Globals, because the window procedure that writes them is a plain function and cannot reach the
// fixture's members.
int closeMessages = 0;
HRESULT reportDuringClose = S_OK;

// The main window's close handling, as far as a report cares: it counts the
// WM_CLOSE and raises the report that a release may raise while closing.
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        ++closeMessages;
        reportDuringClose = ReportError(AppErrorNonZeroRefCount, ReportFatal, "main", window);
        // Returning without DefWindowProcA keeps the window alive, since the default handling of
        // WM_CLOSE destroys it. The handle thus stays valid for later reports and for TearDown.
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class ErrorReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        rd::ResetErrorReportsForTesting();
        rd::host::RecordedMessageBoxes().clear();
        closeMessages = 0;
        reportDuringClose = S_OK;
    }
    void TearDown() override {
        if (window != nullptr) {
            DestroyWindow(window);
        }
        rd::ResetErrorReportsForTesting();
        rd::host::RecordedMessageBoxes().clear();
    }

    HWND MakeWindow() {
        // The class is registered once for the process, as a second RegisterClassA under the same
        // name would fail. After a failure the flag stays false and the next call tries again.
        static bool registered = false;
        if (!registered) {
            WNDCLASSA windowClass{};
            windowClass.lpfnWndProc = MainWindowProc;
            windowClass.lpszClassName = "ErrorReportTestWindow";
            registered = RegisterClassA(&windowClass) != 0;
        }
        window = CreateWindowExA(0, "ErrorReportTestWindow", "main", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                 200, nullptr, nullptr, nullptr, nullptr);
        return window;
    }

    static const std::vector<rd::host::RecordedMessageBox>& Boxes() {
        return rd::host::RecordedMessageBoxes();
    }

    HWND window = nullptr;
};

TEST_F(ErrorReportTest, WarningShowsTheGenericTextAndGoesOn) {
    // This code has no text of its own, so the generic one stands in. The return value is the code
    // passed in, which lets a caller report and return in one statement.
    EXPECT_EQ(ReportError(static_cast<HRESULT>(0x82000002u), ReportWarning, "main", nullptr),
              static_cast<HRESULT>(0x82000002u));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].owner, nullptr);
    EXPECT_EQ(Boxes()[0].text, GenericText);
    EXPECT_EQ(Boxes()[0].caption, "main");
    EXPECT_EQ(Boxes()[0].type, MB_ICONWARNING);
    EXPECT_FALSE(rd::FatalErrorReported());

    // Any kind value outside the three is a warning too (3 is the one value
    // the enumeration can hold besides its own).
    ReportError(E_OUTOFMEMORY, static_cast<ReportKind>(3), "main", nullptr);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].text, "Not enough memory.");
    EXPECT_EQ(Boxes()[1].type, MB_ICONWARNING);
}

// The window procedure answers WM_CLOSE with another fatal report. One box and one close in total
// show that the flag is already up when the close is sent; if it were raised later, the nested
// report would show a box and send a close of its own.
TEST_F(ErrorReportTest, FatalReportClosesTheWindowAndSilencesEverythingAfter) {
    HWND mainWindow = MakeWindow();
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_EQ(ReportError(D3DERR_OUTOFVIDEOMEMORY, ReportFatal, "main", mainWindow),
              D3DERR_OUTOFVIDEOMEMORY);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, std::string("Not enough video memory.") + ExitNote);
    EXPECT_EQ(Boxes()[0].type, MB_ICONERROR);
    // The box has no owner even though a window was passed.
    EXPECT_EQ(Boxes()[0].owner, nullptr);
    // The close ran before the report returned, and the report it raised
    // was silent but handed its code back.
    EXPECT_EQ(closeMessages, 1);
    EXPECT_EQ(reportDuringClose, AppErrorNonZeroRefCount);
    EXPECT_TRUE(rd::FatalErrorReported());

    // A fatal report and a warning are both silent from here on, but each still returns its code.
    EXPECT_EQ(ReportError(AppErrorResetFailed, ReportFatal, "main", mainWindow),
              AppErrorResetFailed);
    EXPECT_EQ(ReportError(E_FAIL, ReportWarning, "main", mainWindow), E_FAIL);
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(closeMessages, 1);
}

TEST_F(ErrorReportTest, FatalReportBeforeTheWindowExistsClosesNothing) {
    EXPECT_EQ(ReportError(AppErrorNoDirect3D, ReportFatal, "main", nullptr), AppErrorNoDirect3D);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, std::string(AppErrorText(AppErrorNoDirect3D)) + ExitNote);
    EXPECT_EQ(closeMessages, 0);
}

TEST_F(ErrorReportTest, SwitchToReferenceAppendsTheNote) {
    // This kind shows the warning icon and leaves the fatal flag down, so later reports are still
    // heard.
    ReportError(AppErrorNoHardwareThisMode, ReportSwitchToReference, "demo title", nullptr);
    ASSERT_EQ(Boxes().size(), 1u);
    // The longest text a report builds still arrives whole.
    EXPECT_EQ(Boxes()[0].text,
              std::string("This sample requires functionality that is\nnot available on your "
                          "Direct3D hardware\naccelerator with the current desktop display\n"
                          "settings.\nPress F2 while the app is running to see a\nlist of "
                          "available devices and modes.") +
                  ReferenceNote);
    EXPECT_EQ(Boxes()[0].caption, "demo title");
    EXPECT_EQ(Boxes()[0].type, MB_ICONWARNING);
    EXPECT_FALSE(rd::FatalErrorReported());
}

TEST(AppErrorText, CodesAndTheirTexts) {
    EXPECT_STREQ(AppErrorText(AppErrorNoCompatibleDevices),
                 "Could not find any compatible Direct3D\ndevices.");
    EXPECT_STREQ(AppErrorText(AppErrorResetFailed), "Could not reset the Direct3D device.");
    EXPECT_STREQ(AppErrorText(D3DERR_OUTOFVIDEOMEMORY), "Not enough video memory.");
    EXPECT_STREQ(AppErrorText(E_OUTOFMEMORY), "Not enough memory.");
    // A missing file reads as missing media.
    EXPECT_STREQ(AppErrorText(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)),
                 "Could not load required media.");
    EXPECT_STREQ(AppErrorText(AppErrorMediaNotFound), "Could not load required media.");
    // 0x8200000E is one past the last application code. S_OK is no error at all and still gets the
    // generic text, so the function has an answer for success codes too.
    for (HRESULT other : {static_cast<HRESULT>(0x82000002u), static_cast<HRESULT>(0x8200000Eu),
                          E_FAIL, S_OK, D3DERR_DEVICELOST}) {
        EXPECT_STREQ(AppErrorText(other), GenericText);
    }
    // Every application code but 0x82000002 has a text of its own.
    std::set<std::string> texts;
    // Thirteen codes less the one without a text make 12. The set drops equal strings, so a size
    // of 12 also proves that no two codes share a text. The loop counts in DWORD because these
    // values are negative as HRESULTs.
    for (DWORD code = 0x82000001u; code <= 0x8200000Du; ++code) {
        if (code != 0x82000002u) {
            const std::string text = AppErrorText(static_cast<HRESULT>(code));
            EXPECT_NE(text, GenericText) << std::hex << code;
            texts.insert(text);
        }
    }
    EXPECT_EQ(texts.size(), 12u);
}

} // namespace
