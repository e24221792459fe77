/*
 * Answers layout questions about Direct3D 9 surface formats and flexible vertex formats. Surface
 * questions start from a constant table: FindFormatLayout looks a format up, and the row it
 * returns feeds the pitch and row calculations and the depth/stencil test. Vertex questions are
 * worked out from the bits of the FVF code instead, FvfStride using FvfTexCoordSize for each
 * texture coordinate set. Nothing here changes any state.
 */
#include "platform/d3d9/formats.h"

namespace rd::d3d9 {
namespace {

// Each row holds the format, bytes per block, compressed flag, depth flag, depth bits and stencil
// bits. A block is one pixel, or 4 by 4 pixels when compressed.
constexpr FormatLayout kLayouts[] = {
    {D3DFMT_A8R8G8B8, 4, false, false, 0, 0},
    {D3DFMT_X8R8G8B8, 4, false, false, 0, 0},
    {D3DFMT_A8B8G8R8, 4, false, false, 0, 0},
    {D3DFMT_X8B8G8R8, 4, false, false, 0, 0},
    {D3DFMT_R5G6B5, 2, false, false, 0, 0},
    {D3DFMT_X1R5G5B5, 2, false, false, 0, 0},
    {D3DFMT_A1R5G5B5, 2, false, false, 0, 0},
    {D3DFMT_A4R4G4B4, 2, false, false, 0, 0},
    {D3DFMT_X4R4G4B4, 2, false, false, 0, 0},
    {D3DFMT_A2R10G10B10, 4, false, false, 0, 0},
    {D3DFMT_A2B10G10R10, 4, false, false, 0, 0},
    {D3DFMT_A8, 1, false, false, 0, 0},
    {D3DFMT_L8, 1, false, false, 0, 0},
    {D3DFMT_A8L8, 2, false, false, 0, 0},
    {D3DFMT_L16, 2, false, false, 0, 0},
    {D3DFMT_G16R16, 4, false, false, 0, 0},
    {D3DFMT_A16B16G16R16, 8, false, false, 0, 0},
    {D3DFMT_R16F, 2, false, false, 0, 0},
    {D3DFMT_G16R16F, 4, false, false, 0, 0},
    {D3DFMT_A16B16G16R16F, 8, false, false, 0, 0},
    {D3DFMT_R32F, 4, false, false, 0, 0},
    {D3DFMT_G32R32F, 8, false, false, 0, 0},
    {D3DFMT_A32B32G32R32F, 16, false, false, 0, 0},
    {D3DFMT_DXT1, 8, true, false, 0, 0},
    {D3DFMT_DXT2, 16, true, false, 0, 0},
    {D3DFMT_DXT3, 16, true, false, 0, 0},
    {D3DFMT_DXT4, 16, true, false, 0, 0},
    {D3DFMT_DXT5, 16, true, false, 0, 0},
    {D3DFMT_D16, 2, false, true, 16, 0},
    {D3DFMT_D16_LOCKABLE, 2, false, true, 16, 0},
    {D3DFMT_D24X8, 4, false, true, 24, 0},
    {D3DFMT_D24S8, 4, false, true, 24, 8},
    {D3DFMT_D24X4S4, 4, false, true, 24, 4},
    {D3DFMT_D15S1, 2, false, true, 15, 1},
    {D3DFMT_D32, 4, false, true, 32, 0},
};

} // namespace

// Returns null for a format without a row, so callers must test it. The pointer refers to the
// constant table and stays valid for the whole run.
const FormatLayout* FindFormatLayout(D3DFORMAT format) {
    for (const FormatLayout& layout : kLayouts)
        if (layout.format == format)
            return &layout;
    return nullptr;
}

bool DepthStencilHeldBy(D3DFORMAT format, int depthBits, int stencilBits) {
    const FormatLayout* layout = FindFormatLayout(format);
    if (!layout || !layout->depth)
        return false;
    // Depth may exceed what the format needs, but stencil must match exactly when the format has
    // any. D24S8 is held by 32 depth and 8 stencil bits, not by 24 and 0; D24X8 accepts any
    // stencil size.
    return depthBits >= static_cast<int>(layout->depthBits) &&
           (layout->stencilBits == 0 || stencilBits == static_cast<int>(layout->stencilBits));
}

UINT FormatPitch(const FormatLayout& layout, UINT width) {
    // Rounds up to whole blocks: a DXT1 width of 5 gives (5 + 3) / 4 = 2 blocks, 16 bytes.
    if (layout.compressed)
        return ((width + 3) / 4) * layout.bytesPerBlock;
    return width * layout.bytesPerBlock;
}

// Counts rows of blocks for compressed formats, so a height of 1 still takes one row.
UINT FormatRows(const FormatLayout& layout, UINT height) {
    return layout.compressed ? (height + 3) / 4 : height;
}

// The size is in floats, not bytes. set must be 0 to 7, since set 8 would shift by the full 32
// bits.
UINT FvfTexCoordSize(DWORD fvf, UINT set) {
    // Two bits per set from bit 16: 0 two floats, 1 three, 2 four, 3 one.
    static constexpr UINT kSizes[4] = {2, 3, 4, 1};
    return kSizes[(fvf >> (16 + set * 2)) & 3];
}

// Swaps the two listed alpha formats for their alpha-less twins of the same size; others pass
// through unchanged.
D3DFORMAT DisplayFormatOf(D3DFORMAT backBufferFormat) {
    switch (backBufferFormat) {
    case D3DFMT_A8R8G8B8:
        return D3DFMT_X8R8G8B8;
    case D3DFMT_A1R5G5B5:
        return D3DFMT_X1R5G5B5;
    default:
        return backBufferFormat;
    }
}

// Adds up the bytes of each part present. XYZ, a normal and one two-float texture set give 12 + 12
// + 8 = 32. A code without a recognised position gives 0, whatever else it contains.
UINT FvfStride(DWORD fvf) {
    UINT stride = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
        stride = 12;
        break;
    case D3DFVF_XYZRHW:
        stride = 16;
        break;
    // The XYZBn cases hold three position floats plus n more four-byte values, so XYZB1 is 12 + 4.
    case 0x006:
        stride = 16;
        break; // XYZB1
    case 0x008:
        stride = 20;
        break; // XYZB2
    case 0x00a:
        stride = 24;
        break; // XYZB3
    case 0x00c:
        stride = 28;
        break; // XYZB4
    case 0x00e:
        stride = 32;
        break; // XYZB5
    case 0x4002:
        stride = 16;
        break; // XYZW
    default:
        return 0;
    }
    if (fvf & D3DFVF_NORMAL)
        stride += 12;
    if (fvf & D3DFVF_PSIZE)
        stride += 4;
    if (fvf & D3DFVF_DIFFUSE)
        stride += 4;
    if (fvf & D3DFVF_SPECULAR)
        stride += 4;
    const UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The count field can hold up to 15, but only eight sets have size bits, so the loop stops at
    // 8.
    for (UINT i = 0; i < sets && i < 8; ++i)
        stride += 4 * FvfTexCoordSize(fvf, i);
    return stride;
}

} // namespace rd::d3d9
