// The Direct3D object: Direct3DCreate9 and every enumeration query, answered
// from a machine description (a file's, or the real machine's), and
// CreateDevice, which checks its arguments against the description before
// the device is made. Each method runs the same steps: check the adapter and
// the arguments (D3DERR_INVALIDCALL), find the device type
// (D3DERR_NOTAVAILABLE when the adapter has none), answer.
//
// Index
//   [SECTION] The Direct3D object
//     [SECTION] Adapters and modes
//     [SECTION] Device type, format and multisample checks, caps
//     [SECTION] CreateDevice
//     [SECTION] Finding adapters and devices
//     [SECTION] What CreateDevice refuses
//   [SECTION] The machine in use and Direct3DCreate9
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/machine_description.h"
#include "platform/d3d9/machine_state.h"
#include "platform/d3d9/refusal.h"

namespace rd::d3d9 {

namespace {

// A function-local static is built on first use, under the language's own lock, so it is ready
// even when called during the start-up of another file's globals.
std::mutex& MachineMutex() {
    static std::mutex mutex;
    return mutex;
}

// The slot has no lock of its own: hold MachineMutex for as long as the returned reference is
// used, as SetMachineInUse and MachineInUse do. A null slot means no description was set.
std::shared_ptr<const MachineDescription>& MachineSlot() {
    static std::shared_ptr<const MachineDescription> machine;
    return machine;
}

bool Contains(const std::vector<D3DFORMAT>& formats, D3DFORMAT format) {
    for (D3DFORMAT f : formats) {
        if (f == format) {
            return true;
        }
    }
    return false;
}

// [SECTION] The Direct3D object
class Direct3D9 final : public IDirect3D9 {
public:
    explicit Direct3D9(std::shared_ptr<const MachineDescription> machine_)
        : machine(std::move(machine_)) {}

    ULONG AddRef() override { return ++references; }
    // The count is atomic, so when several threads release at once just one of them sees zero and
    // deletes. The result is kept in a local because no member may be touched after the delete.
    ULONG Release() override {
        const ULONG left = --references;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    // [SECTION] Adapters and modes
    UINT GetAdapterCount() override { return static_cast<UINT>(machine->adapters.size()); }

    // The adapter is judged before the pointer, so a call wrong in both reports NoSuchAdapter. The
    // flags have no effect on the answer.
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD /*flags*/,
                                 D3DADAPTER_IDENTIFIER9* identifier) override {
        const MachineAdapter* a = Adapter(adapter);
        if (a == nullptr || identifier == nullptr) {
            return Refuse(a == nullptr ? Refusal::NoSuchAdapter : Refusal::NullPointer);
        }
        *identifier = a->identifier;
        return D3D_OK;
    }

    // Counts only modes of exactly the given format. An unknown adapter gives 0, since a count has
    // no room for an error code.
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override {
        const MachineAdapter* a = Adapter(adapter);
        if (a == nullptr) {
            return 0;
        }
        UINT count = 0;
        for (const D3DDISPLAYMODE& mode : a->modes) {
            count += mode.Format == format ? 1u : 0u;
        }
        return count;
    }

    // The index counts modes of the requested format, not positions in the list, so it runs from 0
    // to GetAdapterModeCount minus 1 for the same format.
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index,
                             D3DDISPLAYMODE* displayMode) override {
        const MachineAdapter* a = Adapter(adapter);
        if (a == nullptr || displayMode == nullptr) {
            return Refuse(a == nullptr ? Refusal::NoSuchAdapter : Refusal::NullPointer);
        }
        UINT seen = 0;
        for (const D3DDISPLAYMODE& mode : a->modes) {
            // seen advances only when the format matches, because && skips the rest otherwise.
            // With modes X8R8G8B8, R5G6B5, X8R8G8B8 and index 1 for X8R8G8B8, the first match
            // compares 0, the second entry is passed over, and the third compares 1 and is
            // returned.
            if (mode.Format == format && seen++ == index) {
                *displayMode = mode;
                return D3D_OK;
            }
        }
        return Refuse(Refusal::ModeIndexPastModes);
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
        const MachineAdapter* a = Adapter(adapter);
        if (a == nullptr || mode == nullptr) {
            return Refuse(a == nullptr ? Refusal::NoSuchAdapter : Refusal::NullPointer);
        }
        *mode = a->desktopMode;
        return D3D_OK;
    }

