// The real shell driven through the headless host: each scenario is a script
// (the user and the clock) and a table of the hook calls it must cause.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "platform/d3d9/d3d9_testing.h"
#include "recording_app.h"
#include "settings_dialog/settings_dialog.h"
#include "shell/app_error.h"
#include "shell_test_support.h"
#include "util/d3d_helpers.h"

namespace rd::test {
namespace {

using namespace rd::host::script;
using rd::host::ScriptTrigger;
using Events = std::vector<std::string>;

// The hook names of a session with one device and no reset in between. Ended undoes Started in
// reverse order, and scenarios put whatever they cause between the two.
const Events Started = {"Startup", "Created", "Reset"};
const Events Ended = {"Lost", "Destroyed", "Shutdown"};

// Strings lists of names together in order: Started, {"Lost", "Reset"} and Ended give one list of
// eight names. Comparing whole lists means an extra or a missing hook call fails as well as a
// misplaced one.
Events Join(std::initializer_list<Events> parts) {
    Events all;
    for (const auto& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// The tail of the fatal reports. The boxes are compared as complete strings, so the line breaks in
// these texts count too.
constexpr char ExitText[] = "\n\nThis sample will now exit.";
// The tail used instead of ExitText when the shell goes on with the reference device; the tables
// pair it with a warning icon, not an error icon.
constexpr char ReferenceNote[] = "\n\nSwitching to the reference rasterizer,\na software device "
                                 "that implements the entire\nDirect3D feature set, but runs "
                                 "very slowly.";
constexpr char GenericText[] =
    "Generic application error. Enable\ndebug output for detailed information.";

using ShellScenario = ShellTest;

// [SECTION] Closing

struct CloseCase {
    const char* name;
    std::vector<rd::host::ScriptStep> steps;
};

TEST_F(ShellScenario, EveryWayOfClosingRunsTheSameTeardownAndExitsWithZero) {
    // Each row ends the same session by another route. AltKey already yields a list of steps,
    // which is why its row has no inner braces.
    const CloseCase cases[] = {
        {"Esc", {AfterFrame(3, PressKey(VK_ESCAPE))}},
        {"Alt+X", AltKey(ScriptTrigger::AfterFrame, 3, 'X')},
        {"menu Exit", {AfterFrame(3, ChooseMenuItem(CommandExit))}},
        {"close box", {AfterFrame(3, CloseBox())}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp and TearDown are called for each row, on top of the pair GoogleTest runs around
        // the test body, so the fixture must put up with being set up repeatedly.
        SetUp();
        UseMachine("one_adapter.json");
        // Declared outside the block because the handle is checked with IsWindow after the
        // application object is gone.
        HWND window = nullptr;
        int exitCode = -1;
        {
            RecordingApp app;
            auto steps = c.steps;
            // Put in front of the row's own steps: the handle has to be copied while the shell
            // runs, since app.window is null again once RunShell returns.
            steps.insert(steps.begin(), AfterFrame(1, Call([&] { window = app.window; })));
            exitCode = RunShell(app, steps);
            // DeviceEvents leaves the loop markers out, so one expected list serves all four rows,
            // whether or not a menu loop was entered on the way.
            EXPECT_EQ(app.DeviceEvents(), Join({Started, Ended}));
            EXPECT_EQ(app.window, nullptr);
            EXPECT_EQ(app.direct3D, nullptr);
            EXPECT_EQ(app.d3dDevice, nullptr);
        }
        EXPECT_EQ(exitCode, 0);
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(RecordedBoxes(), std::vector<Box>{});
        TearDown();
    }
}

TEST_F(ShellScenario, TheEntryPointRunsTheApplicationAndReturnsItsExitCode) {
    UseMachine("one_adapter.json");
    // RunApplication is given a type and not an object, so the script is queued beforehand and the
    // test has no application to inspect. The exit code and the recorded boxes are what is left to
    // check.
    rd::host::RunScript({WhenIdle(PressKey(VK_ESCAPE))});
    EXPECT_EQ(RunApplication<RecordingApp>(GetModuleHandleA(nullptr)), 0);
    EXPECT_EQ(RecordedBoxes(), std::vector<Box>{});
}

// [SECTION] Creation

TEST_F(ShellScenario, CreationMakesTheWindowAndAWindowedDeviceFromTheBestChoice) {
    UseMachine("one_adapter.json");
    RecordingApp app;
    // The checks run inside the session, after the second frame, because the window and the device
    // no longer exist when RunShell returns.
    const int exitCode = RunShell(
        app, {AfterFrame(2, Call([&] {
                             // Compares the raw log, markers included: up to this point no
                             // size/move or menu loop may have been entered.
                             EXPECT_EQ(app.events, Started);
                             EXPECT_TRUE(app.active);
                             EXPECT_EQ(AppShell::pauseCount, 0);
                             EXPECT_TRUE(app.windowed);
                             char title[64] = {};
                             GetWindowTextA(app.window, title, sizeof(title));
                             EXPECT_STREQ(title, "main");
                             RECT client;
                             GetClientRect(app.window, &client);
                             // The 512 by 512 set in RecordingApp's constructor is the size of the
                             // client area, so the window with its frame and menu bar is larger.
                             // The back buffer has to match the client area.
                             EXPECT_EQ(client.right - client.left, 512);
                             EXPECT_EQ(client.bottom - client.top, 512);
                             EXPECT_EQ(app.backBufferDesc.Width, 512u);
                             EXPECT_EQ(app.backBufferDesc.Height, 512u);
                             EXPECT_EQ(app.backBufferDesc.Format, D3DFMT_X8R8G8B8);
                             EXPECT_NE(GetMenu(app.window), nullptr);
                             // Masked, so that other style bits may be present; the overlapped
                             // window bits and WS_VISIBLE must all be set.
                             EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(app.window, GWL_STYLE)) &
                                           (WS_OVERLAPPEDWINDOW | WS_VISIBLE),
                                       WS_OVERLAPPEDWINDOW | WS_VISIBLE);
                             EXPECT_STREQ(app.deviceStats, "HAL (hw vp): Test Adapter");
                             // Follows from usesDepthBuffer, which RecordingApp's constructor
                             // turns on in the catalog.
                             EXPECT_EQ(app.presentParams.EnableAutoDepthStencil, TRUE);
                             EXPECT_EQ(app.presentParams.Flags,
                                       D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL);
                             // The first statistics text exists from the first frame on.
                             EXPECT_NE(std::strstr(app.frameStats, "fps (512x512)"), nullptr)
                                 << app.frameStats;
                         })),
              AfterFrame(3, PressKey(VK_ESCAPE))});
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(app.events, Join({Started, Ended}));
    // Lower bounds, because Esc is pressed after frame 3 and the test does not fix how many frames
    // follow before the shell has closed.
    EXPECT_GE(app.updates, 3);
    EXPECT_GE(app.renders, 3);
}

TEST_F(ShellScenario, TheDeviceStatisticsTextStopsAt89Characters) {
    UseMachine("long_description.json");
    RecordingApp app;
    std::string stats;
    // Copied into a std::string during the session, so the length can be checked after the shell
    // has shut down.
    EXPECT_EQ(RunShell(app, {AfterFrame(1, Call([&] { stats = app.deviceStats; })),
                             AfterFrame(2, PressKey(VK_ESCAPE))}),
              0);
    EXPECT_EQ(stats.size(), 89u);
    // rfind with position 0 can match at the start of the text and nowhere else, so a result of 0
    // means the text begins with this prefix. The cut must therefore fall at the end of the text.
    EXPECT_EQ(stats.rfind("HAL (hw vp): Adapter with a very long description", 0), 0u) << stats;
}

// [SECTION] Failures and reports

struct FailureCase {
    const char* name;
    const char* machine;
    // A plain function pointer, so the lambdas in the table cannot capture anything; the
    // application they prepare is passed in.
    void (*arrange)(RecordingApp&);
    Events events;
    std::vector<Box> boxes;
    // One entry for each OnDeviceCreated call, failed ones included, since the type is recorded
    // before the failure is taken. It shows which devices were tried, and in what order.
    std::vector<D3DDEVTYPE> createdTypes;
};

// In each row a Created is answered by a Destroyed and a Reset by a Lost, even when the hook
// itself failed. Shutdown is expected in all rows, including the one where Startup never ran.
TEST_F(ShellScenario, FailuresEndWithTheirBoxesAndBalancedHooks) {
    const std::string media = std::string("Could not load required media.") + ExitText;
    const std::string generic = std::string(GenericText) + ExitText;
    const std::string switching = std::string(GenericText) + ReferenceNote;
    const FailureCase cases[] = {
        {"failing frame render closes without a box",
         "one_adapter.json",
         [](RecordingApp& a) {
             // A count of -1 fails each call from the first frame on. The expected teardown is the
             // normal one, and the empty box list means the failure is not reported to the user.
             a.failFrameRender = {E_FAIL, -1};
         },
         Join({Started, Ended}),
         {},
         {D3DDEVTYPE_HAL}},
        {"failing frame update closes without a box",
         "one_adapter.json",
         [](RecordingApp& a) {
             a.failFrameUpdate = {E_FAIL, -1};
         },
         Join({Started, Ended}),
         {},
         {D3DDEVTYPE_HAL}},
        {"missing media does not fall back to the reference device",
         "one_adapter.json",
         [](RecordingApp& a) {
             // Reset never ran, so no Lost is expected before Destroyed. The single HAL entry
             // shows that no second device was tried for this code.
             a.failDeviceCreated = {AppErrorMediaNotFound, -1};
         },
         {"Startup", "Created", "Destroyed", "Shutdown"},
         {{media, "main", MB_ICONERROR}},
         {D3DDEVTYPE_HAL}},
        {"a file not found does not fall back either",
         "one_adapter.json",
         [](RecordingApp& a) {
             // A Win32 error wrapped in an HRESULT, expected to give the same text and the same
             // hook order as the application's own media code.
             a.failDeviceCreated = {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), -1};
         },
         {"Startup", "Created", "Destroyed", "Shutdown"},
         {{media, "main", MB_ICONERROR}},
         {D3DDEVTYPE_HAL}},
        {"a HAL creation hook failure switches to the reference device",
         "one_adapter.json",
         [](RecordingApp& a) {
             // Fails once: the HAL device's Created takes the failure, the reference device's
             // Created finds the count at 0 and passes. The first device has no Lost because its
             // Reset was never reached.
             a.failDeviceCreated = {E_FAIL, 1};
         },
         Join({{"Startup", "Created", "Destroyed", "Created", "Reset"}, Ended}),
         {{switching, "main", MB_ICONWARNING}},
         {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}},
        {"a HAL reset hook failure at creation switches as well",
         "one_adapter.json",
         [](RecordingApp& a) {
             // Here the first device did get as far as Reset, so its teardown has both Lost and
             // Destroyed before the second Created.
             a.failDeviceReset = {E_FAIL, 1};
         },
         Join({{"Startup", "Created", "Reset", "Lost", "Destroyed", "Created", "Reset"}, Ended}),
         {{switching, "main", MB_ICONWARNING}},
         {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}},
        {"the reference device failing too is one fatal box",
         "one_adapter.json",
         [](RecordingApp& a) {
             // Fails for both devices, so no Reset appears at all. The warning about the switch
             // comes first and the fatal text second; the order of the boxes is compared too.
             a.failDeviceCreated = {E_FAIL, -1};
         },
         {"Startup", "Created", "Destroyed", "Created", "Destroyed", "Shutdown"},
         {{switching, "main", MB_ICONWARNING}, {generic, "main", MB_ICONERROR}},
         {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}},
        {"no reference device: the HAL failure is fatal at once",
         "windowed_only.json",
         [](RecordingApp& a) {
             // The same failure on a machine without a reference device: the warning is skipped
             // and the fatal box is the first and last one.
             a.failDeviceCreated = {E_FAIL, -1};
         },
         {"Startup", "Created", "Destroyed", "Shutdown"},
         {{generic, "main", MB_ICONERROR}},
         {D3DDEVTYPE_HAL}},
        {"a failing startup hook",
         "one_adapter.json",
         [](RecordingApp& a) {
             // Fails before any device is made, which leaves the list of device types empty, but
             // the shutdown hook still has to run.
             a.failStartup = {E_OUTOFMEMORY, -1};
         },
         {"Startup", "Shutdown"},
         {{std::string("Not enough memory.") + ExitText, "main", MB_ICONERROR}},
         {}},
        {"nothing to render with",
         "no_devices.json",
         [](RecordingApp&) {},
         {"Shutdown"},
         {{std::string("Could not find any compatible Direct3D\ndevices.") + ExitText, "main",
           MB_ICONERROR}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        UseMachine(c.machine);
        int exitCode = -1;
        {
            RecordingApp app;
            // Must come before RunShell: the startup and creation failures are taken while the
            // shell is being created.
            c.arrange(app);
            // Esc ends the rows that get as far as regular drawing, such as those where the
            // reference device takes over. Rows that fail during creation finish without it.
            exitCode = RunShell(app, {AfterFrame(2, PressKey(VK_ESCAPE))});
            EXPECT_EQ(app.events, c.events);
            EXPECT_EQ(app.createdDeviceTypes, c.createdTypes);
            EXPECT_EQ(app.d3dDevice, nullptr);
            EXPECT_EQ(app.direct3D, nullptr);
        }
        // Zero is expected for fatal failures as well, so the exit code tells nothing about what
        // went wrong; the hook log and the boxes do.
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(RecordedBoxes(), c.boxes);
        TearDown();
    }
}

TEST_F(ShellScenario, TheReferenceDeviceTakesOverInAWindow) {
    UseMachine("one_adapter.json");
    RecordingApp app;
    // One failure is enough: it is used up by the HAL device, and the reference device is then
    // created without trouble.
    app.failDeviceCreated = {E_FAIL, 1};
    std::string stats;
    bool windowed = false;
    RunShell(app, {AfterFrame(1, Call([&] {
                                  stats = app.deviceStats;
                                  // The shell's own flag and the one in the settings are separate
                                  // values and have to agree after the fallback.
                                  windowed = app.windowed && app.settings.isWindowed;
                              })),
                   AfterFrame(2, PressKey(VK_ESCAPE))});
    EXPECT_EQ(stats, "REF (simulated hw vp)");
    EXPECT_TRUE(windowed);
}

TEST_F(ShellScenario, AReferenceKeptPastDestructionIsOneBoxAndANormalExit) {
    UseMachine("one_adapter.json");
    int exitCode = -1;
    {
        // The block ends the application's life before the boxes are checked. Its destructor
        // releases the kept reference, so the device does not outlive this test.
        RecordingApp app;
        app.leakDeviceReference = true;
        exitCode = RunShell(app, {AfterFrame(2, PressKey(VK_ESCAPE))});
        // The report's close runs inside the first: the shutdown hook runs twice.
        EXPECT_EQ(app.events, Join({Started, {"Lost", "Destroyed", "Shutdown", "Shutdown"}}));
        // The window has to be gone although the report interrupted the first close.
        EXPECT_EQ(app.window, nullptr);
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(RecordedBoxes(),
              (std::vector<Box>{{std::string("A D3D object has a non-zero reference\ncount "
                                             "(meaning things were not properly\ncleaned up).") +
                                     ExitText,
                                 "main", MB_ICONERROR}}));
}

TEST_F(ShellScenario, AFailedResetAfterAResizeIsFatal) {
    UseMachine("one_adapter.json");
    RecordingApp app;
    // A count of 0 leaves the hook working, so the reset at creation succeeds. The failure is
    // armed after frame 2 and is then met by the reset that the resize causes.
    app.failDeviceReset = {S_OK, 0};
    EXPECT_EQ(RunShell(app, {AfterFrame(2, Call([&] {
                                            app.failDeviceReset = {E_FAIL, -1};
                                        })),
                             Now(ResizeDrag(640, 400)), WhenIdle(PressKey(VK_ESCAPE))}),
              0);
    // After Started, the drag gives Lost and the failing Reset; the second Lost, Destroyed and
    // Shutdown are the teardown. There is no second Created, so a failure at this stage does not
    // fall back to the reference device.
    EXPECT_EQ(app.DeviceEvents(),
              Join({Started, {"Lost", "Reset", "Lost", "Destroyed", "Shutdown"}}));
    EXPECT_EQ(RecordedBoxes(),
              (std::vector<Box>{{std::string("Could not reset the Direct3D device.") + ExitText,
                                 "main", MB_ICONERROR}}));
}

TEST_F(ShellScenario, AFailedSwitchToFullscreenIsOneFatalBoxBackInAWindow) {
    UseMachine("one_adapter.json");
    RecordingApp app;
    // Armed after creation, as in the resize scenario, so that the switch's reset is the first to
    // fail.
    auto steps = Steps({{AfterFrame(2, Call([&] {
                                        app.failDeviceReset = {E_FAIL, -1};
                                    }))},
                        AltKey(ScriptTrigger::Now, 0, VK_RETURN),
                        {WhenIdle(PressKey(VK_ESCAPE))}});
    EXPECT_EQ(RunShell(app, steps), 0);
    // The switch's own report closes the program; the command's report of
    // the same failure after it is silent.
    EXPECT_EQ(app.DeviceEvents(),
              Join({Started, {"Lost", "Reset", "Lost", "Destroyed", "Shutdown"}}));
    EXPECT_EQ(RecordedBoxes(),
              (std::vector<Box>{{std::string("Could not reset the Direct3D device.") + ExitText,
                                 "main", MB_ICONERROR}}));
    // Both flags must say windowed again although the failed switch was on its way to fullscreen.
    EXPECT_TRUE(app.windowed);
    EXPECT_TRUE(app.settings.isWindowed);
}

// [SECTION] Resizing

struct ResizeCase {
    const char* name;
    std::vector<rd::host::ScriptStep> steps;
    // When false, the row is compared through DeviceEvents, and entering or leaving a size/move
    // loop is left unchecked.
    bool withMarkers;   // compare the size/move loop markers too
    Events between;     // between the start and the end
    UINT width, height; // the back buffer afterwards
};

TEST_F(ShellScenario, ResizingResetsOnceAtTheEndAndOnlyWhenTheSizeChanged) {
    // The drag back to 512 by 512 runs a whole size/move loop and still expects no reset, which
    // shows that the size decides and not the loop. Maximise and restore change the size twice,
    // hence two resets, ending at 512 by 512 again.
    const ResizeCase cases[] = {
        {"drag to a new size",
         {AfterFrame(2, ResizeDrag(640, 400))},
         true,
         {"EnterSizeMove", "ExitSizeMove", "Lost", "Reset"},
         640,
         400},
        {"drag back to the same size",
         {AfterFrame(2, ResizeDrag(512, 512))},
         true,
         {"EnterSizeMove", "ExitSizeMove"},
         512,
         512},
        {"move", {AfterFrame(2, MoveTo(40, 30))}, false, {}, 512, 512},
        {"minimise, restore", {AfterFrame(2, Minimize()), Now(Restore())}, false, {}, 512, 512},
        {"maximise, restore",
         {AfterFrame(2, Maximize()), Now(Restore())},
         false,
         {"Lost", "Reset", "Lost", "Reset"},
         512,
         512},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        UseMachine("one_adapter.json");
        RecordingApp app;
        UINT width = 0, height = 0;
        auto steps = c.steps;
        // Read in a step of its own ahead of Esc, while the device still exists.
        steps.push_back(WhenIdle(Call([&] {
            width = app.backBufferDesc.Width;
            height = app.backBufferDesc.Height;
        })));
        steps.push_back(WhenIdle(PressKey(VK_ESCAPE)));
        EXPECT_EQ(RunShell(app, steps), 0);
        const Events seen = c.withMarkers ? app.events : app.DeviceEvents();
        // Menu loop markers are dropped even when markers are compared, because withMarkers is
        // about the size/move loop alone.
        Events withoutMenus;
        for (const auto& e : seen) {
            if (e != "EnterMenu" && e != "ExitMenu") {
                withoutMenus.push_back(e);
            }
        }
        EXPECT_EQ(withoutMenus, Join({Started, c.between, Ended}));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // The count is a static of AppShell and so outlives the application object; a pause left
        // open here would carry over into the next row.
        EXPECT_EQ(AppShell::pauseCount, 0);
        TearDown();
    }
}

TEST_F(ShellScenario, MinimisedThenMaximisedUndoesThePauseOnceAndResizes) {
    UseMachine("one_adapter.json");
    RecordingApp app;
    bool pausedWhileMinimised = false;
    // Maximising out of the minimised state has to do two things: undo the one pause, bringing the
    // count from 1 to 0, and reset the device once for the new size. An unbalanced resume would
    // show in the count.
    RunShell(app,
             {AfterFrame(2, Minimize()),
              Now(Call([&] { pausedWhileMinimised = !app.active && AppShell::pauseCount == 1; })),
              Now(Maximize()), WhenIdle(Call([&] {
                  EXPECT_TRUE(app.active);
                  EXPECT_EQ(AppShell::pauseCount, 0);
              })),
              WhenIdle(PressKey(VK_ESCAPE))});
    EXPECT_TRUE(pausedWhileMinimised);
    EXPECT_EQ(app.DeviceEvents(), Join({Started, {"Lost", "Reset"}, Ended}));
}

TEST_F(ShellScenario, TheWindowCannotBeMadeSmallerThan100By100) {
    UseMachine("one_adapter.json");
    RecordingApp app;
    RunShell(app, {AfterFrame(2, Call([&] {
                                  // Starts out zeroed, so the 100s checked below can only have
                                  // been written while the message was handled.
                                  MINMAXINFO info = {};
                                  SendMessageA(app.window, WM_GETMINMAXINFO, 0,
                                               reinterpret_cast<LPARAM>(&info));
                                  EXPECT_EQ(info.ptMinTrackSize.x, 100);
                                  EXPECT_EQ(info.ptMinTrackSize.y, 100);
                              })),
                   Now(PressKey(VK_ESCAPE))});
}

// [SECTION] Lost devices

TEST_F(ShellScenario, ALostDeviceIsPolledThenResetOnceAndDrawsAgain) {
    for (bool fullscreen : {false, true}) {
        SCOPED_TRACE(fullscreen ? "fullscreen" : "windowed");
        SetUp();
        UseMachine("one_adapter.json");
        RecordingApp app;
        app.startFullscreen = fullscreen;
        bool lost = false;
        // Compared with the three names of Started: a larger number would mean that hooks ran
        // while the device was still lost.
        size_t eventsWhileLost = 0;
        // Lost inside frame 2: its Present reports it.
        app.duringFrame[2] = [&] { ASSERT_TRUE(rd::d3d9::ForceDeviceLoss(app.d3dDevice)); };
        // The first step runs with the device lost and notes the state before it ends the loss;
        // from then on the shell's polling can succeed. The second step needs frame 4, so the test
        // also depends on drawing having resumed.
        RunShell(app, {AfterFrame(2, Call([&] {
                                      lost = app.deviceLost;
                                      eventsWhileLost = app.events.size();
                                      // A failing ASSERT inside a lambda leaves the lambda and not
                                      // the test, so the checks after RunShell are still made.
                                      ASSERT_TRUE(rd::d3d9::EndDeviceLoss(app.d3dDevice));
                                  })),
                       AfterFrame(4, PressKey(VK_ESCAPE))});
        EXPECT_TRUE(lost);
        EXPECT_EQ(eventsWhileLost, Started.size()); // nothing reset while lost
        // Between frame 2 and frame 3 the loop polled twice, 100 ms each:
        // once to find the device ready for a reset, once to find it working.
        ASSERT_GE(app.renderTimes.size(), 3u);
        // Index 1 is frame 2 and index 2 is frame 3. The times come from the real steady clock,
        // not the scripted one. Two polls of 100 ms make 200 ms, and the bound of 195 leaves 5 ms
        // for timer inaccuracy.
        const double gapMs =
            std::chrono::duration<double, std::milli>(app.renderTimes[2] - app.renderTimes[1])
                .count();
        EXPECT_GE(gapMs, 195.0);
        EXPECT_FALSE(app.deviceLost);
        EXPECT_EQ(app.DeviceEvents(), Join({Started, {"Lost", "Reset"}, Ended}));
        EXPECT_EQ(RecordedBoxes(), std::vector<Box>{});
        TearDown();
    }
}

// [SECTION] Windowed and fullscreen

TEST_F(ShellScenario, AltEnterOnTheSameDeviceResetsAndSwapsStyleAndMenu) {
    UseMachine("one_adapter.json");
    RecordingApp app;
    RECT windowedRect = {};
    HMENU menu = nullptr;
    auto steps = Steps({
        {AfterFrame(2, Call([&] {
                        // Taken just before the switch: the way back must restore this exact
                        // rectangle and this same menu handle.
                        GetWindowRect(app.window, &windowedRect);
                        menu = GetMenu(app.window);
                    }))},
        AltKey(ScriptTrigger::Now, 0, VK_RETURN),
        {WhenIdle(Call([&] {
            EXPECT_FALSE(app.windowed);
            EXPECT_FALSE(app.settings.isWindowed);
            // The whole style is compared without a mask, unlike in the creation scenario, so a
            // caption or sizing border left over from the window would fail.
            EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(app.window, GWL_STYLE)), 0x90080000u);
            EXPECT_EQ(GetMenu(app.window), nullptr);
            // The menu is taken off the window but not destroyed; the shell keeps the handle so
            // that it can put the same menu back.
            EXPECT_EQ(app.savedMenu, menu);
            EXPECT_EQ(app.backBufferDesc.Width, 1024u);
            EXPECT_EQ(app.backBufferDesc.Height, 768u);
            EXPECT_EQ(app.presentParams.Windowed, FALSE);
            // Fullscreen windows are all client area and swallow moving.
            EXPECT_EQ(SendMessageA(app.window, WM_NCHITTEST, 0, 0), HTCLIENT);
            // The messages are sent straight to the window procedure, and the result of 1 shows
            // that the shell answered them itself: DefWindowProc returns 0 for a system command.
            EXPECT_EQ(SendMessageA(app.window, WM_SYSCOMMAND, SC_MOVE, 0), 1);
            EXPECT_EQ(SendMessageA(app.window, WM_SYSCOMMAND, SC_KEYMENU, 0), 1);
            EXPECT_EQ(SendMessageA(app.window, WM_SETCURSOR, 0, 0), TRUE);
        }))},
        AltKey(ScriptTrigger::QueueDry, 0, VK_RETURN),
        {WhenIdle(Call([&] {
            EXPECT_TRUE(app.windowed);
            EXPECT_EQ(GetMenu(app.window), menu);
            // Cleared once the menu is back on the window, so the handle is held in one place at a
            // time.
            EXPECT_EQ(app.savedMenu, nullptr);
            RECT now;
            GetWindowRect(app.window, &now);
            EXPECT_EQ(now.left, windowedRect.left);
            EXPECT_EQ(now.top, windowedRect.top);
            EXPECT_EQ(now.right, windowedRect.right);
            EXPECT_EQ(now.bottom, windowedRect.bottom);
            EXPECT_EQ(app.backBufferDesc.Width, 512u);
            EXPECT_EQ(AppShell::pauseCount, 0);
        }))},
        {WhenIdle(PressKey(VK_ESCAPE))},
    });
    EXPECT_EQ(RunShell(app, steps), 0);
    // Two Lost and Reset pairs, one for each direction. Without a Destroyed or Created between
    // them, the same device object served both modes.
    EXPECT_EQ(app.DeviceEvents(), Join({Started, {"Lost", "Reset", "Lost", "Reset"}, Ended}));
    EXPECT_EQ(RecordedBoxes(), std::vector<Box>{});
}

TEST_F(ShellScenario, AltEnterOntoAnotherAdapterRecreatesTheDevice) {
    UseMachine("two_adapters.json");
    RecordingApp app;
    // Starts at a number that is no adapter on this machine, so the check fails if the step that
    // reads the ordinal never runs.
    UINT fullscreenAdapter = 99;
    auto steps =
        Steps({AltKey(ScriptTrigger::AfterFrame, 2, VK_RETURN),
               {WhenIdle(Call([&] { fullscreenAdapter = app.settings.CurrentAdapterOrdinal(); }))},
               AltKey(ScriptTrigger::QueueDry, 0, VK_RETURN),
               {WhenIdle(PressKey(VK_ESCAPE))}});
    EXPECT_EQ(RunShell(app, steps), 0);
    EXPECT_EQ(fullscreenAdapter, 1u);
    // What a change of adapter costs: the device is torn down and made anew, where a switch on the
    // same adapter needs just Lost and Reset. It is expected twice, going to fullscreen and coming
    // back.
    const Events cycle = {"Lost", "Destroyed", "Created", "Reset"};
    EXPECT_EQ(app.DeviceEvents(), Join({Started, cycle, cycle, Ended}));
    EXPECT_EQ(RecordedBoxes(), std::vector<Box>{});
}

TEST_F(ShellScenario, AltEnterWithoutAnyFullscreenChoiceIsRefusedQuietly) {
    UseMachine("windowed_only.json");
    RecordingApp app;
    auto steps = Steps({AltKey(ScriptTrigger::AfterFrame, 2, VK_RETURN),
                        {WhenIdle(Call([&] {
                             EXPECT_TRUE(app.windowed);
                             EXPECT_TRUE(app.settings.isWindowed);
                             // The refused switch must not leave the shell paused; the fifth frame
                             // needed by the Esc step would otherwise never come.
                             EXPECT_TRUE(app.active);
                             EXPECT_NE(GetMenu(app.window), nullptr);
                         })),
                         AfterFrame(5, PressKey(VK_ESCAPE))}});
    EXPECT_EQ(RunShell(app, steps), 0);
    // No Lost either: the refusal has to come before the device is touched.
    EXPECT_EQ(app.DeviceEvents(), Join({Started, Ended}));
    EXPECT_EQ(RecordedBoxes(), std::vector<Box>{});
    EXPECT_GE(app.renders, 5);
}

TEST_F(ShellScenario, StartingFullscreenWhereTheMachineAllowsIt) {
    UseMachine("one_adapter.json");
    RecordingApp app;
    // Has to be set before RunShell, which creates the window and the device. The expected log has
    // a single Created and Reset, so the shell goes to fullscreen directly and not by way of a
    // windowed device.
    app.startFullscreen = true;
    bool fullscreen = false;
    RunShell(app, {AfterFrame(1, Call([&] {
                                  fullscreen = !app.windowed && app.backBufferDesc.Width == 1024 &&
                                               GetMenu(app.window) == nullptr;
                              })),
                   AfterFrame(2, PressKey(VK_ESCAPE))});
    EXPECT_TRUE(fullscreen);
    EXPECT_EQ(app.DeviceEvents(), Join({Started, Ended}));
}

TEST_F(ShellScenario, AFullscreenDeviceTakesTheClassCursor) {
    UseMachine("one_adapter.json");
    RecordingApp app;
    app.startFullscreen = true;
    app.showCursorWhenFullscreen = true;
    // Starts as a failure, so the check after the run also catches a step that was never reached.
    HRESULT installed = E_FAIL;
    RunShell(app, {AfterFrame(1, Call([&] {
                                  // What the shell installs at creation, once more by hand:
                                  // the device takes the class cursor's image.
                                  const auto cursor = reinterpret_cast<HCURSOR>(
                                      GetClassLongPtrA(app.window, GCL_HCURSOR));
                                  installed = SetDeviceCursor(app.d3dDevice, cursor, true);
                                  // TRUE tells the system that the cursor has been dealt with,
                                  // which keeps it from setting the window's own cursor over the
                                  // device's.
                                  EXPECT_EQ(SendMessageA(app.window, WM_SETCURSOR, 0, 0), TRUE);
                              })),
                   AfterFrame(2, PressKey(VK_ESCAPE))});
    EXPECT_EQ(installed, S_OK);
    EXPECT_EQ(app.DeviceEvents(), Join({Started, Ended}));
    EXPECT_EQ(RecordedBoxes(), std::vector<Box>{});
}

// [SECTION] The settings dialog from the shell

TEST_F(ShellScenario, F2AcceptedRecreatesTheDeviceEvenWhenNothingChanged) {
    UseMachine("one_adapter.json");
    RecordingApp app;
    DisplaySettings before = {};
    RunShell(app, {AfterFrame(2, Call([&] { before = app.settings; })), Now(PressKey(VK_F2)),
                   WhenDialogOpens(Click(IDOK)), OnNextFrame(PressKey(VK_ESCAPE))});
    // OK leads to the full cycle through Destroyed and Created, even though the dialog was closed
    // without a change. A plain Lost and Reset would not match.
    EXPECT_EQ(app.DeviceEvents(),
              Join({Started, {"Lost", "Destroyed", "Created", "Reset"}, Ended}));
    // Compares the raw bytes of the structure, padding included, so the settings have to come back
    // from the dialog exactly as they went in.
    EXPECT_EQ(std::memcmp(&before, &app.settings, sizeof(before)), 0);
    EXPECT_EQ(RecordedBoxes(), std::vector<Box>{});
}

TEST_F(ShellScenario, F2CancelledLeavesDeviceAndSettingsAlone) {
    // Four ways out of the dialog that must all count as Cancel. Steps splices the row between the
    // step that opens the dialog and the Esc that ends the session.
    const std::vector<rd::host::ScriptStep> cancels[] = {
        {WhenDialogOpens(Click(IDCANCEL))},
        {WhenDialogOpens(DialogEscape())},
        {WhenDialogOpens(DialogCloseBox())},
        // Changes first, then Cancel: still nothing happens.
        {WhenDialogOpens(Click(IdcFullscreenRadio)),
         WhenDialogOpens(SelectComboText(IdcResolutionCombo, "800 by 600")),
         WhenDialogOpens(Click(IDCANCEL))},
    };
    int n = 0;
    for (const auto& cancel : cancels) {
        // The rows have no names, so a failure is labelled with the row's index, counted from 0.
        SCOPED_TRACE(n++);
        SetUp();
        UseMachine("one_adapter.json");
        RecordingApp app;
        DisplaySettings before = {};
        bool pausedInDialog = false;
        auto steps =
            Steps({{AfterFrame(2, Call([&] { before = app.settings; })), Now(PressKey(VK_F2)),
                    WhenDialogOpens(Call([&] { pausedInDialog = !app.active; }))},
                   cancel,
                   {OnNextFrame(PressKey(VK_ESCAPE))}});
        EXPECT_EQ(RunShell(app, steps), 0);
        EXPECT_TRUE(pausedInDialog);
        // Not even a Lost is expected: choices made in the dialog must not reach the device before
        // OK.
        EXPECT_EQ(app.DeviceEvents(), Join({Started, Ended}));
        EXPECT_EQ(std::memcmp(&before, &app.settings, sizeof(before)), 0);
        TearDown();
    }
}

TEST_F(ShellScenario, F2FromFullscreenSwitchesToAWindowFirst) {
    UseMachine("one_adapter.json");
    RecordingApp app;
    bool windowedInDialog = false;
    auto steps = Steps({AltKey(ScriptTrigger::AfterFrame, 2, VK_RETURN),
                        {WhenIdle(PressKey(VK_F2)), WhenDialogOpens(Call([&] {
                             // Checked while the dialog is open, so the switch back to a window,
                             // menu bar included, has to be complete before the dialog appears.
                             windowedInDialog = app.windowed && GetMenu(app.window) != nullptr;
                         })),
                         WhenDialogOpens(Click(IDCANCEL)), OnNextFrame(PressKey(VK_ESCAPE))}});
    EXPECT_EQ(RunShell(app, steps), 0);
    EXPECT_TRUE(windowedInDialog);
    // The first Lost and Reset belong to Alt+Enter, the second to F2's switch back to a window.
    // Cancelling adds nothing, so the shell stays windowed and does not return to fullscreen.
    EXPECT_EQ(app.DeviceEvents(), Join({Started, {"Lost", "Reset", "Lost", "Reset"}, Ended}));
}

TEST_F(ShellScenario, AFullscreenChoiceInTheDialogIsTakenAtOK) {
    UseMachine("one_adapter.json");
    RecordingApp app;
    RunShell(app, {AfterFrame(2, PressKey(VK_F2)), WhenDialogOpens(Click(IdcFullscreenRadio)),
                   WhenDialogOpens(SelectComboText(IdcResolutionCombo, "800 by 600")),
                   WhenDialogOpens(Click(IDOK)), OnNextFrame(Call([&] {
                       EXPECT_FALSE(app.windowed);
                       // On this machine the shell's own fullscreen choice is 1024 by 768, as the
                       // Alt+Enter scenario shows, so 800 by 600 can only come from the selection
                       // in the dialog.
                       EXPECT_EQ(app.backBufferDesc.Width, 800u);
                       EXPECT_EQ(app.backBufferDesc.Height, 600u);
                       EXPECT_EQ(GetMenu(app.window), nullptr);
                   })),
                   WhenIdle(PressKey(VK_ESCAPE))});
    // The mode change and the new device are one step: a single cycle, with no separate reset for
    // leaving the window.
    EXPECT_EQ(app.DeviceEvents(),
              Join({Started, {"Lost", "Destroyed", "Created", "Reset"}, Ended}));
    EXPECT_EQ(RecordedBoxes(), std::vector<Box>{});
}

} // namespace
} // namespace rd::test
