/*
 * Translates the state assignments of an effect's passes and samplers into Direct3D 9 numbers. A
 * caller first looks up a state's name to get its number, then hands that number back with the
 * terms of the value. The number leads to the state's table entry again, whose ValueSet decides
 * which names are known and whether a number is stored as an integer or as float bits. The tables
 * are constant and nothing else is kept between calls; an unknown name or a value that does not
 * fit gives nullopt.
 */
#include "platform/d3dx/effect/effect_states.h"

#include <bit>
#include <cctype>
#include <string>

namespace rd::fx {
namespace {

// How a state's value is written.
enum class ValueSet {
    // Also the fallback for names that a state's own set does not know.
    Bool,
    // Has no names of its own in kValueNames; beyond numbers, such a state takes only TRUE and
    // FALSE.
    Number,
    Float, // a float stored bit for bit, as DepthBias or MipMapLodBias
    // Separate from Bool because ZEnable has a third value, USEW.
    ZBuffer,
    Fill,
    Shade,
    Cull,
    Compare,
    Blend,
    BlendOp,
    StencilOp,
    // Its values are single bits, meant to be joined with '|'.
    ColorWrite,
    Filter,
    Address,
};

// Ties a state's name in the effect to its Direct3D number and its kind of value. Render and
// sampler numbers overlap (D3DRS_ZENABLE and D3DSAMP_MIPFILTER are both 7), hence the two tables
// and the StateKind argument.
struct StateName {
    const char* name;
    DWORD state;
    ValueSet values;
};

// A state missing here is unknown both by name and by number. Order has no effect, but the
// ValueSet does: a float state marked Number would have 0.5 cut to 0 instead of stored as its
// bits.
constexpr StateName kRenderStates[] = {
    {"ZEnable", D3DRS_ZENABLE, ValueSet::ZBuffer},
    {"FillMode", D3DRS_FILLMODE, ValueSet::Fill},
    {"ShadeMode", D3DRS_SHADEMODE, ValueSet::Shade},
    {"ZWriteEnable", D3DRS_ZWRITEENABLE, ValueSet::Bool},
    {"AlphaTestEnable", D3DRS_ALPHATESTENABLE, ValueSet::Bool},
    {"LastPixel", D3DRS_LASTPIXEL, ValueSet::Bool},
    {"SrcBlend", D3DRS_SRCBLEND, ValueSet::Blend},
    {"DestBlend", D3DRS_DESTBLEND, ValueSet::Blend},
    {"CullMode", D3DRS_CULLMODE, ValueSet::Cull},
    {"ZFunc", D3DRS_ZFUNC, ValueSet::Compare},
    {"AlphaRef", D3DRS_ALPHAREF, ValueSet::Number},
    {"AlphaFunc", D3DRS_ALPHAFUNC, ValueSet::Compare},
    {"DitherEnable", D3DRS_DITHERENABLE, ValueSet::Bool},
    {"AlphaBlendEnable", D3DRS_ALPHABLENDENABLE, ValueSet::Bool},
    {"FogEnable", D3DRS_FOGENABLE, ValueSet::Bool},
    {"SpecularEnable", D3DRS_SPECULARENABLE, ValueSet::Bool},
    {"FogColor", D3DRS_FOGCOLOR, ValueSet::Number},
    {"FogStart", D3DRS_FOGSTART, ValueSet::Float},
    {"FogEnd", D3DRS_FOGEND, ValueSet::Float},
    {"FogDensity", D3DRS_FOGDENSITY, ValueSet::Float},
    {"StencilEnable", D3DRS_STENCILENABLE, ValueSet::Bool},
    {"StencilFail", D3DRS_STENCILFAIL, ValueSet::StencilOp},
    {"StencilZFail", D3DRS_STENCILZFAIL, ValueSet::StencilOp},
    {"StencilPass", D3DRS_STENCILPASS, ValueSet::StencilOp},
    {"StencilFunc", D3DRS_STENCILFUNC, ValueSet::Compare},
    {"StencilRef", D3DRS_STENCILREF, ValueSet::Number},
    {"StencilMask", D3DRS_STENCILMASK, ValueSet::Number},
    {"StencilWriteMask", D3DRS_STENCILWRITEMASK, ValueSet::Number},
    {"TextureFactor", D3DRS_TEXTUREFACTOR, ValueSet::Number},
    {"Clipping", D3DRS_CLIPPING, ValueSet::Bool},
    {"Lighting", D3DRS_LIGHTING, ValueSet::Bool},
    {"Ambient", D3DRS_AMBIENT, ValueSet::Number},
    {"NormalizeNormals", D3DRS_NORMALIZENORMALS, ValueSet::Bool},
    {"PointSize", D3DRS_POINTSIZE, ValueSet::Float},
    {"MultiSampleAntialias", D3DRS_MULTISAMPLEANTIALIAS, ValueSet::Bool},
    {"MultiSampleMask", D3DRS_MULTISAMPLEMASK, ValueSet::Number},
    {"ColorWriteEnable", D3DRS_COLORWRITEENABLE, ValueSet::ColorWrite},
    {"BlendOp", D3DRS_BLENDOP, ValueSet::BlendOp},
    {"ScissorTestEnable", D3DRS_SCISSORTESTENABLE, ValueSet::Bool},
    {"SlopeScaleDepthBias", D3DRS_SLOPESCALEDEPTHBIAS, ValueSet::Float},
    {"SRGBWriteEnable", D3DRS_SRGBWRITEENABLE, ValueSet::Bool},
    {"DepthBias", D3DRS_DEPTHBIAS, ValueSet::Float},
    {"SeparateAlphaBlendEnable", D3DRS_SEPARATEALPHABLENDENABLE, ValueSet::Bool},
    {"SrcBlendAlpha", D3DRS_SRCBLENDALPHA, ValueSet::Blend},
    {"DestBlendAlpha", D3DRS_DESTBLENDALPHA, ValueSet::Blend},
    {"BlendOpAlpha", D3DRS_BLENDOPALPHA, ValueSet::BlendOp},
};

// Searched only for StateKind::Sampler and FindSamplerState, under the same rules as the render
// states.
constexpr StateName kSamplerStates[] = {
    {"AddressU", D3DSAMP_ADDRESSU, ValueSet::Address},
    {"AddressV", D3DSAMP_ADDRESSV, ValueSet::Address},
    {"AddressW", D3DSAMP_ADDRESSW, ValueSet::Address},
    {"BorderColor", D3DSAMP_BORDERCOLOR, ValueSet::Number},
    {"MagFilter", D3DSAMP_MAGFILTER, ValueSet::Filter},
    {"MinFilter", D3DSAMP_MINFILTER, ValueSet::Filter},
    {"MipFilter", D3DSAMP_MIPFILTER, ValueSet::Filter},
    {"MipMapLodBias", D3DSAMP_MIPMAPLODBIAS, ValueSet::Float},
    {"MaxMipLevel", D3DSAMP_MAXMIPLEVEL, ValueSet::Number},
    {"MaxAnisotropy", D3DSAMP_MAXANISOTROPY, ValueSet::Number},
    {"SRGBTexture", D3DSAMP_SRGBTEXTURE, ValueSet::Bool},
};

// The set is part of the key because one word can mean different numbers: ZERO is 1 as a blend
// factor and 2 as a stencil operation, NONE is 1 for culling and 0 for a filter.
struct ValueName {
    ValueSet set;
    const char* name;
    DWORD value;
};

// Values are written without their prefix ("CCW") or with it ("D3DCULL_CCW").
constexpr ValueName kValueNames[] = {
    {ValueSet::Bool, "TRUE", 1},
    {ValueSet::Bool, "FALSE", 0},
    {ValueSet::ZBuffer, "TRUE", D3DZB_TRUE},
    {ValueSet::ZBuffer, "FALSE", D3DZB_FALSE},
    {ValueSet::ZBuffer, "USEW", D3DZB_USEW},
    {ValueSet::Fill, "POINT", D3DFILL_POINT},
    {ValueSet::Fill, "WIREFRAME", D3DFILL_WIREFRAME},
    {ValueSet::Fill, "SOLID", D3DFILL_SOLID},
    {ValueSet::Shade, "FLAT", D3DSHADE_FLAT},
    {ValueSet::Shade, "GOURAUD", D3DSHADE_GOURAUD},
    {ValueSet::Cull, "NONE", D3DCULL_NONE},
    {ValueSet::Cull, "CW", D3DCULL_CW},
    {ValueSet::Cull, "CCW", D3DCULL_CCW},
    {ValueSet::Compare, "NEVER", D3DCMP_NEVER},
    {ValueSet::Compare, "LESS", D3DCMP_LESS},
    {ValueSet::Compare, "EQUAL", D3DCMP_EQUAL},
    {ValueSet::Compare, "LESSEQUAL", D3DCMP_LESSEQUAL},
    {ValueSet::Compare, "GREATER", D3DCMP_GREATER},
    {ValueSet::Compare, "NOTEQUAL", D3DCMP_NOTEQUAL},
    {ValueSet::Compare, "GREATEREQUAL", D3DCMP_GREATEREQUAL},
    {ValueSet::Compare, "ALWAYS", D3DCMP_ALWAYS},
    {ValueSet::Blend, "ZERO", D3DBLEND_ZERO},
    {ValueSet::Blend, "ONE", D3DBLEND_ONE},
    {ValueSet::Blend, "SRCCOLOR", D3DBLEND_SRCCOLOR},
    {ValueSet::Blend, "INVSRCCOLOR", D3DBLEND_INVSRCCOLOR},
    {ValueSet::Blend, "SRCALPHA", D3DBLEND_SRCALPHA},
    {ValueSet::Blend, "INVSRCALPHA", D3DBLEND_INVSRCALPHA},
    {ValueSet::Blend, "DESTALPHA", D3DBLEND_DESTALPHA},
    {ValueSet::Blend, "INVDESTALPHA", D3DBLEND_INVDESTALPHA},
    {ValueSet::Blend, "DESTCOLOR", D3DBLEND_DESTCOLOR},
    {ValueSet::Blend, "INVDESTCOLOR", D3DBLEND_INVDESTCOLOR},
    {ValueSet::Blend, "SRCALPHASAT", D3DBLEND_SRCALPHASAT},
    {ValueSet::Blend, "BLENDFACTOR", D3DBLEND_BLENDFACTOR},
    {ValueSet::Blend, "INVBLENDFACTOR", D3DBLEND_INVBLENDFACTOR},
    {ValueSet::BlendOp, "ADD", D3DBLENDOP_ADD},
    {ValueSet::BlendOp, "SUBTRACT", D3DBLENDOP_SUBTRACT},
    {ValueSet::BlendOp, "REVSUBTRACT", D3DBLENDOP_REVSUBTRACT},
    {ValueSet::BlendOp, "MIN", D3DBLENDOP_MIN},
    {ValueSet::BlendOp, "MAX", D3DBLENDOP_MAX},
    {ValueSet::StencilOp, "KEEP", 1},
    {ValueSet::StencilOp, "ZERO", 2},
    {ValueSet::StencilOp, "REPLACE", 3},
    {ValueSet::StencilOp, "INCRSAT", 4},
    {ValueSet::StencilOp, "DECRSAT", 5},
    {ValueSet::StencilOp, "INVERT", 6},
    {ValueSet::StencilOp, "INCR", 7},
    {ValueSet::StencilOp, "DECR", 8},
    {ValueSet::ColorWrite, "RED", 1},
    {ValueSet::ColorWrite, "GREEN", 2},
    {ValueSet::ColorWrite, "BLUE", 4},
    {ValueSet::ColorWrite, "ALPHA", 8},
    {ValueSet::Filter, "NONE", D3DTEXF_NONE},
    {ValueSet::Filter, "POINT", D3DTEXF_POINT},
    {ValueSet::Filter, "LINEAR", D3DTEXF_LINEAR},
    {ValueSet::Filter, "ANISOTROPIC", D3DTEXF_ANISOTROPIC},
    {ValueSet::Address, "WRAP", D3DTADDRESS_WRAP},
    {ValueSet::Address, "MIRROR", D3DTADDRESS_MIRROR},
    {ValueSet::Address, "CLAMP", D3DTADDRESS_CLAMP},
    {ValueSet::Address, "BORDER", D3DTADDRESS_BORDER},
    {ValueSet::Address, "MIRRORONCE", D3DTADDRESS_MIRRORONCE},
};

// Compares lengths first, since a view has no terminator to stop at. The casts keep bytes above
// 0x7F within what toupper accepts.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// N is deduced from the array, so one search serves tables of different lengths. The pointer goes
// into a constant table and stays valid for the whole run.
template <size_t N> const StateName* FindState(const StateName (&table)[N], std::string_view name) {
    for (const StateName& entry : table) {
        if (EqualNoCase(entry.name, name)) {
            return &entry;
        }
    }
    return nullptr;
}

// The way back from a number to its entry, for callers that kept only what FindRenderState or
// FindSamplerState returned. The lambda is generic because the two tables are arrays of different
// types.
const StateName* FindAny(StateKind kind, DWORD state) {
    auto find = [state](const auto& table) -> const StateName* {
        for (const StateName& entry : table) {
            if (entry.state == state) {
                return &entry;
            }
        }
        return nullptr;
    };
    return kind == StateKind::Render ? find(kRenderStates) : find(kSamplerStates);
}

// "D3DCULL_CCW" names the same value as "CCW".
std::string_view StripPrefix(std::string_view name) {
    // Cuts through the first underscore: "D3DBLENDOP_ADD" becomes "ADD" and "d3dcull_ccw" becomes
    // "ccw". A name without the D3D start or without an underscore is returned whole.
    if (name.size() > 3 && EqualNoCase(name.substr(0, 3), "D3D")) {
        size_t underscore = name.find('_');
        if (underscore != std::string_view::npos) {
            return name.substr(underscore + 1);
        }
    }
    return name;
}

// Looks only within one set, so a word from another set is not found: "CCW" means nothing to a
// blend state.
std::optional<DWORD> NamedValue(ValueSet set, std::string_view name) {
    name = StripPrefix(name);
    for (const ValueName& entry : kValueNames) {
        if (entry.set == set && EqualNoCase(entry.name, name)) {
            return entry.value;
        }
    }
    return std::nullopt;
}

} // namespace

// The result is a D3DRS_ number to pass on with StateKind::Render; case does not matter, so
// "zenable" finds ZEnable.
std::optional<DWORD> FindRenderState(std::string_view name) {
    const StateName* entry = FindState(kRenderStates, name);
    return entry ? std::optional<DWORD>(entry->state) : std::nullopt;
}

// The result is a D3DSAMP_ number and must go with StateKind::Sampler, or ResolveStateValue would
// look it up among the render states.
std::optional<DWORD> FindSamplerState(std::string_view name) {
    const StateName* entry = FindState(kSamplerStates, name);
    return entry ? std::optional<DWORD>(entry->state) : std::nullopt;
}

// Reduces the terms of a value, such as RED | GREEN, to the one DWORD the state takes. One bad
// term refuses the whole value; no partial result is returned.
std::optional<DWORD> ResolveStateValue(StateKind kind, DWORD state,
                                       const std::vector<StateValueTerm>& terms) {
    const StateName* entry = FindAny(kind, state);
    if (!entry || terms.empty()) {
        return std::nullopt;
    }
    // Float bits cannot be joined with '|', so exactly one number is allowed, and no name, not
    // even TRUE.
    if (entry->values == ValueSet::Float) {
        if (terms.size() != 1 || !terms[0].isNumber) {
            return std::nullopt;
        }
        // Direct3D takes these states as a float's bits in a DWORD: 1.0 becomes 0x3F800000, not 1.
        // An integer written in the effect ends the same way, as number is a double.
        return std::bit_cast<DWORD>(static_cast<float>(terms[0].number));
    }
    // Starting from 0 leaves a single term unchanged; several are ORed, so RED | GREEN | BLUE is 1
    // | 2 | 4 = 7.
    DWORD value = 0;
    for (const StateValueTerm& term : terms) {
        if (term.isNumber) {
            // Range is tested before the cast, because converting a double that does not fit the
            // integer type is undefined.
            if (term.number < -2147483648.0) {
                return std::nullopt; // no 32-bit value
            }
            if (term.number < 0.0) {
                // A negative double cannot go straight to an unsigned type, so it passes through
                // int32: -1 becomes 0xFFFFFFFF, all bits set, as masks are often written.
                value |= static_cast<DWORD>(static_cast<std::int32_t>(term.number));
            } else if (term.number <= 4294967295.0) {
                // The full unsigned range is taken, so a colour such as 0xFF000000, too large for
                // a signed int, fits. A fraction is cut off: 2.7 gives 2.
                value |= static_cast<DWORD>(term.number);
            } else {
                return std::nullopt;
            }
            continue;
        }
        // Every state takes TRUE and FALSE as 1 and 0, as the effect compiler does.
        std::optional<DWORD> named = NamedValue(entry->values, term.name);
        // The state's own names come first; Bool is tried only after they fail, so CullMode =
        // FALSE gives 0 although Cull has no such name.
        if (!named) {
            named = NamedValue(ValueSet::Bool, term.name);
        }
        if (!named) {
            return std::nullopt;
        }
        value |= *named;
    }
    return value;
}

} // namespace rd::fx
