/*
 * Supplies format names from a constant table and puts material and light records into a known
 * starting state. FormatName returns pointers into string literals, so callers neither free nor
 * modify the text. Both initialisers overwrite the whole record, so a caller's own changes must
 * come after the call.
 */
#include "util/d3d_helpers.h"

#include <cstring>

#include "platform/d3dx/d3dx9.h"

namespace {

// One row of the lookup table, pairing a format value with its full, prefixed name.
struct FormatText {
    D3DFORMAT format;
    const char* text;
};

// Every text starts with the prefix, so FormatName without it is the text
// past its first seven characters.
constexpr FormatText FormatTexts[] = {
    {D3DFMT_UNKNOWN, "D3DFMT_UNKNOWN"},
    {D3DFMT_R8G8B8, "D3DFMT_R8G8B8"},
    {D3DFMT_A8R8G8B8, "D3DFMT_A8R8G8B8"},
    {D3DFMT_X8R8G8B8, "D3DFMT_X8R8G8B8"},
    {D3DFMT_R5G6B5, "D3DFMT_R5G6B5"},
    {D3DFMT_X1R5G5B5, "D3DFMT_X1R5G5B5"},
    {D3DFMT_A1R5G5B5, "D3DFMT_A1R5G5B5"},
    {D3DFMT_A4R4G4B4, "D3DFMT_A4R4G4B4"},
    {D3DFMT_R3G3B2, "D3DFMT_R3G3B2"},
    {D3DFMT_A8, "D3DFMT_A8"},
    {D3DFMT_A8R3G3B2, "D3DFMT_A8R3G3B2"},
    {D3DFMT_X4R4G4B4, "D3DFMT_X4R4G4B4"},
    {D3DFMT_A2B10G10R10, "D3DFMT_A2B10G10R10"},
    {D3DFMT_A8B8G8R8, "D3DFMT_A8B8G8R8"},
    {D3DFMT_X8B8G8R8, "D3DFMT_X8B8G8R8"},
    {D3DFMT_G16R16, "D3DFMT_G16R16"},
    {D3DFMT_A2R10G10B10, "D3DFMT_A2R10G10B10"},
    {D3DFMT_A16B16G16R16, "D3DFMT_A16B16G16R16"},
    {D3DFMT_A8P8, "D3DFMT_A8P8"},
    {D3DFMT_P8, "D3DFMT_P8"},
    {D3DFMT_L8, "D3DFMT_L8"},
    {D3DFMT_A8L8, "D3DFMT_A8L8"},
    {D3DFMT_A4L4, "D3DFMT_A4L4"},
    {D3DFMT_V8U8, "D3DFMT_V8U8"},
    {D3DFMT_L6V5U5, "D3DFMT_L6V5U5"},
    {D3DFMT_X8L8V8U8, "D3DFMT_X8L8V8U8"},
    {D3DFMT_Q8W8V8U8, "D3DFMT_Q8W8V8U8"},
    {D3DFMT_V16U16, "D3DFMT_V16U16"},
    {D3DFMT_A2W10V10U10, "D3DFMT_A2W10V10U10"},
    {D3DFMT_UYVY, "D3DFMT_UYVY"},
    {D3DFMT_YUY2, "D3DFMT_YUY2"},
    {D3DFMT_DXT1, "D3DFMT_DXT1"},
    {D3DFMT_DXT2, "D3DFMT_DXT2"},
    {D3DFMT_DXT3, "D3DFMT_DXT3"},
    {D3DFMT_DXT4, "D3DFMT_DXT4"},
    {D3DFMT_DXT5, "D3DFMT_DXT5"},
    {D3DFMT_MULTI2_ARGB8, "D3DFMT_MULTI2_ARGB8"},
    {D3DFMT_D16_LOCKABLE, "D3DFMT_D16_LOCKABLE"},
    {D3DFMT_D32, "D3DFMT_D32"},
    {D3DFMT_D15S1, "D3DFMT_D15S1"},
    {D3DFMT_D24S8, "D3DFMT_D24S8"},
    {D3DFMT_D24X8, "D3DFMT_D24X8"},
    {D3DFMT_D24X4S4, "D3DFMT_D24X4S4"},
    {D3DFMT_D16, "D3DFMT_D16"},
    {D3DFMT_L16, "D3DFMT_L16"},
    {D3DFMT_VERTEXDATA, "D3DFMT_VERTEXDATA"},
    {D3DFMT_INDEX16, "D3DFMT_INDEX16"},
    {D3DFMT_INDEX32, "D3DFMT_INDEX32"},
    {D3DFMT_Q16W16V16U16, "D3DFMT_Q16W16V16U16"},
    {D3DFMT_R16F, "D3DFMT_R16F"},
    {D3DFMT_G16R16F, "D3DFMT_G16R16F"},
    {D3DFMT_A16B16G16R16F, "D3DFMT_A16B16G16R16F"},
    {D3DFMT_R32F, "D3DFMT_R32F"},
    {D3DFMT_G32R32F, "D3DFMT_G32R32F"},
    {D3DFMT_A32B32G32R32F, "D3DFMT_A32B32G32R32F"},
    {D3DFMT_CxV8U8, "D3DFMT_CxV8U8"},
};

// Its length, seven characters, is what FormatName skips, so it must stay the exact start of the
// table's texts.
constexpr const char* Prefix = "D3DFMT_";

} // namespace

// Searches the table from the top and stops at the first match; the fallback text stands when no
// row matches.
const char* FormatName(D3DFORMAT format, bool withPrefix) {
    const char* text = "Unknown format";
    for (const FormatText& entry : FormatTexts) {
        if (entry.format == format) {
            text = entry.text;
            break;
        }
    }
    if (withPrefix) {
        return text;
    }
    // The search only tells whether the prefix is present. "D3DFMT_X8R8G8B8" becomes "X8R8G8B8",
    // while "Unknown format" has no prefix and is returned whole instead of losing its first seven
    // characters.
    const char* prefix = std::strstr(text, Prefix);
    return prefix != nullptr ? text + std::strlen(Prefix) : text;
}

void InitMaterial(D3DMATERIAL9& material, float r, float g, float b, float a) {
    // Clearing first leaves Specular, Emissive and Power at zero, whatever the record held before.
    material = D3DMATERIAL9{};
    material.Diffuse = D3DCOLORVALUE{r, g, b, a};
    material.Ambient = D3DCOLORVALUE{r, g, b, a};
}

void InitLight(D3DLIGHT9& light, D3DLIGHTTYPE type, float x, float y, float z) {
    // The fields not set below, among them the attenuation factors and the cone angles, stay zero.
    light = D3DLIGHT9{};
    light.Type = type;
    light.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
    D3DXVECTOR3 vector(x, y, z);
    D3DXVECTOR3 direction;
    // The result goes into a second vector because Position needs the original length: (0, 3, 4)
    // gives Direction (0, 0.6, 0.8) and Position (0, 3, 4).
    D3DXVec3Normalize(&direction, &vector);
    light.Direction = direction;
    light.Position = vector;
    light.Range = 1000.0f;
}
