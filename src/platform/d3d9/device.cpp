// The device: presentation parameters, Reset, lost devices, Present,
// queries and the cursor. Its resources, state and draws are in
// device_resources.cpp, device_setters.cpp and device_draw.cpp.
//
// Index
//   [SECTION] Reference counts
//   [SECTION] Presentation parameters
//   [SECTION] Device life
//   [SECTION] Cursor
#include "platform/d3d9/device.h"

#include <SDL.h>

#include <cstring>
#include <utility>

#include "platform/d3d9/device_window.h"
#include "platform/d3d9/formats.h"
#include "platform/d3d9/objects.h"
#include "platform/d3d9/refusal.h"
#include "platform/d3d9/state_block.h"

namespace rd::d3d9 {
namespace {

// Turns the presentation flag into the number of refreshes to wait, since the flags are bits and
// not counts: D3DPRESENT_INTERVAL_THREE is 4 but gives 3. DEFAULT and ONE both take the last
// branch and wait for one refresh.
int SwapIntervalOf(UINT presentationInterval) {
    switch (presentationInterval) {
    case D3DPRESENT_INTERVAL_IMMEDIATE:
        return 0;
    case D3DPRESENT_INTERVAL_TWO:
        return 2;
    case D3DPRESENT_INTERVAL_THREE:
        return 3;
    case D3DPRESENT_INTERVAL_FOUR:
        return 4;
    default:
        return 1;
    }
}

// Clearing the lowest set bit leaves nothing when there was just one: 64 & 63 is 0, while 96 & 95
// is 64. Zero would pass that test too, so it is ruled out first.
bool IsPowerOfTwo(UINT value) {
    return value != 0 && (value & (value - 1)) == 0;
}

} // namespace

// The device takes ownership of the renderer but keeps the null renderer as a bare pointer. The
// constructor makes no back buffer; that waits for Initialize, so the default state starts with a
// 1 by 1 placeholder size.
Device::Device(IDirect3D9* direct3D, const MachineAdapter& adapter, const MachineDevice& device,
               UINT adapterOrdinal, HWND focusWindow, DWORD behaviorFlags,
               std::unique_ptr<Renderer> renderer, NullRenderer* nullRenderer)
    : direct3D_(direct3D), adapter_(adapter), caps_(device.caps), deviceType_(device.type),
      adapterOrdinal_(adapterOrdinal), focusWindow_(focusWindow), behaviorFlags_(behaviorFlags),
      renderer_(std::move(renderer)), nullRenderer_(nullRenderer),
      state_(std::make_unique<DeviceState>()) {
    // The device holds a reference on its creator for its whole life, and the destructor gives it
    // back. A null creator is accepted, and GetDirect3D then refuses.
    if (direct3D_)
        direct3D_->AddRef();
    // The capabilities come from the machine description, so the ordinal and type are overwritten
    // to agree with what this device was created with.
    caps_.AdapterOrdinal = adapterOrdinal;
    caps_.DeviceType = device.type;
    machineDevice_ = device;
    SetDefaultState(state_.get(), 1, 1);
}

Device::~Device() {
    // Order matters in the teardown: bound objects and the back buffer are let go while the
    // renderer still exists, the renderer is told to forget its window before it is destroyed, and
    // the creator's reference goes last.
    ReleaseBindings(*state_);
    if (backBuffer_)
        backBuffer_->ReleaseInternalRef();
    if (cursor_)
        SDL_FreeCursor(cursor_);
    if (HWND window = parameters_.hDeviceWindow ? parameters_.hDeviceWindow : focusWindow_)
        renderer_->Forget(window);
    renderer_.reset();
    if (direct3D_)
        direct3D_->Release();
}

// [SECTION] Reference counts
ULONG Device::AddRef() {
    return ++refs_;
}

ULONG Device::Release() {
    // An extra Release at zero returns early, because decrementing the unsigned count would wrap
    // round to a huge value.
    if (refs_ == 0)
        return 0;
    // The count is copied to a local, since refs_ no longer exists once the object has deleted
    // itself.
    const ULONG remaining = --refs_;
    if (remaining == 0)
        delete this;
    return remaining;
}

// [SECTION] Presentation parameters
HRESULT Device::ValidateParameters(D3DPRESENT_PARAMETERS* p) const {
    // Works in place on p: it fills in missing values and checks the result, leaving the device
    // unchanged. Sizes and formats are settled first because the later support lists are searched
    // with the final values. Initialize passes a copy, so a refusal does not leave the caller's
    // record half filled.
    HWND window = p->hDeviceWindow ? p->hDeviceWindow : focusWindow_;
    if (p->Windowed) {
        if (p->FullScreen_RefreshRateInHz != 0)
            return Refuse(Refusal::WindowedRefreshRate);
        // A missing dimension comes from the client area and a given one is kept: 800 by 0 in a
        // 1024 by 768 window becomes 800 by 768. An empty client area gives 1, so the back buffer
        // does not end up with a zero side.
        if (p->BackBufferWidth == 0 || p->BackBufferHeight == 0) {
            UINT width = 0;
            UINT height = 0;
            if (!WindowClientSize(window, &width, &height))
                return Refuse(Refusal::NoClientSize);
            if (p->BackBufferWidth == 0)
                p->BackBufferWidth = width ? width : 1;
            if (p->BackBufferHeight == 0)
                p->BackBufferHeight = height ? height : 1;
        }
        if (p->BackBufferFormat == D3DFMT_UNKNOWN)
            p->BackBufferFormat = adapter_.desktopMode.Format;
    } else {
        // In fullscreen there is no window size to fall back on, so the caller must give the size
        // and format in full.
        if (p->BackBufferWidth == 0 || p->BackBufferHeight == 0 ||
            p->BackBufferFormat == D3DFMT_UNKNOWN)
            return Refuse(Refusal::FullscreenSizeOrFormatMissing);
        // The size must match a listed mode exactly. The back buffer format is converted to its
        // display format before the comparison, and a refresh rate of zero accepts any rate.
        bool modeFound = false;
        for (const D3DDISPLAYMODE& mode : adapter_.modes)
            if (mode.Width == p->BackBufferWidth && mode.Height == p->BackBufferHeight &&
                mode.Format == DisplayFormatOf(p->BackBufferFormat) &&
                (p->FullScreen_RefreshRateInHz == 0 ||
                 mode.RefreshRate == p->FullScreen_RefreshRateInHz))
                modeFound = true;
        if (!modeFound)
            return Refuse(Refusal::NoFullscreenMode);
    }
    if (p->BackBufferCount == 0)
        p->BackBufferCount = 1;
    if (p->BackBufferCount > 3)
        return Refuse(Refusal::BackBufferCountPastThree);
    if (p->SwapEffect < D3DSWAPEFFECT_DISCARD || p->SwapEffect > D3DSWAPEFFECT_COPY)
        return Refuse(Refusal::SwapEffectUnknown);

    // An entry must offer this back buffer format in the wanted mode, windowed or fullscreen. In a
    // window the entry's adapter format must also be the desktop's or the back buffer's own
    // display format; in fullscreen the mode search above has already tied down the display.
    bool typeFound = false;
    for (const DeviceTypeSupport& support : machineDevice_.deviceTypes)
        if (support.backBufferFormat == p->BackBufferFormat &&
            (p->Windowed ? support.windowed : support.fullscreen) &&
            (!p->Windowed || support.adapterFormat == adapter_.desktopMode.Format ||
             support.adapterFormat == DisplayFormatOf(p->BackBufferFormat)))
            typeFound = true;
    if (!typeFound)
        return Refuse(Refusal::BackBufferNotOffered);

    // Used for both the back buffer and the depth buffer, since the two must support the same
    // sample type. Quality counts from zero, so an entry with 2 quality levels allows 0 and 1.
    auto multisampleOk = [&](D3DFORMAT format) {
        if (p->MultiSampleType == D3DMULTISAMPLE_NONE)
            return true;
        for (const MultisampleSupport& ms : machineDevice_.multisample)
            if (ms.surfaceFormat == format && ms.type == p->MultiSampleType &&
                (p->Windowed ? ms.windowed : ms.fullscreen) &&
                p->MultiSampleQuality < ms.qualityLevels)
                return true;
        return false;
    };
    if (p->MultiSampleType != D3DMULTISAMPLE_NONE) {
        if (p->SwapEffect != D3DSWAPEFFECT_DISCARD ||
            (p->Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER))
            return Refuse(Refusal::MultisampleNeedsDiscard);
        if (!multisampleOk(p->BackBufferFormat))
            return Refuse(Refusal::MultisampleNotOffered);
    } else if (p->MultiSampleQuality != 0) {
        return Refuse(Refusal::QualityWithoutMultisample);
    }
    if (p->EnableAutoDepthStencil) {
        // The format must first be on the list of depth formats, and then a listed mismatch with
        // this back buffer vetoes it. The veto has to come second, or the list search would
        // overrule it.
        bool depthFound = false;
        for (D3DFORMAT format : machineDevice_.depthStencilFormats)
            depthFound = depthFound || format == p->AutoDepthStencilFormat;
        for (const DepthStencilMismatch& mismatch : machineDevice_.depthStencilMismatches)
            if (mismatch.backBufferFormat == p->BackBufferFormat &&
                mismatch.depthStencilFormat == p->AutoDepthStencilFormat)
                depthFound = false;
        if (!depthFound || !multisampleOk(p->AutoDepthStencilFormat))
            return Refuse(Refusal::AutoDepthStencilNotOffered);
    } else if (p->Flags & D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL) {
        return Refuse(Refusal::DiscardDepthStencilWithoutDepth);
    }

    const UINT interval = p->PresentationInterval;
    // DEFAULT is zero and would fail the mask test against the capabilities, so it skips these
    // checks. Requiring one named value first stops combinations: ONE | TWO is 3 and would
    // otherwise pass the mask test.
    if (interval != D3DPRESENT_INTERVAL_DEFAULT) {
        if (interval != D3DPRESENT_INTERVAL_IMMEDIATE && interval != D3DPRESENT_INTERVAL_ONE &&
            interval != D3DPRESENT_INTERVAL_TWO && interval != D3DPRESENT_INTERVAL_THREE &&
            interval != D3DPRESENT_INTERVAL_FOUR)
            return Refuse(Refusal::IntervalUnknown);
        if (!(caps_.PresentationIntervals & interval))
            return Refuse(Refusal::IntervalNotInCaps);
        // A window swaps at most once per refresh.
        if (p->Windowed && interval != D3DPRESENT_INTERVAL_IMMEDIATE &&
            interval != D3DPRESENT_INTERVAL_ONE)
            return Refuse(Refusal::IntervalPastOneInWindow);
    }
    return D3D_OK;
}

// Reset runs this too, so it must work both with and without an existing back buffer. Validation
// and the renderer come first, on a copy; parameters_ and the caller's record change only after
// both succeed.
HRESULT Device::Initialize(D3DPRESENT_PARAMETERS* parameters) {
    D3DPRESENT_PARAMETERS p = *parameters;
    if (HRESULT hr = ValidateParameters(&p); hr < 0)
        return hr;
    if (!renderer_->ConfigureBackBuffer(p))
        return Refuse(Refusal::BackBufferNotMade);
    parameters_ = p;
    *parameters = p;

    D3DSURFACE_DESC desc{};
    desc.Format = p.BackBufferFormat;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = D3DUSAGE_RENDERTARGET;
    desc.Pool = D3DPOOL_DEFAULT;
    desc.MultiSampleType = p.MultiSampleType;
    desc.MultiSampleQuality = p.MultiSampleQuality;
    desc.Width = p.BackBufferWidth;
    desc.Height = p.BackBufferHeight;
    // The surface object is made once and then kept, with its description updated. An internal
    // reference keeps it alive for the device, separately from the public references that
    // GetBackBuffer hands out.
    if (!backBuffer_) {
        backBuffer_ = new Surface(this, Surface::Kind::BackBuffer, desc, nullptr, 0);
        backBuffer_->AddInternalRef();
    } else {
        backBuffer_->SetDesc(desc);
    }
    // This must follow the assignment to parameters_, because it reads the new size and depth
    // setting from there.
    ResetState();
    ApplyWindowMode(p.hDeviceWindow ? p.hDeviceWindow : focusWindow_, p);
    return D3D_OK;
}

// Each slot is emptied before its object is released, so the state does not point at something
// that may be gone. References are counted per slot: a texture bound to two stages is released
// twice. Empty slots are skipped.
void Device::ReleaseBindings(DeviceState& state) {
    for (Texture*& texture : state.textures)
        if (Texture* old = std::exchange(texture, nullptr))
            old->ReleaseInternalRef();
    for (StreamBinding& stream : state.streams)
        if (VertexBuffer* old = std::exchange(stream.buffer, nullptr))
            old->ReleaseInternalRef();
    if (IndexBuffer* old = std::exchange(state.indices, nullptr))
        old->ReleaseInternalRef();
    if (VertexShader* old = std::exchange(state.vertexShader, nullptr))
        old->ReleaseInternalRef();
    if (PixelShader* old = std::exchange(state.pixelShader, nullptr))
        old->ReleaseInternalRef();
}

void Device::ResetState() {
    // The references must be given back before the defaults are written over the state.
    ReleaseBindings(*state_);
    SetDefaultState(state_.get(), parameters_.BackBufferWidth, parameters_.BackBufferHeight);
    // The default for depth testing depends on whether the device makes its own depth buffer, so
    // it is set after the general defaults.
    if (parameters_.EnableAutoDepthStencil)
        state_->renderStates[D3DRS_ZENABLE] = D3DZB_TRUE;
    dirty_ = DirtyAll;
}

// [SECTION] Device life
bool Device::LossCondition() const {
    // A forced loss wins over whatever the window reports, and lasts until ForceLoss(false).
    if (forcedLoss_)
        return true;
    HWND window = parameters_.hDeviceWindow ? parameters_.hDeviceWindow : focusWindow_;
    return WindowLosesDevice(window, parameters_.Windowed != FALSE);
}

HRESULT Device::AdvanceLife(LifeEvent event) {
    // The transition depends on the current state, the event and the loss condition sampled at
    // this moment. The next state is stored even when the result is a failure, so a refused call
    // can still move the device on.
    const LifeStep step = StepLife(life_, event, LossCondition());
    life_ = step.next;
    return step.result;
}

void Device::ForceLoss(bool lost) {
    // The flag is set before the event because AdvanceLife reads it through LossCondition.
    // Clearing it sends no event; the next call that advances the life notices the change.
    forcedLoss_ = lost;
    if (lost)
        AdvanceLife(LifeEvent::LossForced);
}

HRESULT Device::TestCooperativeLevel() {
    return AdvanceLife(LifeEvent::TestCooperativeLevel);
}

HRESULT Device::GetDirect3D(IDirect3D9** direct3D) {
    if (!direct3D || !direct3D_)
        return Refuse(direct3D ? Refusal::NoDirect3DObject : Refusal::NullPointer);
    // The caller receives its own reference and must release it.
    direct3D_->AddRef();
    *direct3D = direct3D_;
    return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps) {
    if (!caps)
        return Refuse(Refusal::NullPointer);
    *caps = caps_;
    return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
    if (swapChain != 0 || !mode)
        return Refuse(swapChain != 0 ? Refusal::NoSuchSwapChain : Refusal::NullPointer);
    // A window does not change the display, so the desktop mode is reported. In fullscreen the
    // answer is built from the presentation parameters.
    if (parameters_.Windowed) {
        *mode = adapter_.desktopMode;
    } else {
        *mode = {parameters_.BackBufferWidth, parameters_.BackBufferHeight,
                 parameters_.FullScreen_RefreshRateInHz,
                 DisplayFormatOf(parameters_.BackBufferFormat)};
        // If no rate was requested, the first listed mode of the same size and format supplies it.
        // The loop stops there because the rate it compares with has just been changed. Without a
        // match the requested rate stands.
        for (const D3DDISPLAYMODE& m : adapter_.modes)
            if (m.Width == mode->Width && m.Height == mode->Height && m.Format == mode->Format &&
                (mode->RefreshRate == 0 || m.RefreshRate == mode->RefreshRate)) {
                mode->RefreshRate = m.RefreshRate;
                break;
            }
    }
    return D3D_OK;
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) {
    if (!parameters)
        return Refuse(Refusal::NullPointer);
    *parameters = {adapterOrdinal_, deviceType_, focusWindow_, behaviorFlags_};
    return D3D_OK;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* presentationParameters) {
    if (!presentationParameters)
        return Refuse(Refusal::NullPointer);
    // The life decides first whether a Reset is possible at all. Anything but D3D_OK goes straight
    // back to the caller, before the parameters are looked at.
    if (const HRESULT hr = AdvanceLife(LifeEvent::Reset); hr != D3D_OK)
        return hr;
    // Default-pool objects and state blocks must all be gone; otherwise the
    // device stays lost until a Reset that finds them released.
    if (liveDefaultObjects_ > 0 || recording_) {
        AdvanceLife(LifeEvent::ResetFailed);
        return Refuse(Refusal::ResetWhileHeld);
    }
    // A scene left open ends here, and it stays ended even if Initialize then fails.
    inScene_ = false;
    const HRESULT hr = Initialize(presentationParameters);
    if (hr < 0) {
        // The failure is recorded as well as returned, so that later calls to TestCooperativeLevel
        // and Present take it into account.
        AdvanceLife(LifeEvent::ResetFailed);
        return hr;
    }
    AdvanceLife(LifeEvent::ResetSucceeded);
    return D3D_OK;
}

HRESULT Device::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                        const void* dirtyRegion) {
    (void)dirtyRegion;
    // The misuse checks come before the life is advanced, so a wrong call gets its refusal even on
    // a lost device and does not change the device's state.
    if (parameters_.SwapEffect == D3DSWAPEFFECT_DISCARD && (sourceRect || destRect))
        return Refuse(Refusal::PresentRectsWithDiscard);
    if (inScene_)
        return Refuse(Refusal::PresentInScene);
    if (const HRESULT hr = AdvanceLife(LifeEvent::Present); hr != D3D_OK)
        return hr;
    // The window given for this call wins, then the device window, then the focus window.
    HWND window = destWindowOverride          ? destWindowOverride
                  : parameters_.hDeviceWindow ? parameters_.hDeviceWindow
                                              : focusWindow_;
    renderer_->Present(window, SwapIntervalOf(parameters_.PresentationInterval));
    return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                              IDirect3DSurface9** surface) {
    // Each index below BackBufferCount is accepted and gives the same surface object: with a count
    // of 2, indices 0 and 1 both return backBuffer_.
    if (!surface || swapChain != 0 || backBuffer >= parameters_.BackBufferCount ||
        type != D3DBACKBUFFER_TYPE_MONO)
        return Refuse(surface ? Refusal::NoSuchBackBuffer : Refusal::NullPointer);
    backBuffer_->AddPublicRef();
    *surface = backBuffer_;
    return D3D_OK;
}

