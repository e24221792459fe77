// rd_demo_frame_bench: the real DemoApp, started through the shell on the
// headless host with the null renderer, timed one frame at a time: the whole
// frame as the frame loop runs it (keys, update, effect parameters, subset
// draws, overlay, lookup view, statistics, Present) and each of its phases
// alone. "allocs" is the number of heap allocations (operator new) per
// iteration; a steady frame should make none (RD_TRACE_ALLOCATIONS set sends
// one steady iteration's allocations through AllocationSeen, for gdb). The
// shell is one object per process, so every benchmark here drives the same
// started application, started once before any of them runs.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "allocation_count.h"
#include "demo/demo_app.h"
#include "platform/d3d9/machine_description.h"
#include "platform/host/host.h"
#include "platform/win32/clock_control.h"

namespace {

// Opens the frame's phases to the benchmark.
class BenchApp : public DemoApp {
public:
    HRESULT Frame() { return RenderFrame(); }
    HRESULT Update() {
        elapsedTime = 1.0f / 60.0f;
        return OnFrameUpdate();
    }
    // The drawing phases end with Present, as the frame does: the null
    // renderer keeps a frame's calls until then.
    HRESULT Render() {
        const HRESULT hr = OnFrameRender();
        PresentOnly();
        return hr;
    }
    void Overlay() {
        d3dDevice->BeginScene();
        DrawOverlay();
        d3dDevice->EndScene();
        PresentOnly();
    }
    void LookupView() {
        d3dDevice->BeginScene();
        DrawLookupView();
        d3dDevice->EndScene();
        PresentOnly();
    }
    void Statistics() { RefreshStatistics(); }
    HRESULT PresentOnly() { return d3dDevice->Present(nullptr, nullptr, nullptr, nullptr); }
    void Close() { SendMessageA(window, WM_CLOSE, 0, 0); }
};

BenchApp* g_app = nullptr;

template <typename Step> void Measure(benchmark::State& state, Step step) {
    if (!g_app) {
        state.SkipWithError("the demo did not start");
        return;
    }
    for (int i = 0; i < 100; ++i) // past the first frames' one-time work
        step();
    rd::bench::TraceAllocations(std::getenv("RD_TRACE_ALLOCATIONS") != nullptr);
    step();
    rd::bench::TraceAllocations(false);
    const std::size_t before = rd::bench::AllocationCount();
    for (auto _ : state)
        step();
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(rd::bench::AllocationCount() - before) /
                           static_cast<double>(state.iterations()));
}

void WholeFrame(benchmark::State& state) {
    Measure(state, [] {
        rd::win32::AdvanceScriptedClock(1.0 / 60.0);
        benchmark::DoNotOptimize(g_app->Frame());
    });
}
void UpdateOnly(benchmark::State& state) {
    Measure(state, [] { benchmark::DoNotOptimize(g_app->Update()); });
}
// Clear, effect parameters and passes, subsets, overlay, lookup view (and
// Present, as for the overlay and the lookup view alone).
void RenderOnly(benchmark::State& state) {
    Measure(state, [] { benchmark::DoNotOptimize(g_app->Render()); });
}
void OverlayOnly(benchmark::State& state) {
    Measure(state, [] { g_app->Overlay(); });
}
void LookupViewOnly(benchmark::State& state) {
    Measure(state, [] { g_app->LookupView(); });
}
void StatisticsOnly(benchmark::State& state) {
    Measure(state, [] {
        rd::win32::AdvanceScriptedClock(1.0 / 60.0);
        g_app->Statistics();
    });
}
void PresentOnly(benchmark::State& state) {
    Measure(state, [] { benchmark::DoNotOptimize(g_app->PresentOnly()); });
}

BENCHMARK(WholeFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(UpdateOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(RenderOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(OverlayOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(LookupViewOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(StatisticsOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(PresentOnly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (chdir(RD_MEDIA_DIR) != 0) {
        std::fprintf(stderr, "rd_demo_frame_bench: cannot change to %s\n", RD_MEDIA_DIR);
        return 1;
    }
    rd::host::UseHost("headless");
    rd::win32::UseScriptedClock(0.0);
    rd::d3d9::MachineDescription machine;
    if (!rd::d3d9::DescribeRealMachine(&machine)) {
        std::fprintf(stderr, "rd_demo_frame_bench: no machine description\n");
        return 1;
    }
    machine.renderer = rd::d3d9::RendererKind::Null;
    rd::d3d9::UseMachineDescription(&machine);
    {
        BenchApp app;
        InitCommonControls();
        if (SUCCEEDED(app.Create(GetModuleHandleA(nullptr))))
            g_app = &app;
        benchmark::RunSpecifiedBenchmarks();
        if (g_app)
            app.Close();
        g_app = nullptr;
    }
    rd::d3d9::UseMachineDescription(nullptr);
    benchmark::Shutdown();
    return 0;
}