    // [SECTION] Device type, format and multisample checks, caps
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                            D3DFORMAT backBufferFormat, BOOL windowed) override {
        const MachineDevice* device = nullptr;
        if (const HRESULT hr = FindDevice(adapter, deviceType, Refusal::None, &device);
            FAILED(hr)) {
            return hr;
        }
        // A windowed back buffer of D3DFMT_UNKNOWN takes the adapter format.
        if (windowed && backBufferFormat == D3DFMT_UNKNOWN) {
            backBufferFormat = adapterFormat;
        }
        // A row must match both formats, and it carries separate flags for windowed and fullscreen
        // use, so a pair may be offered in one and not in the other.
        for (const DeviceTypeSupport& support : device->deviceTypes) {
            if (support.adapterFormat == adapterFormat &&
                support.backBufferFormat == backBufferFormat &&
                (windowed ? support.windowed : support.fullscreen)) {
                return D3D_OK;
            }
        }
        // A plain answer rather than a named refusal: CheckCreation probes mode after mode with
        // this method, and a miss there is an ordinary result.
        return D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT /*adapterFormat*/,
                              DWORD usage, D3DRESOURCETYPE /*resourceType*/,
                              D3DFORMAT checkFormat) override {
        const MachineDevice* device = nullptr;
        if (const HRESULT hr = FindDevice(adapter, deviceType, Refusal::None, &device);
            FAILED(hr)) {
            return hr;
        }
        // The usage picks the list to search. Depth/stencil is tested first, so it wins when both
        // usage bits are set; with neither bit the texture list is used. The adapter format and
        // the resource type play no part.
        const std::vector<D3DFORMAT>& formats =
            (usage & D3DUSAGE_DEPTHSTENCIL) != 0   ? device->depthStencilFormats
            : (usage & D3DUSAGE_RENDERTARGET) != 0 ? device->renderTargetFormats
                                                   : device->textureFormats;
        return Contains(formats, checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    // Looks for an explicit row first and then falls back to a general rule for
    // D3DMULTISAMPLE_NONE. The quality pointer is optional, hence the null test before each write.
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat,
                                       BOOL windowed, D3DMULTISAMPLE_TYPE multiSampleType,
                                       DWORD* qualityLevels) override {
        // Zeroed before any check, so every failing path leaves 0 levels; CheckCreation compares a
        // quality against this count.
        if (qualityLevels != nullptr) {
            *qualityLevels = 0;
        }
        const MachineDevice* device = nullptr;
        // Types 0 to 16 are accepted as arguments. The unsigned cast turns a negative value into a
        // very large one, so one comparison covers both ends of the range.
        if (const HRESULT hr = FindDevice(adapter, deviceType,
                                          static_cast<std::uint32_t>(multiSampleType) <= 16
                                              ? Refusal::None
                                              : Refusal::MultisampleTypeUnknown,
                                          &device);
            FAILED(hr)) {
            return hr;
        }
        // Explicit rows come before the fallback below, so a row for D3DMULTISAMPLE_NONE can state
        // its own number of quality levels.
        for (const MultisampleSupport& support : device->multisample) {
            if (support.surfaceFormat == surfaceFormat && support.type == multiSampleType &&
                (windowed ? support.windowed : support.fullscreen)) {
                if (qualityLevels != nullptr) {
                    *qualityLevels = support.qualityLevels;
                }
                return D3D_OK;
            }
        }
        // Without a row, no multisampling still succeeds with one level, provided the description
        // allows it and the format appears among the device's surface formats.
        if (multiSampleType == D3DMULTISAMPLE_NONE && device->multisampleNone &&
            KnowsSurfaceFormat(*device, surfaceFormat)) {
            if (qualityLevels != nullptr) {
                *qualityLevels = 1;
            }
            return D3D_OK;
        }
        return D3DERR_NOTAVAILABLE;
    }

    // Works by exclusion: a known depth format goes with every render target format except the
    // pairs listed as mismatches. The render target format itself is not checked for support here.
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT /*adapterFormat*/,
                                   D3DFORMAT renderTargetFormat,
                                   D3DFORMAT depthStencilFormat) override {
        const MachineDevice* device = nullptr;
        if (const HRESULT hr = FindDevice(adapter, deviceType, Refusal::None, &device);
            FAILED(hr)) {
            return hr;
        }
        if (!Contains(device->depthStencilFormats, depthStencilFormat)) {
            return D3DERR_NOTAVAILABLE;
        }
        for (const DepthStencilMismatch& mismatch : device->depthStencilMismatches) {
            if (mismatch.backBufferFormat == renderTargetFormat &&
                mismatch.depthStencilFormat == depthStencilFormat) {
                return D3DERR_NOTAVAILABLE;
            }
        }
        return D3D_OK;
    }

