/*
 * Implements the reference-counted objects a device hands out: surfaces, textures, vertex and
 * index buffers, and shaders. An object lives until its public count, moved by the caller, and its
 * internal count are both zero, and it holds one device reference while the public count is above
 * zero. Locks give out pointers into system memory, and unlocking a texture level or buffer passes
 * the bytes to the renderer if the object exists there. Texture levels share the count and lock
 * state of their texture. Default-pool objects and the back buffer tell the device when their
 * public use starts and ends.
 */
#include "platform/d3d9/objects.h"

#include <cstring>

#include "platform/d3d9/device.h"
#include "platform/d3d9/refusal.h"

namespace rd::d3d9 {
namespace {

// Ids start at 1 and are not reused, so a new shader allocated at a freed shader's address can
// still be told apart from it.
std::uint64_t NextShaderId() {
    static std::uint64_t next = 1;
    return next++;
}

HRESULT HandOutDevice(Device* device, IDirect3DDevice9** out) {
    if (!out)
        return Refuse(Refusal::NullPointer);
    // The caller owns this reference and must release it, as with other COM getters.
    device->AddRef();
    *out = device;
    return D3D_OK;
}

} // namespace

// [SECTION] Lifetime
DeviceObject::DeviceObject(Device* device, bool held) : device_(device), publicRefs_(held ? 1 : 0) {
    // An object that is not held starts with no public reference and none on the device. Back
    // buffers and texture levels start this way, and a back buffer takes its device reference when
    // the caller first gets hold of it.
    if (held)
        device_->AddRef();
}

ULONG DeviceObject::AddPublicRef() {
    // Going from 0 to 1 means the caller got back an object that had no public references. The
    // device reference dropped by ReleasePublicRef is taken again, and the hook restores the
    // default-pool count.
    if (publicRefs_++ == 0) {
        device_->AddRef();
        OnPublicRefsBack();
    }
    return publicRefs_;
}

ULONG DeviceObject::ReleasePublicRef() {
    // An extra release must stop here, because decrementing the unsigned count at 0 would wrap it
    // to a huge value.
    if (publicRefs_ == 0)
        return 0;
    const ULONG remaining = --publicRefs_;
    if (remaining == 0) {
        // Copied out first because DestroyIfUnused may delete this object, after which device_
        // cannot be read. The hooks run before the device reference is dropped because they still
        // call into the device.
        Device* device = device_;
        OnPublicRefsGone();
        DestroyIfUnused();
        // Last: this may be the device's final reference.
        device->Release();
    }
    return remaining;
}

void DeviceObject::ReleaseInternalRef() {
    // An object held only internally has no reference on the device, so the device and its
    // renderer must still be usable when the last internal reference goes: OnDestroy may call
    // them.
    if (internalRefs_ > 0 && --internalRefs_ == 0)
        DestroyIfUnused();
}

void DeviceObject::DestroyIfUnused() {
    if (publicRefs_ == 0 && internalRefs_ == 0) {
        // Runs before the delete because a virtual call made from the base destructor would no
        // longer reach the derived class.
        OnDestroy();
        delete this;
    }
}

// [SECTION] Surfaces
Surface::Surface(Device* device, Kind kind, const D3DSURFACE_DESC& desc, Texture* container,
                 UINT level)
    : DeviceObject(device, kind == Kind::OffscreenPlain), kind_(kind), desc_(desc),
      container_(container), level_(level) {
    // Only an offscreen plain surface has memory of its own. A texture level uses its texture's
    // memory. The format must be one that FindFormatLayout knows.
    if (kind_ == Kind::OffscreenPlain) {
        const FormatLayout* layout = FindFormatLayout(desc.Format);
        pitch_ = FormatPitch(*layout, desc.Width);
        memory_.assign(static_cast<std::size_t>(pitch_) * FormatRows(*layout, desc.Height), 0);
    }
}

ULONG Surface::AddRef() {
    // A level surface forwards to its texture, so holding any level keeps the whole texture alive,
    // and releasing it lowers the same count.
    return container_ ? container_->AddRef() : AddPublicRef();
}

ULONG Surface::Release() {
    return container_ ? container_->Release() : ReleasePublicRef();
}

HRESULT Surface::GetDevice(IDirect3DDevice9** device) {
    return HandOutDevice(OwnerDevice(), device);
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc)
        return Refuse(Refusal::NullPointer);
    *desc = desc_;
    return D3D_OK;
}

