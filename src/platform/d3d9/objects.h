// The objects the device hands out: surfaces, textures, vertex and index
// buffers, shaders and state blocks.
//
// Every object counts two kinds of reference. Public ones are the caller's
// (AddRef/Release); while an object has any, it holds one reference on its
// device, so a forgotten object makes the device's last Release return
// non-zero. Internal ones belong to the device's bindings and to state
// blocks; an object released by the caller while still bound stays alive,
// unseen, until nothing binds it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/device_state.h"
#include "platform/d3d9/formats.h"

namespace rd::d3d9 {

class Device;

class DeviceObject {
public:
    // held: the object starts with one public reference (and so one on the
    // device); the back buffer starts with none.
    DeviceObject(Device* device, bool held);
    DeviceObject(const DeviceObject&) = delete;
    DeviceObject& operator=(const DeviceObject&) = delete;
    virtual ~DeviceObject() = default;

    ULONG AddPublicRef();
    ULONG ReleasePublicRef();
    void AddInternalRef() { ++internalRefs_; }
    void ReleaseInternalRef();
    ULONG PublicRefs() const { return publicRefs_; }
    Device* OwnerDevice() const { return device_; }

protected:
    // The last public reference went away (the object may live on if bound),
    // or a bound object was handed out again (Get* calls).
    virtual void OnPublicRefsGone() {}
    virtual void OnPublicRefsBack() {}
    // The object is about to be deleted: give back renderer resources.
    virtual void OnDestroy() {}

private:
    void DestroyIfUnused();

    Device* device_;
    ULONG publicRefs_;
    ULONG internalRefs_ = 0;
};

class Texture;

// A surface: a level of a texture (its references are the texture's), an
// off-screen plain surface, or the device's back buffer.
class Surface final : public IDirect3DSurface9, public DeviceObject {
public:
    enum class Kind { TextureLevel, OffscreenPlain, BackBuffer };

    Surface(Device* device, Kind kind, const D3DSURFACE_DESC& desc, Texture* container, UINT level);

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    Kind SurfaceKind() const { return kind_; }
    // The texture whose level this is (nullptr for other kinds), and the level.
    Texture* Container() const { return container_; }
    UINT LevelIndex() const { return level_; }
    const D3DSURFACE_DESC& Desc() const { return desc_; }
    void SetDesc(const D3DSURFACE_DESC& desc) { desc_ = desc; }
    // Memory of an off-screen plain surface (pitch = FormatPitch of its width).
    std::uint8_t* Memory() { return memory_.data(); }
    UINT Pitch() const { return pitch_; }
    bool Locked() const;

protected:
    void OnPublicRefsGone() override;
    void OnPublicRefsBack() override;

private:
    Kind kind_;
    D3DSURFACE_DESC desc_;
    Texture* container_;
    UINT level_;
    std::vector<std::uint8_t> memory_;
    UINT pitch_ = 0;
    bool locked_ = false;
};

class Texture final : public IDirect3DTexture9, public DeviceObject {
public:
    struct Level {
        UINT width;
        UINT height;
        UINT pitch;
        std::vector<std::uint8_t> memory;
        Surface* surface;
        bool locked;
    };

    Texture(Device* device, UINT width, UINT height, UINT levels, DWORD usage,
            const FormatLayout& layout, D3DPOOL pool);
    ~Texture() override;

    ULONG AddRef() override { return AddPublicRef(); }
    ULONG Release() override { return ReleasePublicRef(); }
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect,
                     DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    D3DFORMAT Format() const { return layout_.format; }
    const FormatLayout& Layout() const { return layout_; }
    D3DPOOL Pool() const { return pool_; }
    DWORD Usage() const { return usage_; }
    UINT LevelCount() const { return static_cast<UINT>(levels_.size()); }
    const Level& LevelAt(UINT level) const { return levels_[level]; }
    Level& MutableLevelAt(UINT level) { return levels_[level]; }
    // A system-memory texture changed since UpdateTexture last copied it
    // (every lock without D3DLOCK_READONLY or D3DLOCK_NO_DIRTY_UPDATE marks
    // the whole texture).
    bool Dirty() const { return dirty_; }
    void SetDirty(bool dirty) { dirty_ = dirty; }
    // Only a dynamic default-pool texture locks; any other default-pool one
    // (a render target among them) is filled with UpdateTexture.
    bool Lockable() const {
        return pool_ != D3DPOOL_DEFAULT ||
               (usage_ & (D3DUSAGE_DYNAMIC | D3DUSAGE_RENDERTARGET)) == D3DUSAGE_DYNAMIC;
    }
    // Textures the renderer keeps a copy of (not system memory or scratch).
    bool OnRenderer() const { return pool_ == D3DPOOL_DEFAULT || pool_ == D3DPOOL_MANAGED; }