// The answer is a constant 268,435,456 bytes and does not fall as resources are created.
UINT Device::GetAvailableTextureMem() {
    // Rounded to the megabyte, as the platform reports it.
    return 256u * 1024u * 1024u;
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* renderTarget,
                                    IDirect3DSurface9* destSurface) {
    // The cast gives null for a null pointer as well as for an object of another class, so the
    // single test below covers both.
    auto* source = dynamic_cast<Surface*>(renderTarget);
    auto* dest = dynamic_cast<Surface*>(destSurface);
    if (!source || !dest || source == dest || dest->SurfaceKind() != Surface::Kind::OffscreenPlain)
        return Refuse(Refusal::RenderTargetDataSurfaces);
    // Sizes and formats must be equal because the pixels are copied as they are, without scaling
    // or conversion.
    const D3DSURFACE_DESC& from = source->Desc();
    const D3DSURFACE_DESC& to = dest->Desc();
    if (!(from.Usage & D3DUSAGE_RENDERTARGET) || to.Pool != D3DPOOL_SYSTEMMEM ||
        from.Width != to.Width || from.Height != to.Height || from.Format != to.Format ||
        dest->Locked())
        return Refuse(Refusal::RenderTargetDataMismatch);
    if (from.MultiSampleType != D3DMULTISAMPLE_NONE)
        return Refuse(Refusal::RenderTargetDataMultisampled);
    // The back buffer's pixels are held by the renderer and have to be read back from it.
    if (source->SurfaceKind() == Surface::Kind::BackBuffer) {
        renderer_->ReadBackBuffer(dest->Memory(), dest->Pitch());
        return D3D_OK;
    }
    // A render-target texture level: its memory is the image (the device
    // draws only into the back buffer, so UpdateTexture is what fills it).
    // The level itself does not lock, as on the platform.
    if (!source->Container())
        return Refuse(Refusal::RenderTargetDataUnreadable);
    const Texture::Level& level = source->Container()->LevelAt(source->LevelIndex());
    const FormatLayout* layout = FindFormatLayout(from.Format);
    // The copy goes row by row because the two pitches may differ; just the bytes that hold pixels
    // are copied, and any padding in the destination is left alone.
    const UINT rowBytes = FormatPitch(*layout, from.Width);
    for (UINT row = 0; row < FormatRows(*layout, from.Height); ++row)
        std::memcpy(dest->Memory() + static_cast<std::size_t>(row) * dest->Pitch(),
                    level.memory.data() + static_cast<std::size_t>(row) * level.pitch, rowBytes);
    return D3D_OK;
}

