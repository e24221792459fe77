// AppShell: the statistics, the error reports and the startup choice of
// display settings, each handing the shell's own fields to the shared
// routine that does the work.
#include "shell/app_shell.h"
#include "shell/error_report.h"
#include "shell/frame_statistics.h"
#include "shell/initial_settings.h"

void AppShell::RefreshStatistics() {
    RefreshFrameStatistics(&fps, frameStats, backBufferDesc, settings, catalog.usesDepthBuffer);
}

HRESULT AppShell::ReportError(HRESULT code, ReportKind kind) {
    return ::ReportError(code, kind, windowTitle, window);
}

HRESULT AppShell::ChooseInitialSettings() {
    return ::ChooseInitialSettings(&settings, catalog, direct3D, clientRect, startFullscreen);
}

bool AppShell::FindBestWindowedChoice(bool requireHAL, bool requireREF) {
    return ::FindBestWindowedChoice(&settings, catalog, direct3D, clientRect, requireHAL,
                                    requireREF);
}

bool AppShell::FindBestFullscreenChoice(bool requireHAL, bool requireREF) {
    return ::FindBestFullscreenChoice(&settings, catalog, direct3D, requireHAL, requireREF);
}
