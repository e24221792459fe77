// What draws the device's frames. The device validates every call, keeps the
// state and the resources' memory, and hands the renderer only work that is
// known to be well formed; the renderer turns it into pixels (OpenGL) or into
// a record (the null renderer).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/d3d9/device_state.h"

namespace rd::d3d9 {

class Texture;
class Buffer;
class ShaderObject;
struct MachineDescription;

struct DrawRequest {
    D3DPRIMITIVETYPE primitiveType;
    UINT primitiveCount;
    UINT vertexCount; // vertices the primitives use
    bool indexed;
    // Non-indexed: the first vertex. Indexed: the first index, with the base
    // vertex added to every index and the range of vertices used.
    UINT startVertex;
    UINT startIndex;
    INT baseVertexIndex;
    UINT minVertexIndex;
    UINT numVertices;
    // DrawPrimitiveUP: the caller's vertices instead of stream 0.
    const void* userVertices;
    UINT userStride;
};

class Renderer {
public:
    virtual ~Renderer() = default;

    // (Re)makes the back buffer and depth/stencil buffer for the parameters;
    // false when they cannot be made.
    virtual bool ConfigureBackBuffer(const D3DPRESENT_PARAMETERS& parameters) = 0;

    virtual void CreateTexture(Texture& texture) = 0;
    virtual void DestroyTexture(Texture& texture) = 0;
    // One level's memory changed (after an unlock).
    virtual void UploadTextureLevel(Texture& texture, UINT level) = 0;

    virtual void CreateBuffer(Buffer& buffer) = 0;
    virtual void DestroyBuffer(Buffer& buffer) = 0;
    // Bytes [offset, offset + size) changed; discard says the rest may go.
    virtual void UploadBuffer(Buffer& buffer, UINT offset, UINT size, bool discard) = 0;
    // Whether the renderer keeps a buffer's bytes in storage of its own (so
    // that a static buffer of the default pool may release its copy), and
    // copies that whole storage back into bytes (Size() of them).
    virtual bool KeepsBufferStorage() const = 0;
    virtual void ReadBuffer(Buffer& buffer, void* bytes) = 0;

    // Compiles a GLSL shader; false with the compiler's log in *log. OpenGL
    // only: the effect layer hands over GLSL (CreateVertexShaderGLSL), so a
    // second renderer would need shaders in its own language from there.
    virtual bool CompileShader(ShaderObject& shader, std::string* log) = 0;
    virtual void DestroyShader(ShaderObject& shader) = 0;

    virtual void Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                       DWORD stencil, const DeviceState& state) = 0;
    // dirty holds the DirtyBits of what changed since the last draw; the
    // renderer takes in what it needs.
    virtual void Draw(const DrawRequest& request, const DeviceState& state,
                      std::uint32_t dirty) = 0;

    // Shows the back buffer in the window; returns false when it could not.
    virtual bool Present(HWND window, int swapInterval) = 0;
    // The device is going away from the window.
    virtual void Forget(HWND window) = 0;

    // Copies the back buffer, top row first, into rows of pitch bytes in the
    // back buffer's format.
    virtual void ReadBackBuffer(void* pixels, UINT pitch) = 0;

    // A host call may have changed the context's bindings.
    virtual void InvalidateCachedState() = 0;
};

// The OpenGL renderer for a window (or its own off-screen context when the
// window has none); nullptr when no context can be made.
std::unique_ptr<Renderer> CreateOpenGlRenderer(HWND window, std::string* error);
std::unique_ptr<Renderer> CreateNullRenderer();

} // namespace rd::d3d9