HRESULT Device::UpdateTexture(IDirect3DBaseTexture9* sourceTexture,
                              IDirect3DBaseTexture9* destinationTexture) {
    auto* source = dynamic_cast<Texture*>(sourceTexture);
    auto* dest = dynamic_cast<Texture*>(destinationTexture);
    if (!source || !dest || source == dest)
        return Refuse(Refusal::UpdateTextureTextures);
    if (source->Pool() != D3DPOOL_SYSTEMMEM || dest->Pool() != D3DPOOL_DEFAULT)
        return Refuse(Refusal::UpdateTexturePools);
    if (source->Format() != dest->Format())
        return Refuse(Refusal::UpdateTextureFormats);
    // The destination's levels are the source's last ones, of the same
    // sizes; an automatically mipmapped destination takes the top level.
    const UINT sourceLevels = source->LevelCount();
    const UINT destLevels = dest->LevelCount();
    if (sourceLevels < destLevels)
        return Refuse(Refusal::UpdateTextureLevels);
    // With 5 source levels and 3 in the destination, first is 2, so source levels 2, 3 and 4 fill
    // 0, 1 and 2. The check above keeps the unsigned subtraction from wrapping.
    const UINT first = (dest->Usage() & D3DUSAGE_AUTOGENMIPMAP) ? 0 : sourceLevels - destLevels;
    // Every level is checked before the first one is copied, so a refusal leaves the destination
    // as it was.
    for (UINT i = 0; i < destLevels; ++i) {
        const Texture::Level& from = source->LevelAt(first + i);
        const Texture::Level& to = dest->LevelAt(i);
        if (from.width != to.width || from.height != to.height || from.locked || to.locked)
            return Refuse(Refusal::UpdateTextureLevelMismatch);
    }
    // A source without changes since its last update counts as success, and nothing is copied or
    // uploaded.
    if (!source->Dirty())
        return D3D_OK;
    for (UINT i = 0; i < destLevels; ++i) {
        // The destination keeps its own copy of the pixels besides the uploaded one;
        // GetRenderTargetData reads that copy.
        dest->MutableLevelAt(i).memory = source->LevelAt(first + i).memory;
        renderer_->UploadTextureLevel(*dest, i);
    }
    // The flag is cleared once the last level has been passed on.
    source->SetDirty(false);
    return D3D_OK;
}