bool Surface::Locked() const {
    // Locking a level through its surface or through the texture sets the same flag, so the two
    // routes exclude each other.
    return container_ ? container_->levels_[level_].locked : locked_;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) {
    if (container_)
        return container_->LockRect(level_, lockedRect, rect, flags);
    if (!lockedRect || locked_)
        return Refuse(lockedRect ? Refusal::SurfaceLocked : Refusal::NullPointer);
    // The back buffer stays on the renderer; GetRenderTargetData reads it.
    if (kind_ == Kind::BackBuffer)
        return Refuse(Refusal::BackBufferNotLockable);
    const FormatLayout* layout = FindFormatLayout(desc_.Format);
    UINT x = 0;
    UINT y = 0;
    if (rect) {
        // Right and bottom are exclusive: on a 64 by 64 surface, 0,0,64,64 passes, while a right
        // edge of 65 or an empty rectangle is refused. The sign and order tests come first, so the
        // casts to UINT never see a negative edge.
        if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left ||
            rect->bottom <= rect->top || static_cast<UINT>(rect->right) > desc_.Width ||
            static_cast<UINT>(rect->bottom) > desc_.Height)
            return Refuse(Refusal::LockRectOutside);
        x = static_cast<UINT>(rect->left);
        y = static_cast<UINT>(rect->top);
    }
    lockedRect->Pitch = static_cast<INT>(pitch_);
    // The address is the storage rows above y times the pitch, plus the bytes left of x. With a
    // pitch of 256, 2 rows and 32 bytes lead to byte 544.
    lockedRect->pBits = memory_.data() + static_cast<std::size_t>(FormatRows(*layout, y)) * pitch_ +
                        FormatPitch(*layout, x);
    locked_ = true;
    return D3D_OK;
}

HRESULT Surface::UnlockRect() {
    if (container_)
        return container_->UnlockRect(level_);
    if (!locked_)
        return Refuse(Refusal::SurfaceNotLocked);
    locked_ = false;
    return D3D_OK;
}

void Surface::OnPublicRefsGone() {
    // A lock left open ends with the last public reference, so a surface that lives on internally
    // is not stuck as locked.
    locked_ = false;
    if (kind_ == Kind::BackBuffer)
        OwnerDevice()->NoteDefaultPoolObject(-1);
}

void Surface::OnPublicRefsBack() {
    if (kind_ == Kind::BackBuffer)
        OwnerDevice()->NoteDefaultPoolObject(1);
}

