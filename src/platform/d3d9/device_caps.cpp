#include "platform/d3d9/device_caps.h"

#include "platform/d3d9/device_state.h"
#include "platform/d3d9/machine_description.h"

namespace rd::d3d9 {
namespace {

// The platform's bit values, named here as the caps use them.
constexpr DWORD kCaps2DynamicTextures = 0x20000000; // a dynamic default-pool texture locks
constexpr DWORD kDevCaps2StreamOffset = 0x00000001; // SetStreamSource's offset is used
// Z test, mipmap LOD bias, perspective-correct colour, slope-scaled and
// constant depth bias, D3DRS_MULTISAMPLEANTIALIAS toggling.
constexpr DWORD kRasterCaps =
    0x00000010 | 0x00002000 | 0x00400000 | 0x02000000 | 0x04000000 | 0x08000000;
constexpr DWORD kCmpCaps = 0x000000ff;   // NEVER .. ALWAYS
constexpr DWORD kBlendCaps = 0x000027ff; // ZERO .. SRCALPHASAT and BLENDFACTOR
// Gouraud colour, specular and alpha.
constexpr DWORD kShadeCaps = 0x00000008 | 0x00000200 | 0x00004000;
// Point and linear minification, mip and magnification filters.
constexpr DWORD kFilterCaps =
    0x00000100 | 0x00000200 | 0x00010000 | 0x00020000 | 0x01000000 | 0x02000000;
// Wrap, mirror, clamp, border, independent U and V (mirror once is not
// done: it would sample as mirror).
constexpr DWORD kAddressCaps = 0x1f;
// Lines are textured, depth tested, blended and alpha tested as triangles are.
constexpr DWORD kLineCaps = 0x0f;
// KEEP .. DECR, one-sided.
constexpr DWORD kStencilCaps = 0xff;
constexpr DWORD kFvfTexCoordCount = 8;
constexpr DWORD kTextureOpCaps = 0x03ffffff; // every D3DTOP up to LERP
// Material sources, directional and positional lights.
constexpr DWORD kVertexProcessingCaps = 0x00000002 | 0x00000008 | 0x00000010;

} // namespace

D3DCAPS9 DeviceCapsDefaults(D3DDEVTYPE type, UINT adapter) {
    D3DCAPS9 caps{};
    caps.DeviceType = type;
    caps.AdapterOrdinal = adapter;
    caps.Caps2 = kCaps2DynamicTextures;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    caps.CursorCaps = D3DCURSORCAPS_COLOR;
    caps.DevCaps = kDeviceDevCaps;
    caps.PrimitiveMiscCaps = kDevicePrimitiveMiscCaps;
    caps.RasterCaps = kRasterCaps | kAnisotropyRasterCaps;
    caps.ZCmpCaps = kCmpCaps;
    caps.SrcBlendCaps = kBlendCaps;
    caps.DestBlendCaps = kBlendCaps;
    caps.AlphaCmpCaps = kCmpCaps;
    caps.ShadeCaps = kShadeCaps;
    caps.TextureCaps = D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
    caps.TextureFilterCaps = kFilterCaps | kAnisotropicFilterCaps;
    caps.TextureAddressCaps = kAddressCaps;
    caps.LineCaps = kLineCaps;
    caps.MaxTextureWidth = 4096;
    caps.MaxTextureHeight = 4096;
    caps.MaxVolumeExtent = 0; // no volume textures
    caps.MaxTextureRepeat = 8192;
    caps.MaxTextureAspectRatio = 4096;
    caps.MaxAnisotropy = 16;
    caps.MaxVertexW = 1.0e10f;
    // OpenGL clips every primitive itself: any guard band holds.
    caps.GuardBandLeft = -32768.0f;
    caps.GuardBandTop = -32768.0f;
    caps.GuardBandRight = 32768.0f;
    caps.GuardBandBottom = 32768.0f;
    caps.StencilCaps = kStencilCaps;
    caps.FVFCaps = kFvfTexCoordCount;
    caps.TextureOpCaps = kTextureOpCaps;
    caps.MaxTextureBlendStages = D3D_MAX_TEXTURE_STAGES;
    caps.MaxSimultaneousTextures = D3D_MAX_TEXTURE_STAGES;
    caps.VertexProcessingCaps = kVertexProcessingCaps;
    caps.MaxActiveLights = 8;
    caps.MaxUserClipPlanes = 0;      // not done
    caps.MaxVertexBlendMatrices = 0; // not done
    caps.MaxPointSize = 1.0f;        // no point size control
    caps.MaxPrimitiveCount = 0x00ffffff;
    caps.MaxVertexIndex = 0x00ffffff;
    caps.MaxStreams = kStreams;
    // Every FVF vertex fits (the largest is 188 bytes).
    caps.MaxStreamStride = 255;
    caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps.MaxVertexShaderConst = kVertexConstants;
    caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
    caps.PixelShader1xMaxValue = 65504.0f;
    caps.DevCaps2 = kDevCaps2StreamOffset;
    caps.MasterAdapterOrdinal = adapter;
    caps.AdapterOrdinalInGroup = 0;
    caps.NumberOfAdaptersInGroup = 1;
    caps.NumSimultaneousRTs = 1;
    caps.VS20Caps = {1, 24, 32, 4};
    caps.PS20Caps = {0x1f, 24, 32, 4, 512};
    caps.MaxVShaderInstructionsExecuted = 65535;
    caps.MaxPShaderInstructionsExecuted = 65535;
    caps.MaxVertexShader30InstructionSlots = 32768;
    caps.MaxPixelShader30InstructionSlots = 32768;
    return caps;
}

} // namespace rd::d3d9