    // The null test on caps is handed to FindDevice as an argument refusal, so a bad adapter is
    // still reported ahead of it.
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) override {
        const MachineDevice* device = nullptr;
        if (const HRESULT hr =
                FindDevice(adapter, deviceType,
                           caps != nullptr ? Refusal::None : Refusal::NullPointer, &device);
            FAILED(hr)) {
            return hr;
        }
        *caps = device->caps;
        // These two fields follow the caller's arguments, whatever the description holds, so they
        // must be written after the copy above.
        caps->DeviceType = deviceType;
        caps->AdapterOrdinal = adapter;
        return D3D_OK;
    }

    // [SECTION] CreateDevice
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* parameters,
                         IDirect3DDevice9** returnedDevice) override {
        // Cleared before the first check, so a refusal below leaves the caller with null rather
        // than a stale pointer.
        if (returnedDevice != nullptr) {
            *returnedDevice = nullptr;
        }
        const MachineAdapter* a = nullptr;
        const MachineDevice* device = nullptr;
        // Success here means both pointers are non-null and both a and device are filled in, which
        // is what makes the dereferences below valid. They point into the description that this
        // object keeps alive.
        if (const HRESULT hr = FindDevice(adapter, deviceType,
                                          parameters != nullptr && returnedDevice != nullptr
                                              ? Refusal::None
                                              : Refusal::NullPointer,
                                          &device, &a);
            FAILED(hr)) {
            return hr;
        }
        HRESULT hr = CheckCreation(*a, *device, adapter, focusWindow, behaviorFlags, *parameters);
        if (FAILED(hr)) {
            return hr;
        }
        // Reached only when every check has passed; from here the result, including any failure,
        // is whatever the creation call returns.
        return CreateDeviceOnMachine(this, *machine, adapter, deviceType, focusWindow,
                                     behaviorFlags, parameters, returnedDevice);
    }

