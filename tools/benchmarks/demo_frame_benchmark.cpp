// demo_benchmarks: one frame of the demo, as the frame loop runs it, on the
// null renderer. Run from anywhere; it changes to the media folder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include "demo/demo_app.h"
#include "platform/d3d9/machine_description.h"
#include "platform/host/host.h"
#include "platform/win32/clock_control.h"

namespace {

class BenchmarkApp : public DemoApp {
public:
    HRESULT Frame() { return RenderFrame(); }
    void Close() { SendMessageA(window, WM_CLOSE, 0, 0); }
};

void DemoFrame(benchmark::State& state) {
    if (chdir(RD_MEDIA_DIR) != 0) {
        state.SkipWithError("cannot change to the media folder");
        return;
    }
    rd::host::UseHeadlessHost();
    rd::win32::UseScriptedClock(0.0);
    rd::d3d9::MachineDescription machine;
    if (!rd::d3d9::DescribeRealMachine(&machine)) {
        state.SkipWithError("no machine description");
        return;
    }
    machine.renderer = rd::d3d9::RendererKind::Null;
    rd::d3d9::UseMachineDescription(&machine);

    BenchmarkApp app;
    InitCommonControls();
    if (FAILED(app.Create(GetModuleHandleA(nullptr)))) {
        state.SkipWithError("the demo did not start");
        return;
    }
    for (auto _ : state) {
        rd::win32::AdvanceScriptedClock(1.0 / 60.0);
        benchmark::DoNotOptimize(app.Frame());
    }
    app.Close();
    rd::d3d9::UseMachineDescription(nullptr);
}
// One run with a fixed count: the shell is one object per process.
BENCHMARK(DemoFrame)->Iterations(5000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
