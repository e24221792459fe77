// Everything the device's Set* calls change, as one record: the device keeps
// one for its current state, and a state block keeps one for the values it
// recorded or captured.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9.h"

namespace rd::d3d9 {

class Texture;
class VertexBuffer;
class IndexBuffer;
class VertexShader;
class PixelShader;

constexpr int kTransformSlots = 14; // view, projection, texture 0..7, world 0..3
constexpr int kLightSlots = 16;
constexpr int kStreams = 16;
constexpr int kVertexConstants = 256;
constexpr int kPixelConstants = 224;

// The transform slot of a D3DTS_ value, or -1.
inline int TransformSlot(D3DTRANSFORMSTATETYPE state) {
    const int value = static_cast<int>(state);
    if (value == D3DTS_VIEW)
        return 0;
    if (value == D3DTS_PROJECTION)
        return 1;
    if (value >= D3DTS_TEXTURE0 && value < D3DTS_TEXTURE0 + 8)
        return 2 + (value - D3DTS_TEXTURE0);
    if (value >= D3DTS_WORLD && value < D3DTS_WORLD + 4)
        return 10 + (value - D3DTS_WORLD);
    return -1;
}

struct LightSlot {
    D3DLIGHT9 light;
    bool enabled;
};

struct StreamBinding {
    VertexBuffer* buffer;
    UINT offset;
    UINT stride;
};

struct DeviceState {
    DWORD renderStates[D3D_RENDERSTATE_COUNT];
    DWORD stageStates[D3D_MAX_TEXTURE_STAGES][D3D_TEXTURESTAGESTATE_COUNT];
    DWORD samplerStates[D3D_MAX_SAMPLERS][D3D_SAMPLERSTATE_COUNT];
    D3DMATRIX transforms[kTransformSlots];
    D3DMATERIAL9 material;
    LightSlot lights[kLightSlots];
    Texture* textures[D3D_MAX_SAMPLERS];
    DWORD fvf;
    VertexShader* vertexShader;
    PixelShader* pixelShader;
    float vertexConstants[kVertexConstants][4];
    float pixelConstants[kPixelConstants][4];
    StreamBinding streams[kStreams];
    IndexBuffer* indices;
    D3DVIEWPORT9 viewport;
};

// The platform's values after device creation and Reset; the viewport covers
// a back buffer of the given size.
void SetDefaultState(DeviceState* state, UINT width, UINT height);

// What changed since the renderer last looked; the renderer clears the bits
// it has taken in.
enum DirtyBits : std::uint32_t {
    DirtyRenderStates = 1u << 0,
    DirtyStageStates = 1u << 1,
    DirtySamplers = 1u << 2,
    DirtyTextures = 1u << 3,
    DirtyTransforms = 1u << 4,
    DirtyLighting = 1u << 5,
    DirtyVertexInput = 1u << 6,
    DirtyShaders = 1u << 7,
    DirtyVertexConstants = 1u << 8,
    DirtyPixelConstants = 1u << 9,
    DirtyViewport = 1u << 10,
    DirtyAll = 0xffffffffu,
};

} // namespace rd::d3d9