// [SECTION] Cursor
HRESULT Device::SetCursorProperties(UINT xHotSpot, UINT yHotSpot, IDirect3DSurface9* cursorBitmap) {
    auto* surface = dynamic_cast<Surface*>(cursorBitmap);
    if (!surface)
        return Refuse(Refusal::CursorNotASurface);
    const D3DSURFACE_DESC& desc = surface->Desc();
    // The pixels go to SDL as ARGB8888, which is the same 32-bit layout as A8R8G8B8, so no
    // conversion takes place.
    if (desc.Format != D3DFMT_A8R8G8B8 || surface->SurfaceKind() == Surface::Kind::BackBuffer)
        return Refuse(Refusal::CursorFormat);
    if (!IsPowerOfTwo(desc.Width) || !IsPowerOfTwo(desc.Height) || desc.Width > 256 ||
        desc.Height > 256)
        return Refuse(Refusal::CursorSize);
    // Both values are unsigned, so an upper bound is enough: a 32-pixel-wide cursor allows 0 to
    // 31.
    if (xHotSpot >= desc.Width || yHotSpot >= desc.Height)
        return Refuse(Refusal::CursorHotSpotOutside);
    D3DLOCKED_RECT locked{};
    if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) < 0)
        return Refuse(Refusal::CursorUnreadable);
    SDL_Cursor* cursor = nullptr;
    // When the host shows no cursors, none is built, yet the call still succeeds and records that
    // an image was set.
    if (HostShowsCursors()) {
        // SDL borrows the locked pixels here instead of copying them, so the surface must stay
        // locked until the image has been freed.
        SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(
            locked.pBits, static_cast<int>(desc.Width), static_cast<int>(desc.Height), 32,
            locked.Pitch, SDL_PIXELFORMAT_ARGB8888);
        if (image) {
            cursor = SDL_CreateColorCursor(image, static_cast<int>(xHotSpot),
                                           static_cast<int>(yHotSpot));
            SDL_FreeSurface(image);
        }
    }
    // Unlocking a texture level would upload it again: the pixels did not change.
    surface->UnlockRect();
    // The old cursor is still in place at this point, so a failure leaves it in use.
    if (HostShowsCursors() && !cursor)
        return Refuse(Refusal::CursorNotMade);
    if (cursor_) {
        // A visible cursor is swapped for the default one before it is freed, so the active cursor
        // is not the one being destroyed.
        if (cursorVisible_)
            SDL_SetCursor(SDL_GetDefaultCursor());
        SDL_FreeCursor(cursor_);
    }
    cursor_ = cursor;
    // A hidden cursor is just stored; ShowCursor puts it on screen later.
    if (cursor_ && cursorVisible_)
        SDL_SetCursor(cursor_);
    hasCursorImage_ = true;
    return D3D_OK;
}

void Device::SetCursorPosition(int x, int y, DWORD flags) {
    // The host's cursor follows the pointer by itself; the position is kept
    // for the device's own record.
    (void)flags;
    cursorX_ = x;
    cursorY_ = y;
}

BOOL Device::ShowCursor(BOOL show) {
    // The old visibility is taken before the change because it is the return value.
    const BOOL previous = cursorVisible_ ? TRUE : FALSE;
    cursorVisible_ = show != FALSE;
    // Without a cursor of its own the device just remembers the flag, and SetCursorProperties
    // applies it later. Hiding switches to the system's default cursor and does not turn the
    // pointer off.
    if (cursor_) {
        SDL_SetCursor(cursorVisible_ ? cursor_ : SDL_GetDefaultCursor());
        // The window layer hides the system cursor in fullscreen; the device
        // cursor shows over that.
        if (cursorVisible_)
            SDL_ShowCursor(SDL_ENABLE);
    }
    return previous;
}

} // namespace rd::d3d9
