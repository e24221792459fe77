// Test and tool hooks of the device: losing a device on purpose, and what
// the null renderer recorded. Not part of the platform's interface.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9.h"

namespace rd::d3d9 {

// Loses the device as a fullscreen device whose window is minimised:
// Present and TestCooperativeLevel report D3DERR_DEVICELOST until
// EndDeviceLoss (the window is back), then TestCooperativeLevel reports
// D3DERR_DEVICENOTRESET until a Reset succeeds. False for a device that is
// not one of this layer's.
bool ForceDeviceLoss(IDirect3DDevice9* device);
bool EndDeviceLoss(IDirect3DDevice9* device);

// [SECTION] The null renderer's record
enum class NullCallKind { Clear, Draw, Present };

struct NullCall {
    NullCallKind kind;
    // Clear
    DWORD clearFlags;
    D3DCOLOR clearColor;
    float clearZ;
    DWORD clearStencil;
    DWORD clearRectCount;
    // Draw
    D3DPRIMITIVETYPE primitiveType;
    UINT primitiveCount;
    bool indexed;
    bool userPointer;    // DrawPrimitiveUP
    UINT startVertex;    // non-indexed
    UINT startIndex;     // indexed
    INT baseVertexIndex; // indexed
    UINT minVertexIndex;
    UINT numVertices;
    DWORD fvf;
    UINT stride;
    // The vertices a non-indexed draw read, at vertexOffset in the record's
    // vertexData, vertexCount × stride bytes; none for indexed draws (their
    // buffers hold them).
    std::size_t vertexOffset;
    UINT vertexCount;
    // The state the draw was made with.
    DWORD renderStates[D3D_RENDERSTATE_COUNT];
    DWORD stageStates[2][D3D_TEXTURESTAGESTATE_COUNT];
    DWORD samplerStates[D3D_SAMPLERSTATE_COUNT]; // of sampler 0
    IDirect3DBaseTexture9* texture0;             // not referenced; compare only
    IDirect3DVertexShader9* vertexShader;
    IDirect3DPixelShader9* pixelShader;
    D3DVIEWPORT9 viewport;
    // Present
    int swapInterval;
};

// The calls of the frame being made (since the last Present) and of the
// frame presented last. Vectors keep their capacity from frame to frame.
struct NullRecord {
    std::vector<NullCall> calls;
    std::vector<std::uint8_t> vertexData;
    std::vector<NullCall> lastFrameCalls;
    std::vector<std::uint8_t> lastFrameVertexData;
    UINT presentCount = 0;
};

// The record of a device that draws with the null renderer, else nullptr.
NullRecord* NullRecordOf(IDirect3DDevice9* device);

} // namespace rd::d3d9
