// The real machine: one adapter per display, its modes and desktop mode, and
// a HAL device whose caps and format support come from what OpenGL really
// makes here.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/d3d9/device_caps.h"
#include "platform/d3d9/formats.h"
#include "platform/d3d9/machine_description.h"
#include "platform/d3d9/opengl/gl_probe.h"
#include "platform/host/host.h"

namespace rd::d3d9 {
namespace {

D3DFORMAT FormatOfSdl(Uint32 format) {
    switch (format) {
    case SDL_PIXELFORMAT_RGB888:
    case SDL_PIXELFORMAT_ARGB8888:
    case SDL_PIXELFORMAT_BGR888:
    case SDL_PIXELFORMAT_RGB24:
    case SDL_PIXELFORMAT_BGR24:
        return D3DFMT_X8R8G8B8;
    case SDL_PIXELFORMAT_RGB565:
    case SDL_PIXELFORMAT_BGR565:
        return D3DFMT_R5G6B5;
    case SDL_PIXELFORMAT_RGB555:
    case SDL_PIXELFORMAT_ARGB1555:
        return D3DFMT_X1R5G5B5;
    case SDL_PIXELFORMAT_ARGB2101010:
        return D3DFMT_A2R10G10B10;
    default:
        return D3DFMT_UNKNOWN;
    }
}

D3DDISPLAYMODE ModeOfHost(const rd::host::DisplayModeInfo& mode) {
    return {static_cast<UINT>(mode.width), static_cast<UINT>(mode.height),
            static_cast<UINT>(mode.refreshRate > 0 ? mode.refreshRate : 0),
            FormatOfSdl(mode.format)};
}

// The device's table of capabilities, with what this machine's OpenGL
// measures in place of its defaults.
D3DCAPS9 CapsOf(const GlFacts& gl, UINT ordinal) {
    D3DCAPS9 caps = DeviceCapsDefaults(D3DDEVTYPE_HAL, ordinal);
    // Presents wait for one refresh unless the driver lets the swap interval go to 0.
    caps.PresentationIntervals =
        D3DPRESENT_INTERVAL_ONE | (gl.swapControl ? D3DPRESENT_INTERVAL_IMMEDIATE : 0);
    caps.MaxTextureWidth = static_cast<DWORD>(gl.maxTextureSize);
    caps.MaxTextureHeight = static_cast<DWORD>(gl.maxTextureSize);
    caps.MaxTextureAspectRatio = static_cast<DWORD>(gl.maxTextureSize);
    caps.MaxAnisotropy = gl.maxAnisotropy > 1.0f ? static_cast<DWORD>(gl.maxAnisotropy) : 1;
    if (gl.maxAnisotropy <= 1.0f) {
        caps.TextureFilterCaps &= ~kAnisotropicFilterCaps;
        caps.RasterCaps &= ~kAnisotropyRasterCaps;
    }
    return caps;
}

MachineDevice HalDevice(const GlFacts& gl, UINT ordinal, const MachineAdapter& adapter) {
    MachineDevice device;
    device.type = D3DDEVTYPE_HAL;
    device.caps = CapsOf(gl, ordinal);
    // A window shows any back buffer the device can make (it is presented as
    // a texture); fullscreen needs the display's own format.
    std::vector<D3DFORMAT> displayFormats;
    for (const D3DDISPLAYMODE& mode : adapter.modes)
        if (std::find(displayFormats.begin(), displayFormats.end(), mode.Format) ==
            displayFormats.end())
            displayFormats.push_back(mode.Format);
    for (D3DFORMAT back : gl.backBufferFormats) {
        if (back != D3DFMT_A2R10G10B10)
            device.deviceTypes.push_back({adapter.desktopMode.Format, back, true, false});
        const D3DFORMAT display = DisplayFormatOf(back);
        if (std::find(displayFormats.begin(), displayFormats.end(), display) !=
            displayFormats.end()) {
            bool merged = false;
            for (DeviceTypeSupport& support : device.deviceTypes)
                if (support.adapterFormat == display && support.backBufferFormat == back) {
                    support.fullscreen = true;
                    merged = true;
                }
            if (!merged)
                device.deviceTypes.push_back({display, back, false, true});
        }
    }
    device.depthStencilFormats = gl.depthStencilFormats;
    device.textureFormats = gl.textureFormats;
    device.renderTargetFormats = gl.renderTargetFormats;
    for (const GlFacts::Samples& samples : gl.multisample) {
        device.multisample.push_back({samples.format, true, true, D3DMULTISAMPLE_NONE, 1});
        for (int count : samples.counts)
            device.multisample.push_back(
                {samples.format, true, true, static_cast<D3DMULTISAMPLE_TYPE>(count), 1});
        // Non-maskable multisampling: quality q is 2 << q samples, for as long
        // as those counts are there.
        DWORD levels = 0;
        while (std::find(samples.counts.begin(), samples.counts.end(), 2 << levels) !=
               samples.counts.end())
            ++levels;
        if (levels > 0)
            device.multisample.push_back(
                {samples.format, true, true, D3DMULTISAMPLE_NONMASKABLE, levels});
    }
    return device;
}

} // namespace

namespace {

// SDL names a display by its output ("screen", "HDMI-1") or, on the
// offscreen driver, by a bare number; a bare number becomes "display N".
std::string DisplayLabel(const char* name, int display) {
    const std::string text = name ? name : "";
    const bool bareNumber =
        text.find_first_not_of("0123456789") == std::string::npos; // also the empty name
    return bareNumber ? "display " + std::to_string(display + 1) : text;
}

} // namespace

bool DescribeRealMachine(MachineDescription* out) {
    if (!out)
        return false;
    if (!rd::host::EnsureVideo())
        return false;
    GlFacts gl;
    const bool probed = ProbeOpenGl(&gl);
    MachineDescription machine;
    machine.renderer = RendererKind::OpenGL;
    const int displays = probed ? rd::host::DisplayCount() : 0;
    for (int display = 0; display < displays; ++display) {
        MachineAdapter adapter{};
        adapter.hostDisplay = display;
        const char* name = rd::host::DisplayName(display);
        D3DADAPTER_IDENTIFIER9& id = adapter.identifier;
        std::snprintf(id.Driver, sizeof id.Driver, "OpenGL %s", gl.version.c_str());
        // The description names the renderer and the display, so two
        // monitors on one GPU stay apart in the settings dialog.
        const std::string displayName = DisplayLabel(name, display);
        std::snprintf(id.Description, sizeof id.Description, "%s on %s", gl.renderer.c_str(),
                      displayName.c_str());
        std::snprintf(id.DeviceName, sizeof id.DeviceName, "%s", displayName.c_str());
        rd::host::DisplayModeInfo desktop{};
        if (!rd::host::DesktopMode(display, &desktop))
            continue;
        adapter.desktopMode = ModeOfHost(desktop);
        if (adapter.desktopMode.Format == D3DFMT_UNKNOWN)
            adapter.desktopMode.Format = D3DFMT_X8R8G8B8;
        const int count = rd::host::DisplayModeCount(display);
        for (int i = 0; i < count; ++i) {
            rd::host::DisplayModeInfo mode{};
            if (rd::host::DisplayMode(display, i, &mode) &&
                FormatOfSdl(mode.format) != D3DFMT_UNKNOWN)
                adapter.modes.push_back(ModeOfHost(mode));
        }
        if (adapter.modes.empty())
            adapter.modes.push_back(adapter.desktopMode);
        adapter.devices.push_back(
            HalDevice(gl, static_cast<UINT>(machine.adapters.size()), adapter));
        machine.adapters.push_back(std::move(adapter));
    }
    if (!probed || machine.adapters.empty())
        return false;
    *out = std::move(machine);
    return true;
}

} // namespace rd::d3d9
