// What the device itself costs on the CPU, with the null renderer: one frame
// of the overlay's text (two state blocks captured and applied per line, a
// discarded dynamic vertex buffer, four lines in 50-glyph batches) and the
// submission of one indexed draw of a 20,000-triangle mesh. "allocs" counts
// heap allocations per iteration: a steady frame should make none.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "allocation_count.h"
#include "font/texture_font.h"
#include "platform/d3d9/d3d9_testing.h"
#include "test_machine.h"

namespace {

using namespace rd::d3d9;

// The text drawing's state, recorded as the font records it.
IDirect3DStateBlock9* RecordTextState(IDirect3DDevice9* device, IDirect3DTexture9* atlas) {
    // Between Begin and End the state calls are recorded into the block instead of changing the
    // device. The caller owns the returned block and must release it.
    device->BeginStateBlock();
    SetTextDrawStates(device, atlas, false);
    IDirect3DStateBlock9* block = nullptr;
    device->EndStateBlock(&block);
    return block;
}

// Draws one line of text as quads, flushing whenever a batch is full. The saved block takes the
// device's current values first and puts them back at the end, so the line leaves the states it
// covers as they were.
void DrawLine(IDirect3DDevice9* device, IDirect3DVertexBuffer9* buffer, IDirect3DStateBlock9* saved,
              IDirect3DStateBlock9* draw, int glyphs, float y) {
    saved->Capture();
    draw->Apply();
    device->SetFVF(ScreenVertexFvf);
    device->SetPixelShader(nullptr);
    device->SetStreamSource(0, buffer, 0, sizeof(ScreenVertex));
    void* data = nullptr;
    // Discard gives fresh memory for the whole buffer, so earlier draws can still be using the old
    // contents.
    buffer->Lock(0, 0, &data, D3DLOCK_DISCARD);
    auto* v = static_cast<ScreenVertex*>(data);
    UINT triangles = 0;
    float x = 2.0f;
    for (int g = 0; g < glyphs; ++g) {
        const float w = 8.0f, h = 16.0f;
        // The half pixel shift lines texel centres up with pixel centres in Direct3D 9. The
        // corners run bottom left, top left, bottom right, top right, and the second triangle
        // reuses two of them.
        v[0] = {x - 0.5f, y + h - 0.5f, 0.9f, 1.0f, 0xffffff00, 0.0f, 0.1f};
        v[1] = {x - 0.5f, y - 0.5f, 0.9f, 1.0f, 0xffffff00, 0.0f, 0.0f};
        v[2] = {x + w - 0.5f, y + h - 0.5f, 0.9f, 1.0f, 0xffffff00, 0.1f, 0.1f};
        v[3] = {x + w - 0.5f, y - 0.5f, 0.9f, 1.0f, 0xffffff00, 0.1f, 0.0f};
        v[4] = v[2];
        v[5] = v[1];
        v += 6;
        triangles += 2;
        x += w;
        // 49 glyphs make 294 vertices and pass; the 50th makes 300 and flushes. A line of 50
        // glyphs is therefore drawn entirely here and leaves nothing for the draw after the loop,
        // while one of 28 is drawn only there.
        if (triangles * 3 > 294) {
            buffer->Unlock();
            device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
            buffer->Lock(0, 0, &data, D3DLOCK_DISCARD);
            // The new lock may return other memory, so writing restarts at its beginning. Only the
            // batch starts over; x runs on, so the text continues on the same line.
            v = static_cast<ScreenVertex*>(data);
            triangles = 0;
        }
    }
    buffer->Unlock();
    if (triangles > 0)
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
    saved->Apply();
}

void OverlayFrame(benchmark::State& state) {
    IDirect3DDevice9* device = test::MakeDevice(RendererKind::Null, 512, 512);
    IDirect3DTexture9* atlas = nullptr;
    device->CreateTexture(256, 256, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &atlas, nullptr);
    IDirect3DVertexBuffer9* buffer = nullptr;
    device->CreateVertexBuffer(9600, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT,
                               &buffer, nullptr);
    // Both blocks are recorded alike so that they cover the same states; afterwards one is
    // overwritten by each Capture while the other keeps the text's values.
    IDirect3DStateBlock9* saved = RecordTextState(device, atlas);
    IDirect3DStateBlock9* draw = RecordTextState(device, atlas);
    // The demo's four lines: a hint, the roughness, the device, the frame rate.
    const int lines[4] = {28, 30, 50, 36};
    std::size_t allocations = 0;
    for (auto _ : state) {
        // Counting inside the loop leaves out allocations made by the benchmark library itself and
        // by the setup.
        const std::size_t before = rd::bench::AllocationCount();
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00202040, 1.0f, 0);
        // The argument subtracts before each call, so the lines start at 492, 472, 452 and 432.
        float y = 512.0f;
        for (int glyphs : lines)
            DrawLine(device, buffer, saved, draw, glyphs, y -= 20.0f);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        allocations += rd::bench::AllocationCount() - before;
    }
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    saved->Release();
    draw->Release();
    buffer->Release();
    atlas->Release();
    device->Release();
}
BENCHMARK(OverlayFrame)->Unit(benchmark::kMicrosecond);

void MeshDraw(benchmark::State& state) {
    IDirect3DDevice9* device = test::MakeDevice(RendererKind::Null, 512, 512);
    constexpr UINT kTriangles = 20000;
    // The highest index is 10,200, which fits the 16-bit index format.
    constexpr UINT kVertices = 10201; // a 101 × 101 grid
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    device->CreateVertexBuffer(kVertices * 24, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_NORMAL,
                               D3DPOOL_MANAGED, &vertices, nullptr);
    device->CreateIndexBuffer(kTriangles * 3 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                              D3DPOOL_MANAGED, &indices, nullptr);
    void* data = nullptr;
    indices->Lock(0, 0, &data, 0);
    auto* index = static_cast<WORD*>(data);
    for (UINT row = 0; row < 100; ++row)
        for (UINT col = 0; col < 100; ++col) {
            // For the first cell a, b, c and d are 0, 1, 101 and 102, giving the triangles 0, 1,
            // 101 and 1, 102, 101, which share the edge from b to c.
            const WORD a = static_cast<WORD>(row * 101 + col);
            const WORD b = static_cast<WORD>(a + 1), c = static_cast<WORD>(a + 101),
                       d = static_cast<WORD>(a + 102);
            *index++ = a, *index++ = b, *index++ = c;
            *index++ = b, *index++ = d, *index++ = c;
        }
    indices->Unlock();
    // No Present comes between the draws, so the recorded calls would pile up over the run; the
    // loop empties this list after each draw.
    NullRecord* record = NullRecordOf(device);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    device->SetStreamSource(0, vertices, 0, 24);
    device->SetIndices(indices);
    // One scene encloses all iterations, which keeps its begin and end out of the cost of a draw.
    device->BeginScene();
    std::size_t allocations = 0;
    for (auto _ : state) {
        const std::size_t before = rd::bench::AllocationCount();
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, kVertices, 0, kTriangles);
        allocations += rd::bench::AllocationCount() - before;
        // The record keeps its storage; only its length goes back.
        record->calls.clear();
    }
    device->EndScene();
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    vertices->Release();
    indices->Release();
    device->Release();
}
BENCHMARK(MeshDraw)->Unit(benchmark::kMicrosecond);

} // namespace