// [SECTION] Textures
Texture::Texture(Device* device, UINT width, UINT height, UINT levels, DWORD usage,
                 const FormatLayout& layout, D3DPOOL pool)
    : DeviceObject(device, true), width_(width), height_(height), usage_(usage), layout_(layout),
      pool_(pool) {
    UINT w = width;
    UINT h = height;
    // Each level halves both sides, stopping at 1: a texture of 8 by 2 with four levels gets 8x2,
    // 4x1, 2x1 and 1x1.
    for (UINT i = 0; i < levels; ++i) {
        Level level{};
        level.width = w;
        level.height = h;
        level.pitch = FormatPitch(layout, w);
        level.memory.assign(static_cast<std::size_t>(level.pitch) * FormatRows(layout, h), 0);
        D3DSURFACE_DESC desc{};
        desc.Format = layout.format;
        desc.Type = D3DRTYPE_SURFACE;
        desc.Usage = usage;
        desc.Pool = pool;
        desc.MultiSampleType = D3DMULTISAMPLE_NONE;
        desc.Width = w;
        desc.Height = h;
        // The surface finds its level through the texture and the index, not through the Level's
        // address, so it stays valid when levels_ grows and moves its elements.
        level.surface = new Surface(device, Surface::Kind::TextureLevel, desc, this, i);
        levels_.push_back(std::move(level));
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    // The constructor reports itself because the object starts with one public reference, and
    // OnPublicRefsBack runs only on a later return from zero.
    if (pool_ == D3DPOOL_DEFAULT)
        device->NoteDefaultPoolObject(1);
}

Texture::~Texture() {
    // Deleted directly, since Release on a level surface would forward to the texture that is
    // being destroyed.
    for (Level& level : levels_)
        delete level.surface;
}

HRESULT Texture::GetDevice(IDirect3DDevice9** device) {
    return HandOutDevice(OwnerDevice(), device);
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (level >= levels_.size() || !desc)
        return Refuse(level >= levels_.size() ? Refusal::LevelPastTexture : Refusal::NullPointer);
    *desc = levels_[level].surface->Desc();
    return D3D_OK;
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (level >= levels_.size() || !surface)
        return Refuse(level >= levels_.size() ? Refusal::LevelPastTexture : Refusal::NullPointer);
    // The reference goes on the texture, which is the count the caller's later Release of the
    // surface will lower.
    AddRef();
    *surface = levels_[level].surface;
    return D3D_OK;
}

HRESULT Texture::LockRect(UINT levelIndex, D3DLOCKED_RECT* lockedRect, const RECT* rect,
                          DWORD flags) {
    if (levelIndex >= levels_.size() || !lockedRect || !Lockable())
        return Refuse(levelIndex >= levels_.size() ? Refusal::LevelPastTexture
                      : !lockedRect                ? Refusal::NullPointer
                                                   : Refusal::TextureNotLockable);
    Level& level = levels_[levelIndex];
    if (level.locked)
        return Refuse(Refusal::SurfaceLocked);
    UINT x = 0;
    UINT y = 0;
    if (rect) {
        // For compressed formats the combined test further down passes only if left and top are
        // both multiples of four: 4 and 8 pass, 4 and 6 do not. Right and bottom are not tested
        // for this, so levels smaller than a block can still be locked.
        if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left ||
            rect->bottom <= rect->top || static_cast<UINT>(rect->right) > level.width ||
            static_cast<UINT>(rect->bottom) > level.height)
            return Refuse(Refusal::LockRectOutside);
        // Compressed levels lock whole blocks.
        if (layout_.compressed && ((rect->left | rect->top) & 3))
            return Refuse(Refusal::LockRectOffBlocks);
        x = static_cast<UINT>(rect->left);
        y = static_cast<UINT>(rect->top);
    }
    lockedRect->Pitch = static_cast<INT>(level.pitch);
    lockedRect->pBits = level.memory.data() +
                        static_cast<std::size_t>(FormatRows(layout_, y)) * level.pitch +
                        FormatPitch(layout_, x);
    // The dirty flag is set when the lock is taken, not at unlock. A read-only or no-dirty-update
    // lock leaves it as it was, but UnlockRect does not look at it.
    level.locked = true;
    if (!(flags & (D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE)))
        dirty_ = true;
    return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT levelIndex) {
    if (levelIndex >= levels_.size() || !levels_[levelIndex].locked)
        return Refuse(levelIndex >= levels_.size() ? Refusal::LevelPastTexture
                                                   : Refusal::SurfaceNotLocked);
    levels_[levelIndex].locked = false;
    // The whole level is handed over, whatever rectangle was locked. A texture that is not on the
    // renderer just keeps the bytes in memory.
    if (OnRenderer())
        OwnerDevice()->GetRenderer().UploadTextureLevel(*this, levelIndex);
    return D3D_OK;
}

void Texture::OnPublicRefsGone() {
    if (pool_ == D3DPOOL_DEFAULT)
        OwnerDevice()->NoteDefaultPoolObject(-1);
}

void Texture::OnPublicRefsBack() {
    if (pool_ == D3DPOOL_DEFAULT)
        OwnerDevice()->NoteDefaultPoolObject(1);
}

void Texture::OnDestroy() {
    // The renderer gets the texture while its levels still exist, as the destructor has not run
    // yet.
    if (OnRenderer())
        OwnerDevice()->GetRenderer().DestroyTexture(*this);
}

// [SECTION] Buffers
Buffer::Buffer(Device* device, UINT size, DWORD usage, D3DPOOL pool)
    : DeviceObject(device, true), memory_(size, 0), size_(size), usage_(usage), pool_(pool) {
    if (pool_ == D3DPOOL_DEFAULT)
        device->NoteDefaultPoolObject(1);
}

