// The device's resource creation: textures, buffers, surfaces and shaders.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/d3d9/device.h"
#include "platform/d3d9/objects.h"
#include "platform/d3d9/refusal.h"

namespace rd::d3d9 {
namespace {

// Validates creation requests, builds the objects and hands them to the caller. Each creation
// first refuses a missing out pointer, then clears it, so a call refused later leaves null there;
// the first failing group of checks picks the Refusal. Textures and buffers are set up on the
// renderer only when the new object answers OnRenderer, while plain surfaces involve no renderer
// call at all. Shaders differ in that the renderer must compile them before they are handed out,
// and both GLSL entry points go through one shared routine.
bool Listed(const std::vector<D3DFORMAT>& formats, D3DFORMAT format) {
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// Both sides are halved, rounding down, until the size is 1x1; a side that reaches 1 stays there
// while the other goes on shrinking. 8x2 gives 8x2, 4x1, 2x1, 1x1, so 4 levels.
UINT FullChainLevels(UINT width, UINT height) {
    UINT levels = 1;
    while (width > 1 || height > 1) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        ++levels;
    }
    return levels;
}

// Without a buffer, or with one of size zero, the text is dropped. The buffer is read before it is
// written, so the caller must have put a string in it, even an empty one.
void CopyLog(const std::string& text, char* log, UINT logSize) {
    if (!log || logSize == 0)
        return;
    // Appended to whatever the caller has there already.
    const std::size_t used = strnlen(log, logSize - 1);
    // One byte is kept for the terminator. With logSize 16 and 5 characters already there, room is
    // 10, so the terminator lands at index 15 at the latest and longer text is cut.
    const std::size_t room = logSize - 1 - used;
    const std::size_t n = std::min(room, text.size());
    std::memcpy(log + used, text.data(), n);
    log[used + n] = '\0';
}

} // namespace

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* sharedHandle) {
    if (!texture)
        return Refuse(Refusal::NullPointer);
    *texture = nullptr;
    // Zero sides are refused here, before the size reaches the mip chain count. A shared handle is
    // reported ahead of a bad size when both apply.
    if (sharedHandle || width == 0 || height == 0 || width > caps_.MaxTextureWidth ||
        height > caps_.MaxTextureHeight)
        return Refuse(sharedHandle ? Refusal::SharedHandle : Refusal::TextureSize);
    // The layout found here is also what the texture is built with. Depth formats have a layout
    // but are refused just like unknown ones.
    const FormatLayout* layout = FindFormatLayout(format);
    if (!layout || layout->depth)
        return Refuse(Refusal::TextureFormatUnknown);
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM &&
        pool != D3DPOOL_SCRATCH)
        return Refuse(Refusal::PoolUnknown);
    // Any usage bit outside these three refuses the call rather than being ignored.
    const DWORD known = D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC | D3DUSAGE_AUTOGENMIPMAP;
    if (usage & ~known)
        return Refuse(Refusal::TextureUsageUnknown);
    // Render targets and dynamic textures live in the default pool only.
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC)) && pool != D3DPOOL_DEFAULT)
        return Refuse(Refusal::TextureUsageNeedsDefaultPool);
    // Scratch textures need only a known layout, not a format the machine offers. Render targets
    // were already held to the default pool above, so skipping their list here lets none through.
    if (pool != D3DPOOL_SCRATCH) {
        if (!Listed(machineDevice_.textureFormats, format))
            return Refuse(Refusal::TextureFormatNotOffered);
        if ((usage & D3DUSAGE_RENDERTARGET) && !Listed(machineDevice_.renderTargetFormats, format))
            return Refuse(Refusal::RenderTargetFormatNotOffered);
    }
    // Zero asks for the whole chain. For 256x64 that is 9 levels: a request for 0 becomes 9, 9 is
    // accepted and 10 is refused.
    const UINT fullChain = FullChainLevels(width, height);
    if (levels == 0)
        levels = fullChain;
    else if (levels > fullChain)
        return Refuse(Refusal::TextureLevelsPastChain);
    // This comes after the level check, so a count past the chain is refused even with this usage;
    // a valid one is replaced by 1.
    if (usage & D3DUSAGE_AUTOGENMIPMAP)
        levels = 1;
    auto* made = new Texture(this, width, height, levels, usage, *layout, pool);
    if (made->OnRenderer())
        renderer_->CreateTexture(*made);
    *texture = made;
    return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer9** vertexBuffer, HANDLE* sharedHandle) {
    if (!vertexBuffer)
        return Refuse(Refusal::NullPointer);
    *vertexBuffer = nullptr;
    // Default, managed and system memory pass; scratch and values outside the enum do not.
    if (sharedHandle || length == 0 || pool == D3DPOOL_SCRATCH || pool > D3DPOOL_SCRATCH ||
        pool < D3DPOOL_DEFAULT)
        return Refuse(sharedHandle ? Refusal::SharedHandle : Refusal::BufferShape);
    // An fvf of zero declares no vertex format and skips the check. Otherwise the code must give a
    // stride and the buffer must hold at least one vertex: with a stride of 16, a length of 15 is
    // refused and 16 passes.
    if (fvf != 0 && (FvfStride(fvf) == 0 || length < FvfStride(fvf)))
        return Refuse(Refusal::VertexBufferFvf);
    // Looser than for textures: a dynamic buffer may also live in system memory.
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)
        return Refuse(Refusal::DynamicBufferManaged);
    auto* made = new VertexBuffer(this, length, usage, fvf, pool);
    if (made->OnRenderer())
        renderer_->CreateBuffer(*made);
    *vertexBuffer = made;
    return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** indexBuffer, HANDLE* sharedHandle) {
    if (!indexBuffer)
        return Refuse(Refusal::NullPointer);
    *indexBuffer = nullptr;
    // When several checks fail at once, the shared handle is reported first, then the index
    // format, then length or pool.
    if (sharedHandle || length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) ||
        pool == D3DPOOL_SCRATCH || pool > D3DPOOL_SCRATCH || pool < D3DPOOL_DEFAULT)
        return Refuse(sharedHandle ? Refusal::SharedHandle
                      : format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32
                          ? Refusal::IndexFormatUnknown
                          : Refusal::BufferShape);
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)
        return Refuse(Refusal::DynamicBufferManaged);
    auto* made = new IndexBuffer(this, length, usage, format, pool);
    if (made->OnRenderer())
        renderer_->CreateBuffer(*made);
    *indexBuffer = made;
    return D3D_OK;
}

HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DSurface9** surface, HANDLE* sharedHandle) {
    if (!surface)
        return Refuse(Refusal::NullPointer);
    *surface = nullptr;
    const FormatLayout* layout = FindFormatLayout(format);
    // Plain surfaces are memory the caller reads and writes: system memory
    // and scratch. A default-pool plain surface is of no use without
    // StretchRect, which this device does not offer.
    if (sharedHandle || width == 0 || height == 0 || !layout || layout->depth ||
        (pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_SCRATCH))
        return Refuse(sharedHandle ? Refusal::SharedHandle : Refusal::PlainSurfaceShape);
    // System memory surfaces must use a format from the machine's texture list, while scratch
    // takes any known format that is not depth.
    if (pool != D3DPOOL_SCRATCH && !Listed(machineDevice_.textureFormats, format))
        return Refuse(Refusal::PlainSurfaceFormatNotOffered);
    // Zeroed first, so the fields not set below, such as MultiSampleQuality, read as zero.
    D3DSURFACE_DESC desc{};
    desc.Format = format;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = 0;
    desc.Pool = pool;
    desc.MultiSampleType = D3DMULTISAMPLE_NONE;
    desc.Width = width;
    desc.Height = height;
    *surface = new Surface(this, Surface::Kind::OffscreenPlain, desc, nullptr, 0);
    return D3D_OK;
}

// The result leaves as an untyped pointer so that one routine can serve both stages. It must hold
// the address of the stage's interface, because the callers cast it straight back to that type.
HRESULT Device::CreateShader(bool vertexStage, const char* source, void** shader, char* log,
                             UINT logSize) {
    if (!shader)
        return Refuse(Refusal::NullPointer);
    *shader = nullptr;
    if (!source) {
        CopyLog("no shader source\n", log, logSize);
        return Refuse(Refusal::ShaderNoSource);
    }
    ShaderObject* made = nullptr;
    if (vertexStage)
        made = new VertexShader(this, source);
    else
        made = new PixelShader(this, source);
    std::string compileLog;
    // The compile log reaches the caller only on failure; after a success it is discarded. A
    // failed shader gives up its public reference here, since nobody else received the pointer.
    if (!renderer_->CompileShader(*made, &compileLog)) {
        CopyLog(compileLog, log, logSize);
        made->ReleasePublicRef();
        return Refuse(Refusal::ShaderNotCompiled);
    }
    // Cast down to the concrete class, then up to the interface, so the address is adjusted before
    // the type is lost. Storing the ShaderObject pointer directly could give the caller the wrong
    // part of the object.
    if (vertexStage)
        *shader = static_cast<IDirect3DVertexShader9*>(static_cast<VertexShader*>(made));
    else
        *shader = static_cast<IDirect3DPixelShader9*>(static_cast<PixelShader*>(made));
    return D3D_OK;
}

HRESULT Device::CreateVertexShaderGLSL(const char* source, IDirect3DVertexShader9** shader,
                                       char* log, UINT logSize) {
    void* made = nullptr;
    const HRESULT hr = CreateShader(true, source, &made, log, logSize);
    // A refused creation left made null, so the caller's pointer becomes null as well.
    if (shader)
        *shader = static_cast<IDirect3DVertexShader9*>(made);
    return hr;
}

HRESULT Device::CreatePixelShaderGLSL(const char* source, IDirect3DPixelShader9** shader, char* log,
                                      UINT logSize) {
    // Same path as the vertex stage; the flag passed below and the cast after it must name the
    // same stage.
    void* made = nullptr;
    const HRESULT hr = CreateShader(false, source, &made, log, logSize);
    if (shader)
        *shader = static_cast<IDirect3DPixelShader9*>(made);
    return hr;
}

} // namespace rd::d3d9