    std::uintptr_t rendererHandle = 0;
    // The renderer holds the texels in a wider storage than the format's
    // own while only point sampling reads them (see gl_formats.h).
    bool rendererWide = false;

protected:
    void OnPublicRefsGone() override;
    void OnPublicRefsBack() override;
    void OnDestroy() override;

private:
    friend class Surface;
    UINT width_;
    UINT height_;
    DWORD usage_;
    FormatLayout layout_;
    D3DPOOL pool_;
    std::vector<Level> levels_;
    bool dirty_ = true;
};

// The memory behind a vertex or an index buffer. A static buffer of the
// default pool lives on the renderer only, as in video memory: its bytes are
// released once they are uploaded, and a lock reads them back.
class Buffer : public DeviceObject {
public:
    Buffer(Device* device, UINT size, DWORD usage, D3DPOOL pool);

    UINT Size() const { return size_; }
    // Whether the buffer holds its bytes now (between a lock and its unlock
    // always; a static buffer of the default pool only then).
    bool HoldsBytes() const { return memory_.size() == size_; }
    DWORD Usage() const { return usage_; }
    D3DPOOL Pool() const { return pool_; }
    const std::uint8_t* Data() const { return memory_.data(); }
    bool OnRenderer() const { return pool_ == D3DPOOL_DEFAULT || pool_ == D3DPOOL_MANAGED; }

    std::uintptr_t rendererHandle = 0;

protected:
    HRESULT LockBytes(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT UnlockBytes();
    void OnPublicRefsGone() override;
    void OnPublicRefsBack() override;
    void OnDestroy() override;

private:
    std::vector<std::uint8_t> memory_;
    UINT size_;
    DWORD usage_;
    D3DPOOL pool_;
    UINT lockCount_ = 0;
    UINT dirtyBegin_ = 0;
    UINT dirtyEnd_ = 0;
    bool discard_ = false;
};

class VertexBuffer final : public IDirect3DVertexBuffer9, public Buffer {
public:
    VertexBuffer(Device* device, UINT size, DWORD usage, DWORD fvf, D3DPOOL pool);

    ULONG AddRef() override { return AddPublicRef(); }
    ULONG Release() override { return ReleasePublicRef(); }
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags) override {
        return LockBytes(offsetToLock, sizeToLock, data, flags);
    }
    HRESULT Unlock() override { return UnlockBytes(); }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

private:
    DWORD fvf_;
};

class IndexBuffer final : public IDirect3DIndexBuffer9, public Buffer {
public:
    IndexBuffer(Device* device, UINT size, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    ULONG AddRef() override { return AddPublicRef(); }
    ULONG Release() override { return ReleasePublicRef(); }
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags) override {
        return LockBytes(offsetToLock, sizeToLock, data, flags);
    }
    HRESULT Unlock() override { return UnlockBytes(); }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

    D3DFORMAT Format() const { return format_; }
    UINT IndexSize() const { return format_ == D3DFMT_INDEX32 ? 4 : 2; }

private:
    D3DFORMAT format_;
};

// A GLSL shader of either stage.
class ShaderObject : public DeviceObject {
public:
    enum class Stage { Vertex, Pixel };
    ShaderObject(Device* device, Stage stage, std::string source);

    Stage ShaderStage() const { return stage_; }
    const std::string& Source() const { return source_; }
    // Never reused, so that caches keyed by it cannot mistake a new shader
    // for a destroyed one.
    std::uint64_t Id() const { return id_; }

    std::uintptr_t rendererHandle = 0;

protected:
    void OnDestroy() override;

private:
    Stage stage_;
    std::string source_;
    std::uint64_t id_;
};

class VertexShader final : public IDirect3DVertexShader9, public ShaderObject {
public:
    VertexShader(Device* device, std::string source)
        : ShaderObject(device, Stage::Vertex, std::move(source)) {}
    ULONG AddRef() override { return AddPublicRef(); }
    ULONG Release() override { return ReleasePublicRef(); }
    HRESULT GetDevice(IDirect3DDevice9** device) override;
};

class PixelShader final : public IDirect3DPixelShader9, public ShaderObject {
public:
    PixelShader(Device* device, std::string source)
        : ShaderObject(device, Stage::Pixel, std::move(source)) {}
    ULONG AddRef() override { return AddPublicRef(); }
    ULONG Release() override { return ReleasePublicRef(); }
    HRESULT GetDevice(IDirect3DDevice9** device) override;
};

} // namespace rd::d3d9