private:
    // Private, so code outside the class can neither delete the object nor place one on the stack;
    // its end comes through Release.
    ~Direct3D9() override = default;

    // [SECTION] Finding adapters and devices

    const MachineAdapter* Adapter(UINT adapter) const {
        // Ordinals start at 0, so with two adapters 0 and 1 are valid and 2 gives null.
        return adapter < machine->adapters.size() ? &machine->adapters[adapter] : nullptr;
    }

    // The adapter's device of the type, for the calls that ask about one:
    // D3DERR_INVALIDCALL when there is no such adapter or the call refused
    // its own arguments (argumentRefusal, Refusal::None when they are
    // valid), D3DERR_NOTAVAILABLE when the adapter has no device of the type.
    HRESULT FindDevice(UINT adapter, D3DDEVTYPE type, Refusal argumentRefusal,
                       const MachineDevice** device,
                       const MachineAdapter** foundAdapter = nullptr) const {
        // The order decides which error wins: adapter, then arguments, then device type. On the
        // first two *device is not written; on the third it is null. The adapter output is written
        // only on success.
        const MachineAdapter* a = Adapter(adapter);
        if (a == nullptr || argumentRefusal != Refusal::None) {
            return Refuse(a == nullptr ? Refusal::NoSuchAdapter : argumentRefusal);
        }
        *device = Device(*a, type);
        if (*device == nullptr) {
            return Refuse(Refusal::NoDeviceOfType);
        }
        if (foundAdapter != nullptr) {
            *foundAdapter = a;
        }
        return D3D_OK;
    }

    // Returns the first entry of the type, so a second one of the same type would never be
    // reached. The pointer refers into the adapter's own list.
    static const MachineDevice* Device(const MachineAdapter& adapter, D3DDEVTYPE type) {
        for (const MachineDevice& device : adapter.devices) {
            if (device.type == type) {
                return &device;
            }
        }
        return nullptr;
    }

    // Backs the D3DMULTISAMPLE_NONE fallback. A format counts when it is a display, back-buffer,
    // depth/stencil or render target format; one listed only for textures does not.
    static bool KnowsSurfaceFormat(const MachineDevice& device, D3DFORMAT format) {
        for (const DeviceTypeSupport& support : device.deviceTypes) {
            if (support.backBufferFormat == format || support.adapterFormat == format) {
                return true;
            }
        }
        return Contains(device.depthStencilFormats, format) ||
               Contains(device.renderTargetFormats, format);
    }

    // [SECTION] What CreateDevice refuses
    // What the platform refuses before it makes a device: the vertex
    // processing flags, a window, the back-buffer format and (fullscreen) a
    // display mode for it, the multisample type and quality, the automatic
    // depth/stencil format, the swap effect and the presentation interval.
    HRESULT CheckCreation(const MachineAdapter& a, const MachineDevice& device, UINT adapter,
                          HWND focusWindow, DWORD behaviorFlags, const D3DPRESENT_PARAMETERS& p) {
        // Masking out the other flags and comparing for equality demands exactly one of the three.
        // Software (0x20) with hardware (0x40) gives 0x60, which equals none of them and is
        // refused, as is 0.
        const DWORD vertexProcessing = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                                        D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                                        D3DCREATE_MIXED_VERTEXPROCESSING);
        if (vertexProcessing != D3DCREATE_SOFTWARE_VERTEXPROCESSING &&
            vertexProcessing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
            vertexProcessing != D3DCREATE_MIXED_VERTEXPROCESSING) {
            return Refuse(Refusal::VertexProcessingNotOne);
        }
        // Mixed processing needs hardware transform and lighting just as hardware processing does;
        // only software processing goes without.
        const bool hardwareTnl = (device.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
        if (vertexProcessing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !hardwareTnl) {
            return Refuse(Refusal::HardwareProcessingWithoutTnl);
        }
        // A pure device asks for more than the check above: mixed processing is not enough, and
        // the device must also report the capability.
        if ((behaviorFlags & D3DCREATE_PUREDEVICE) != 0 &&
            (vertexProcessing != D3DCREATE_HARDWARE_VERTEXPROCESSING ||
             (device.caps.DevCaps & D3DDEVCAPS_PUREDEVICE) == 0)) {
            return Refuse(Refusal::PureDeviceNeedsHardware);
        }
        // Either window will do; only the lack of both is refused.
        if (focusWindow == nullptr && p.hDeviceWindow == nullptr) {
            return Refuse(Refusal::NoWindow);
        }
        // The swap effects run from DISCARD (1) to COPY (3), so a zero-filled structure is refused
        // here. Up to three back buffers are accepted, but only one with COPY; a count of 0
        // passes.
        if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY ||
            p.BackBufferCount > 3 ||
            (p.SwapEffect == D3DSWAPEFFECT_COPY && p.BackBufferCount > 1)) {
            return Refuse(Refusal::SwapChainShape);
        }

        D3DFORMAT adapterFormat = a.desktopMode.Format;
        // A local copy, because p is const: D3DFMT_UNKNOWN is resolved here for the later checks,
        // and the caller's structure keeps its value.
        D3DFORMAT backBufferFormat = p.BackBufferFormat;
        if (p.Windowed) {
            if (backBufferFormat == D3DFMT_UNKNOWN) {
                backBufferFormat = adapterFormat;
            }
            // In a window the display stays in the desktop's format, so the back buffer must go
            // with that one.
            if (FAILED(
                    CheckDeviceType(adapter, device.type, adapterFormat, backBufferFormat, TRUE))) {
                return Refuse(Refusal::WindowedBackBufferFormat);
            }
        } else {
            // A mode of the back buffer's size (and rate, when one is asked
            // for) in a display format the back buffer goes with.
            bool found = false;
            // Size must match exactly, and the first suitable mode ends the search. Asking for
            // 1280 by 720 at rate 0 takes a mode of that size at any rate; asking for 60 takes
            // only one listed at 60. D3DFMT_UNKNOWN is not resolved on this path.
            for (const D3DDISPLAYMODE& mode : a.modes) {
                if (mode.Width == p.BackBufferWidth && mode.Height == p.BackBufferHeight &&
                    (p.FullScreen_RefreshRateInHz == 0 ||
                     mode.RefreshRate == p.FullScreen_RefreshRateInHz) &&
                    SUCCEEDED(CheckDeviceType(adapter, device.type, mode.Format, backBufferFormat,
                                              FALSE))) {
                    adapterFormat = mode.Format;
                    found = true;
                    break;
                }
            }
            if (!found) {
                return Refuse(Refusal::NoFullscreenMode);
            }
        }

        // The usual case of no multisampling and quality 0 skips the check. A non-zero quality is
        // looked at even without multisampling.
        if (p.MultiSampleType != D3DMULTISAMPLE_NONE || p.MultiSampleQuality != 0) {
            DWORD levels = 0;
            // A quality is an index below the number of levels: with 4 levels, 0 to 3 pass and 4
            // is refused. With the fallback's single level only 0 would do, so D3DMULTISAMPLE_NONE
            // with quality 1 is refused there.
            if (FAILED(CheckDeviceMultiSampleType(adapter, device.type, backBufferFormat,
                                                  p.Windowed, p.MultiSampleType, &levels)) ||
                p.MultiSampleQuality >= levels) {
                return Refuse(Refusal::MultisampleNotOffered);
            }
            if (p.MultiSampleType != D3DMULTISAMPLE_NONE && p.SwapEffect != D3DSWAPEFFECT_DISCARD) {
                return Refuse(Refusal::MultisampleNeedsDiscard);
            }
        }
        if (p.EnableAutoDepthStencil) {
            // Two separate questions: whether the device has the depth format at all, and whether
            // it may be paired with this back buffer.
            if (FAILED(CheckDeviceFormat(adapter, device.type, adapterFormat, D3DUSAGE_DEPTHSTENCIL,
                                         D3DRTYPE_SURFACE, p.AutoDepthStencilFormat)) ||
                FAILED(CheckDepthStencilMatch(adapter, device.type, adapterFormat, backBufferFormat,
                                              p.AutoDepthStencilFormat))) {
                return Refuse(Refusal::AutoDepthStencilNotOffered);
            }
        }

        const UINT interval = p.PresentationInterval;
        // The default interval is 0 and has no bit in the caps, so it must bypass the mask test
        // below, which would refuse it.
        if (interval != D3DPRESENT_INTERVAL_DEFAULT) {
            // Each interval is a single bit, so the comparison is by equality: ONE and TWO
            // combined (0x3) match none and are refused.
            const bool single =
                interval == D3DPRESENT_INTERVAL_IMMEDIATE || interval == D3DPRESENT_INTERVAL_ONE ||
                interval == D3DPRESENT_INTERVAL_TWO || interval == D3DPRESENT_INTERVAL_THREE ||
                interval == D3DPRESENT_INTERVAL_FOUR;
            const bool windowedOnly =
                interval == D3DPRESENT_INTERVAL_IMMEDIATE || interval == D3DPRESENT_INTERVAL_ONE;
            if (!single) {
                return Refuse(Refusal::IntervalUnknown);
            }
            // The caps field uses the same bits as the interval values, so one mask tells whether
            // this interval is offered.
            if ((device.caps.PresentationIntervals & interval) == 0) {
                return Refuse(Refusal::IntervalNotInCaps);
            }
            if (p.Windowed && !windowedOnly) {
                return Refuse(Refusal::IntervalPastOneInWindow);
            }
        }
        return D3D_OK;
    }

    // Shared ownership lets SetMachineInUse replace the current description while this object goes
    // on answering from the one it was created with.
    std::shared_ptr<const MachineDescription> machine;
    // Starts at 1, the reference that Direct3DCreate9 hands to its caller.
    std::atomic<ULONG> references{1};
};

} // namespace

// [SECTION] The machine in use and Direct3DCreate9
void SetMachineInUse(std::shared_ptr<const MachineDescription> machine) {
    std::lock_guard<std::mutex> lock(MachineMutex());
    MachineSlot() = std::move(machine);
}

// Returns a copy of the pointer made under the lock, so the caller's description stays alive even
// if the slot is replaced straight afterwards.
std::shared_ptr<const MachineDescription> MachineInUse() {
    std::lock_guard<std::mutex> lock(MachineMutex());
    return MachineSlot();
}

} // namespace rd::d3d9

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) {
        return nullptr;
    }
    std::shared_ptr<const rd::d3d9::MachineDescription> machine = rd::d3d9::MachineInUse();
    // The real machine's description is not put in the slot, so each call without a set machine
    // builds a fresh one. If it cannot be described, creation fails with null.
    if (machine == nullptr) {
        auto real = std::make_shared<rd::d3d9::MachineDescription>();
        if (!rd::d3d9::DescribeRealMachine(real.get())) {
            return nullptr;
        }
        machine = std::move(real);
    }
    return new rd::d3d9::Direct3D9(std::move(machine));
}