HRESULT Buffer::LockBytes(UINT offset, UINT size, void** data, DWORD flags) {
    if (!data)
        return Refuse(Refusal::NullPointer);
    const UINT total = Size();
    // Subtracting avoids the overflow that offset + size could have, and the first test keeps the
    // subtraction from going below zero. With 100 bytes and offset 40, a size of 60 passes and 61
    // is refused.
    if (offset > total || (size != 0 && size > total - offset))
        return Refuse(Refusal::LockRangePastBuffer);
    if (size == 0)
        size = total - offset;
    // Discarding is for dynamic buffers only, as on the platform.
    const bool discard = (flags & D3DLOCK_DISCARD) && (usage_ & D3DUSAGE_DYNAMIC);
    // Nested locks are merged into one range covering them all: bytes 0 to 16 and then 64 to 80
    // give 0 to 80. One discarding lock makes the whole upload a discarding one.
    if (lockCount_ == 0) {
        dirtyBegin_ = offset;
        dirtyEnd_ = offset + size;
        discard_ = discard;
    } else {
        dirtyBegin_ = offset < dirtyBegin_ ? offset : dirtyBegin_;
        dirtyEnd_ = offset + size > dirtyEnd_ ? offset + size : dirtyEnd_;
        discard_ = discard_ || discard;
    }
    if (flags & D3DLOCK_READONLY)
        dirtyEnd_ = dirtyBegin_ > dirtyEnd_ ? dirtyBegin_ : dirtyEnd_;
    if (!HoldsBytes()) {
        // The whole storage back from the renderer: the caller may read any
        // of it, and what it leaves is uploaded as it was.
        memory_.resize(size_);
        OwnerDevice()->GetRenderer().ReadBuffer(*this, memory_.data());
    }
    ++lockCount_;
    *data = memory_.data() + offset;
    return D3D_OK;
}

HRESULT Buffer::UnlockBytes() {
    if (lockCount_ == 0)
        return Refuse(Refusal::BufferNotLocked);
    // Only the last of several nested unlocks uploads, and an empty range, as from a lock at the
    // very end of the buffer, uploads nothing. The upload must come before the release of memory_
    // below. Swapping with an empty vector gives the allocation back, which clear() would not do.
    if (--lockCount_ == 0 && OnRenderer() && dirtyEnd_ > dirtyBegin_)
        OwnerDevice()->GetRenderer().UploadBuffer(*this, dirtyBegin_, dirtyEnd_ - dirtyBegin_,
                                                  discard_);
    // A static buffer of the default pool: the renderer's storage is the one
    // copy (a mesh made on the device from one in system memory is not held
    // three times). Dynamic buffers keep theirs for the next partial lock.
    if (lockCount_ == 0 && pool_ == D3DPOOL_DEFAULT && !(usage_ & D3DUSAGE_DYNAMIC) &&
        OwnerDevice()->GetRenderer().KeepsBufferStorage())
        std::vector<std::uint8_t>().swap(memory_);
    return D3D_OK;
}

void Buffer::OnPublicRefsGone() {
    if (pool_ == D3DPOOL_DEFAULT)
        OwnerDevice()->NoteDefaultPoolObject(-1);
}

void Buffer::OnPublicRefsBack() {
    if (pool_ == D3DPOOL_DEFAULT)
        OwnerDevice()->NoteDefaultPoolObject(1);
}

void Buffer::OnDestroy() {
    // A buffer that never reached the renderer has nothing to destroy there.
    if (OnRenderer())
        OwnerDevice()->GetRenderer().DestroyBuffer(*this);
}

VertexBuffer::VertexBuffer(Device* device, UINT size, DWORD usage, DWORD fvf, D3DPOOL pool)
    : Buffer(device, size, usage, pool), fvf_(fvf) {}

HRESULT VertexBuffer::GetDevice(IDirect3DDevice9** device) {
    return HandOutDevice(OwnerDevice(), device);
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    // The description is filled by position, so the values must stay in the order of the platform
    // struct's fields.
    if (!desc)
        return Refuse(Refusal::NullPointer);
    *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, Usage(), Pool(), Size(), fvf_};
    return D3D_OK;
}

IndexBuffer::IndexBuffer(Device* device, UINT size, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : Buffer(device, size, usage, pool), format_(format) {}

HRESULT IndexBuffer::GetDevice(IDirect3DDevice9** device) {
    return HandOutDevice(OwnerDevice(), device);
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (!desc)
        return Refuse(Refusal::NullPointer);
    *desc = {format_, D3DRTYPE_INDEXBUFFER, Usage(), Pool(), Size()};
    return D3D_OK;
}

// [SECTION] Shaders
ShaderObject::ShaderObject(Device* device, Stage stage, std::string source)
    : DeviceObject(device, true), stage_(stage), source_(std::move(source)), id_(NextShaderId()) {}

void ShaderObject::OnDestroy() {
    // Unlike textures and buffers, shaders have no OnRenderer test here, so the renderer is told
    // about each one that is destroyed.
    OwnerDevice()->GetRenderer().DestroyShader(*this);
}

HRESULT VertexShader::GetDevice(IDirect3DDevice9** device) {
    return HandOutDevice(OwnerDevice(), device);
}

HRESULT PixelShader::GetDevice(IDirect3DDevice9** device) {
    return HandOutDevice(OwnerDevice(), device);
}

} // namespace rd::d3d9
