// Machine descriptions from JSON (the format is in docs/machine-description.md)
// and the description Direct3DCreate9 answers from. Every error names the
// JSON path of the value at fault ("adapters[0].devices[1].caps.DevCaps").
//
// Index
//   [SECTION] Names of formats, device types and flags
//   [SECTION] Caps fields and their defaults
//   [SECTION] The reader
//   [SECTION] Entry points
#include "platform/d3d9/machine_description.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <type_traits>

#include "platform/d3d9/device_caps.h"
#include "platform/d3d9/machine_state.h"
#include "platform/win32/file_contents.h"

namespace rd::d3d9 {

namespace {

using nlohmann::json;

// [SECTION] Names of formats, device types and flags

struct NamedValue {
    const char* name;
    // Sixty-four bits hold both the signed enumerators and 32-bit flags with the top bit set, so a
    // flag such as 0x80000000 stays a positive number here.
    std::int64_t value;
};

// The name is the stringized argument itself, so the text a description may use and the number it
// stands for cannot drift apart.
#define RD_NAMED(x)                                                                                \
    { #x, static_cast < std::int64_t>(x) }

// A format that is not listed can still be described, since ReadFormat also takes a number or
// hexadecimal text. The order of the rows does not matter as the names are distinct.
constexpr NamedValue FormatNames[] = {
    RD_NAMED(D3DFMT_UNKNOWN),
    RD_NAMED(D3DFMT_R8G8B8),
    RD_NAMED(D3DFMT_A8R8G8B8),
    RD_NAMED(D3DFMT_X8R8G8B8),
    RD_NAMED(D3DFMT_R5G6B5),
    RD_NAMED(D3DFMT_X1R5G5B5),
    RD_NAMED(D3DFMT_A1R5G5B5),
    RD_NAMED(D3DFMT_A4R4G4B4),
    RD_NAMED(D3DFMT_R3G3B2),
    RD_NAMED(D3DFMT_A8),
    RD_NAMED(D3DFMT_A8R3G3B2),
    RD_NAMED(D3DFMT_X4R4G4B4),
    RD_NAMED(D3DFMT_A2B10G10R10),
    RD_NAMED(D3DFMT_A8B8G8R8),
    RD_NAMED(D3DFMT_X8B8G8R8),
    RD_NAMED(D3DFMT_G16R16),
    RD_NAMED(D3DFMT_A2R10G10B10),
    RD_NAMED(D3DFMT_A16B16G16R16),
    RD_NAMED(D3DFMT_A8P8),
    RD_NAMED(D3DFMT_P8),
    RD_NAMED(D3DFMT_L8),
    RD_NAMED(D3DFMT_A8L8),
    RD_NAMED(D3DFMT_A4L4),
    RD_NAMED(D3DFMT_V8U8),
    RD_NAMED(D3DFMT_L6V5U5),
    RD_NAMED(D3DFMT_X8L8V8U8),
    RD_NAMED(D3DFMT_Q8W8V8U8),
    RD_NAMED(D3DFMT_V16U16),
    RD_NAMED(D3DFMT_A2W10V10U10),
    RD_NAMED(D3DFMT_UYVY),
    RD_NAMED(D3DFMT_YUY2),
    RD_NAMED(D3DFMT_DXT1),
    RD_NAMED(D3DFMT_DXT2),
    RD_NAMED(D3DFMT_DXT3),
    RD_NAMED(D3DFMT_DXT4),
    RD_NAMED(D3DFMT_DXT5),
    RD_NAMED(D3DFMT_MULTI2_ARGB8),
    RD_NAMED(D3DFMT_D16_LOCKABLE),
    RD_NAMED(D3DFMT_D32),
    RD_NAMED(D3DFMT_D15S1),
    RD_NAMED(D3DFMT_D24S8),
    RD_NAMED(D3DFMT_D24X8),
    RD_NAMED(D3DFMT_D24X4S4),
    RD_NAMED(D3DFMT_D16),
    RD_NAMED(D3DFMT_L16),
    RD_NAMED(D3DFMT_VERTEXDATA),
    RD_NAMED(D3DFMT_INDEX16),
    RD_NAMED(D3DFMT_INDEX32),
    RD_NAMED(D3DFMT_Q16W16V16U16),
    RD_NAMED(D3DFMT_R16F),
    RD_NAMED(D3DFMT_G16R16F),
    RD_NAMED(D3DFMT_A16B16G16R16F),
    RD_NAMED(D3DFMT_R32F),
    RD_NAMED(D3DFMT_G32R32F),
    RD_NAMED(D3DFMT_A32B32G32R32F),
    RD_NAMED(D3DFMT_CxV8U8),
};

constexpr NamedValue DeviceTypeNames[] = {
    RD_NAMED(D3DDEVTYPE_HAL),
    RD_NAMED(D3DDEVTYPE_REF),
    RD_NAMED(D3DDEVTYPE_SW),
    RD_NAMED(D3DDEVTYPE_NULLREF),
};

// Flag names a bit-field caps value may be written with.
constexpr NamedValue FlagNames[] = {
    RD_NAMED(D3DDEVCAPS_EXECUTESYSTEMMEMORY), RD_NAMED(D3DDEVCAPS_TLVERTEXSYSTEMMEMORY),
    RD_NAMED(D3DDEVCAPS_TEXTUREVIDEOMEMORY),  RD_NAMED(D3DDEVCAPS_DRAWPRIMTLVERTEX),
    RD_NAMED(D3DDEVCAPS_CANRENDERAFTERFLIP),  RD_NAMED(D3DDEVCAPS_HWRASTERIZATION),
    RD_NAMED(D3DDEVCAPS_HWTRANSFORMANDLIGHT), RD_NAMED(D3DDEVCAPS_PUREDEVICE),
    RD_NAMED(D3DPMISCCAPS_CULLNONE),          RD_NAMED(D3DPMISCCAPS_CULLCW),
    RD_NAMED(D3DPMISCCAPS_CULLCCW),           RD_NAMED(D3DPMISCCAPS_COLORWRITEENABLE),
    RD_NAMED(D3DPMISCCAPS_NULLREFERENCE),     RD_NAMED(D3DCURSORCAPS_COLOR),
    RD_NAMED(D3DCURSORCAPS_LOWRES),           RD_NAMED(D3DPTEXTURECAPS_POW2),
    RD_NAMED(D3DPTEXTURECAPS_ALPHA),          RD_NAMED(D3DPTEXTURECAPS_MIPMAP),
    RD_NAMED(D3DPRESENT_INTERVAL_ONE),        RD_NAMED(D3DPRESENT_INTERVAL_TWO),
    RD_NAMED(D3DPRESENT_INTERVAL_THREE),      RD_NAMED(D3DPRESENT_INTERVAL_FOUR),
    RD_NAMED(D3DPRESENT_INTERVAL_IMMEDIATE),
};

#undef RD_NAMED

// A name is accepted with or without its family prefix ("X8R8G8B8" or
// "D3DFMT_X8R8G8B8").
bool LookUpName(const std::string& name, const NamedValue* table, std::size_t count,
                const char* prefix, std::int64_t* value) {
    // The prefix differs in reach between tables: formats drop "D3DFMT_", but flags drop just
    // "D3D", so "DEVCAPS_PUREDEVICE" is found and "PUREDEVICE" is not.
    const std::size_t prefixLength = std::strlen(prefix);
    for (std::size_t i = 0; i < count; ++i) {
        const char* full = table[i].name;
        // The comparison is case-sensitive. The strncmp comes first because full + prefixLength
        // points inside the name only when the name really starts with the prefix.
        if (name == full ||
            (std::strncmp(full, prefix, prefixLength) == 0 && name == full + prefixLength)) {
            *value = table[i].value;
            return true;
        }
    }
    // *value is left untouched on a miss, so callers have to test the result before using it.
    return false;
}

// [SECTION] Caps fields and their defaults

enum class FieldKind { Dword, Int, Float, ShaderVersion };

// Ties a JSON key of "caps" to a member of D3DCAPS9, so that ReadCaps can fill dozens of members
// with one loop instead of a branch for each.
struct CapsField {
    const char* name;
    // Where ReadCaps copies the value to, in bytes from the start of D3DCAPS9. The copy is four
    // bytes long for each kind.
    std::size_t offset;
    // Chooses the reader and the bit pattern written. It has to agree with the member's type:
    // ReadCaps copies raw bytes, so a float member marked Dword would receive an integer's bits
    // without any complaint from the compiler.
    FieldKind kind;
};

// The one argument is both the JSON key and the member for offsetof, so a misspelt member does not
// compile.
#define RD_FIELD(name, kind)                                                                       \
    { #name, offsetof(D3DCAPS9, name), FieldKind::kind }
// DeviceType and AdapterOrdinal have no row, so a description that writes them is refused as
// having an unknown caps field. VS20Caps and PS20Caps are structures and are handled in ReadCaps
// before this table is searched.
constexpr CapsField CapsFields[] = {
    RD_FIELD(Caps, Dword),
    RD_FIELD(Caps2, Dword),
    RD_FIELD(Caps3, Dword),
    RD_FIELD(PresentationIntervals, Dword),
    RD_FIELD(CursorCaps, Dword),
    RD_FIELD(DevCaps, Dword),
    RD_FIELD(PrimitiveMiscCaps, Dword),
    RD_FIELD(RasterCaps, Dword),
    RD_FIELD(ZCmpCaps, Dword),
    RD_FIELD(SrcBlendCaps, Dword),
    RD_FIELD(DestBlendCaps, Dword),
    RD_FIELD(AlphaCmpCaps, Dword),
    RD_FIELD(ShadeCaps, Dword),
    RD_FIELD(TextureCaps, Dword),
    RD_FIELD(TextureFilterCaps, Dword),
    RD_FIELD(CubeTextureFilterCaps, Dword),
    RD_FIELD(VolumeTextureFilterCaps, Dword),
    RD_FIELD(TextureAddressCaps, Dword),
    RD_FIELD(VolumeTextureAddressCaps, Dword),
    RD_FIELD(LineCaps, Dword),
    RD_FIELD(MaxTextureWidth, Dword),
    RD_FIELD(MaxTextureHeight, Dword),
    RD_FIELD(MaxVolumeExtent, Dword),
    RD_FIELD(MaxTextureRepeat, Dword),
    RD_FIELD(MaxTextureAspectRatio, Dword),
    RD_FIELD(MaxAnisotropy, Dword),
    RD_FIELD(MaxVertexW, Float),
    RD_FIELD(GuardBandLeft, Float),
    RD_FIELD(GuardBandTop, Float),
    RD_FIELD(GuardBandRight, Float),
    RD_FIELD(GuardBandBottom, Float),
    RD_FIELD(ExtentsAdjust, Float),
    RD_FIELD(StencilCaps, Dword),
    RD_FIELD(FVFCaps, Dword),
    RD_FIELD(TextureOpCaps, Dword),
    RD_FIELD(MaxTextureBlendStages, Dword),
    RD_FIELD(MaxSimultaneousTextures, Dword),
    RD_FIELD(VertexProcessingCaps, Dword),
    RD_FIELD(MaxActiveLights, Dword),
    RD_FIELD(MaxUserClipPlanes, Dword),
    RD_FIELD(MaxVertexBlendMatrices, Dword),
    RD_FIELD(MaxVertexBlendMatrixIndex, Dword),
    RD_FIELD(MaxPointSize, Float),
    RD_FIELD(MaxPrimitiveCount, Dword),
    RD_FIELD(MaxVertexIndex, Dword),
    RD_FIELD(MaxStreams, Dword),
    RD_FIELD(MaxStreamStride, Dword),
    RD_FIELD(VertexShaderVersion, ShaderVersion),
    RD_FIELD(MaxVertexShaderConst, Dword),
    RD_FIELD(PixelShaderVersion, ShaderVersion),
    RD_FIELD(PixelShader1xMaxValue, Float),
    RD_FIELD(DevCaps2, Dword),
    RD_FIELD(MaxNpatchTessellationLevel, Float),
    RD_FIELD(MasterAdapterOrdinal, Dword),
    RD_FIELD(AdapterOrdinalInGroup, Dword),
    RD_FIELD(NumberOfAdaptersInGroup, Dword),
    RD_FIELD(DeclTypes, Dword),
    RD_FIELD(NumSimultaneousRTs, Dword),
    RD_FIELD(StretchRectFilterCaps, Dword),
    RD_FIELD(VertexTextureFilterCaps, Dword),
    RD_FIELD(MaxVShaderInstructionsExecuted, Dword),
    RD_FIELD(MaxPShaderInstructionsExecuted, Dword),
    RD_FIELD(MaxVertexShader30InstructionSlots, Dword),
    RD_FIELD(MaxPixelShader30InstructionSlots, Dword),
};
#undef RD_FIELD

// What a description leaves unsaid: the device's own capabilities, the
// same table the real machine starts from.
D3DCAPS9 DefaultCaps(D3DDEVTYPE type, UINT adapter) {
    return DeviceCapsDefaults(type, adapter);
}

// [SECTION] The reader

struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The thrown text is the finished message, path first, which ParseMachineDescription hands on
// unchanged. Because it never returns, callers can check a pointer for null, call Fail and then
// dereference the pointer without an else.
[[noreturn]] void Fail(const std::string& path, const std::string& what) {
    throw ParseError((path.empty() ? std::string("(top level)") : path) + ": " + what);
}

// A key of letters, digits and underscores is written as it is; any other
// (empty, with spaces, dots or control characters) as a quoted JSON string
// in brackets, so that a path always reads one way: caps["a b"].
std::string Key(const std::string& path, std::string_view key) {
    // Starting from false for an empty key matters, as the loop below would not run and could not
    // mark it.
    bool plain = !key.empty();
    for (char c : key) {
        // The cast is needed because isalnum is undefined for negative values, which the bytes of
        // non-ASCII UTF-8 text are where char is signed.
        plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    }
    if (!plain) {
        // The replace handler keeps dump from throwing on a key that is not valid UTF-8; the bad
        // bytes come out as replacement characters, and the error about the key can still be
        // reported.
        return path + "[" +
               json(std::string(key)).dump(-1, ' ', false, json::error_handler_t::replace) + "]";
    }
    // The first key gets no leading dot: Key("", "adapters") is "adapters", and Key("adapters[0]",
    // "devices") is "adapters[0].devices".
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

// Counts from zero, as the JSON list does: Index("adapters[0].devices", 1) is
// "adapters[0].devices[1]".
std::string Index(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

// Refuses keys the format does not know, so a misspelt key is reported
// instead of silently falling back to a default.
void OnlyKeys(const json& object, const std::string& path,
              std::initializer_list<const char*> known) {
    // This is also the type check its callers depend on: once OnlyKeys has returned, the value is
    // known to be an object and can be looked into by key.
    if (!object.is_object()) {
        Fail(path, "expected an object");
    }
    // The object keeps its keys sorted, so with several unknown keys the first in alphabetical
    // order is reported, not the first in the text.
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool found = false;
        for (const char* key : known) {
            found = found || it.key() == key;
        }
        if (!found) {
            Fail(Key(path, it.key()), "unknown key");
        }
    }
}

// The pointer leads into the object and lives only as long as it does. A key written with the
// value null counts as found, so it does not fall back to a default: the reader it is passed to
// refuses it as the wrong type.
const json* Find(const json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Both bounds are inclusive. high must not be negative, because the unsigned branch converts it to
// an unsigned number for its comparison.
std::int64_t ReadInteger(const json& value, const std::string& path, std::int64_t low,
                         std::int64_t high) {
    std::int64_t number = 0;
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        // Compared before narrowing: 9223372036854775808 would turn negative as a signed number
        // and could then pass the lower-bound test as something it is not.
        if (u > static_cast<std::uint64_t>(high)) {
            Fail(path, "number out of range");
        }
        number = static_cast<std::int64_t>(u);
    } else if (value.is_number_integer()) {
        // The parser delivers non-negative whole numbers as unsigned, so this branch is the one
        // negative numbers take.
        number = value.get<std::int64_t>();
    } else if (value.is_string()) {
        // Hexadecimal text, as bit masks are usually written.
        const std::string text = value.get<std::string>();
        // Counts the characters of the text that were understood, prefix included. Zero means that
        // nothing was, and serves as the common mark for all failures of the text form.
        std::size_t used = 0;
        try {
            // The length test turns away a bare "0x". Decimal text such as "16" does not enter
            // this branch either and is refused below, as decimal values are to be written as JSON
            // numbers.
            if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
                // stoull counts from after the prefix, hence the two added next. For "0x10" it
                // reads 2 characters, making 4, the whole text; for "0x1G" it reads 1, making 3 of
                // 4, and the text is refused.
                number = static_cast<std::int64_t>(std::stoull(text.substr(2), &used, 16));
                used += 2;
            }
        } catch (const std::exception&) {
            // stoull throws both when there is no digit and when the value needs more than 64
            // bits; either way the text is reported as not being a number.
            used = 0;
        }
        if (used == 0 || used != text.size()) {
            Fail(path, "expected a number, got \"" + text + "\"");
        }
    } else if (value.is_number()) {
        // A whole number too big for 64 bits, such as 18446744073709551616, reaches this point as
        // a floating-point value, and the floor test tells it apart from a real fraction such as
        // 2.5.
        Fail(path, value.is_number_float() && std::floor(value.get<double>()) == value.get<double>()
                       ? "number out of range"
                       : "expected a whole number");
    } else {
        Fail(path, "expected a number");
    }
    // Applies to each form the number came in. For the unsigned branch it adds the lower bound;
    // the upper one has been tested already.
    if (number < low || number > high) {
        Fail(path, "number out of range");
    }
    return number;
}

DWORD ReadDword(const json& value, const std::string& path) {
    // The bounds make the cast lossless. They also refuse -1, so a mask with all bits set has to
    // be written as 4294967295 or "0xFFFFFFFF".
    return static_cast<DWORD>(ReadInteger(value, path, 0, 0xFFFFFFFFll));
}

bool ReadBool(const json& value, const std::string& path) {
    // Nothing is converted: 0, 1 and "true" are refused.
    if (!value.is_boolean()) {
        Fail(path, "expected true or false");
    }
    return value.get<bool>();
}

std::string ReadString(const json& value, const std::string& path) {
    if (!value.is_string()) {
        Fail(path, "expected a text");
    }
    return value.get<std::string>();
}

D3DFORMAT ReadFormat(const json& value, const std::string& path) {
    if (value.is_string()) {
        std::int64_t format = 0;
        const std::string name = value.get<std::string>();
        // Names are tried before numbers, since both can arrive as text.
        if (LookUpName(name, FormatNames, std::size(FormatNames), "D3DFMT_", &format)) {
            return static_cast<D3DFORMAT>(format);
        }
        // rfind with position 0 asks whether the text starts with the prefix. Text that does goes
        // on to ReadInteger; any other gets an error that speaks of a format, where ReadInteger
        // would just say that it expected a number.
        if (name.rfind("0x", 0) != 0 && name.rfind("0X", 0) != 0) {
            Fail(path, "unknown format \"" + name + "\"");
        }
    }
    // The range spans both the signed and the unsigned reading of 32 bits, and the step through
    // int32_t brings them together: -1 and 4294967295 give the same format.
    return static_cast<D3DFORMAT>(
        static_cast<std::int32_t>(ReadInteger(value, path, INT32_MIN, 0xFFFFFFFFll)));
}

// One format or a list of them.
std::vector<D3DFORMAT> ReadFormats(const json& value, const std::string& path) {
    // Order and duplicates are kept. An empty list gives an empty result, so the loops of the
    // callers add no entry for it.
    std::vector<D3DFORMAT> formats;
    if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            formats.push_back(ReadFormat(value[i], Index(path, i)));
        }
    } else {
        formats.push_back(ReadFormat(value, path));
    }
    return formats;
}

D3DDEVTYPE ReadDeviceType(const json& value, const std::string& path) {
    if (value.is_string()) {
        std::int64_t type = 0;
        const std::string name = value.get<std::string>();
        // Text is looked up as a name and nothing else, so hexadecimal text is refused here
        // although formats and flags accept it.
        if (!LookUpName(name, DeviceTypeNames, std::size(DeviceTypeNames), "D3DDEVTYPE_", &type)) {
            Fail(path, "unknown device type \"" + name + "\" (HAL, REF, SW)");
        }
        return static_cast<D3DDEVTYPE>(type);
    }
    // The bounds are the first and last enumerators of the table above, HAL as 1 and NULLREF as 4,
    // so the cast cannot produce a value outside the enumeration.
    return static_cast<D3DDEVTYPE>(ReadInteger(value, path, 1, 4));
}

// A bit field: a number, hexadecimal text, or a list of flag names and
// numbers whose bits are joined.
DWORD ReadFlags(const json& value, const std::string& path) {
    // Flag names are understood inside a list only. A single name has to be written as a list of
    // one, because plain text goes to ReadDword, which takes hexadecimal text alone.
    if (!value.is_array()) {
        return ReadDword(value, path);
    }
    // Starts from zero and not from the default, so a list replaces the default bits instead of
    // adding to them, and an empty list clears the field.
    DWORD flags = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const json& item = value[i];
        std::int64_t flag = 0;
        // For example ["PRESENT_INTERVAL_ONE", "PRESENT_INTERVAL_TWO", "0x80000000"] joins 1, 2
        // and the top bit to 0x80000003. Naming a bit twice changes nothing, as the bits are
        // joined by OR.
        if (item.is_string() &&
            LookUpName(item.get<std::string>(), FlagNames, std::size(FlagNames), "D3D", &flag)) {
            flags |= static_cast<DWORD>(flag);
        } else if (item.is_string() && item.get<std::string>().rfind("0x", 0) != 0) {
            Fail(Index(path, i), "unknown flag \"" + item.get<std::string>() + "\"");
        } else {
            // Items are numbers or hexadecimal text from here on; a list within the list fails in
            // ReadDword.
            flags |= ReadDword(item, Index(path, i));
        }
    }
    return flags;
}

// "2.0" (or "vs_2_0", "ps_3_0") or the encoded number.
DWORD ReadShaderVersion(const json& value, const std::string& path, bool vertex) {
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        unsigned major = 0;
        unsigned minor = 0;
        char end = 0;
        // The %c is there to catch leftovers: "2.0" fills two values, "2.0x" fills three and "2"
        // just one, so a result of exactly 2 means that the whole text was a version.
        const bool dotted = std::sscanf(text.c_str(), "%u.%u%c", &major, &minor, &end) == 2;
        // The size of 6 and the fixed positions leave one digit for each number, as in "vs_2_0";
        // the scan starts after the first three characters. sscanf runs last, so it overwrites
        // whatever the dotted attempt left in major and minor.
        const bool named = !dotted && text.size() == 6 && (text[0] == 'v' || text[0] == 'p') &&
                           text[1] == 's' && text[2] == '_' && text[4] == '_' &&
                           std::sscanf(text.c_str() + 3, "%u_%u%c", &major, &minor, &end) == 2;
        // Each number takes one byte of the encoded version, so 256 as a minor would spill into
        // the major. The caller's vertex flag selects the encoding: 2.0 becomes 0xFFFE0200 for a
        // vertex shader and 0xFFFF0200 for a pixel shader.
        if ((dotted || named) && major <= 255 && minor <= 255) {
            return vertex ? D3DVS_VERSION(major, minor) : D3DPS_VERSION(major, minor);
        }
        if (text.rfind("0x", 0) != 0) {
            Fail(path, "expected a shader version such as \"2.0\", got \"" + text + "\"");
        }
    }
    // Takes the encoded form, such as "0xFFFE0200". An unquoted 2.0 arrives here too and is
    // refused, since JSON reads it as a floating-point number; the quotes are part of the dotted
    // form.
    return ReadDword(value, path);
}

D3DCAPS9 ReadCaps(const json* value, const std::string& path, D3DDEVTYPE type, UINT adapter) {
    // Everything below only overwrites, so a member the description does not name keeps its
    // default for this device type and adapter.
    D3DCAPS9 caps = DefaultCaps(type, adapter);
    if (value == nullptr) {
        return caps;
    }
    if (!value->is_object()) {
        Fail(path, "expected an object");
    }
    // A byte view, so that the offsets of CapsFields can be added directly. Access through
    // unsigned char is allowed for any object, and the values are put in with memcpy.
    auto* bytes = reinterpret_cast<unsigned char*>(&caps);
    // Walks the keys of the description rather than the rows of the table; that way a key with no
    // row is noticed.
    for (auto it = value->begin(); it != value->end(); ++it) {
        const std::string fieldPath = Key(path, it.key());
        if (it.key() == "VS20Caps" || it.key() == "PS20Caps") {
            const bool vertex = it.key() == "VS20Caps";
            // One list serves both structures, so it has to admit NumInstructionSlots, which only
            // the pixel shader structure has; the vertex branch refuses that key itself.
            OnlyKeys(*it, fieldPath,
                     {"Caps", "DynamicFlowControlDepth", "NumTemps", "StaticFlowControlDepth",
                      "NumInstructionSlots"});
            // Leaves the member at its default when the key is absent. The parameter is generic
            // because Caps is a DWORD and the others are INT, and the wide range covers both;
            // remove_reference_t is needed as decltype of a reference parameter is a reference
            // type, which cannot be the target of this cast.
            auto set = [&](const char* key, auto& field) {
                if (const json* v = Find(*it, key)) {
                    field = static_cast<std::remove_reference_t<decltype(field)>>(
                        ReadInteger(*v, Key(fieldPath, key), INT32_MIN, 0xFFFFFFFFll));
                }
            };
            if (vertex) {
                set("Caps", caps.VS20Caps.Caps);
                set("DynamicFlowControlDepth", caps.VS20Caps.DynamicFlowControlDepth);
                set("NumTemps", caps.VS20Caps.NumTemps);
                set("StaticFlowControlDepth", caps.VS20Caps.StaticFlowControlDepth);
                // Uses the same words as OnlyKeys, so the key is reported like any other the
                // structure does not have.
                if (Find(*it, "NumInstructionSlots") != nullptr) {
                    Fail(Key(fieldPath, "NumInstructionSlots"), "unknown key");
                }
            } else {
                set("Caps", caps.PS20Caps.Caps);
                set("DynamicFlowControlDepth", caps.PS20Caps.DynamicFlowControlDepth);
                set("NumTemps", caps.PS20Caps.NumTemps);
                set("StaticFlowControlDepth", caps.PS20Caps.StaticFlowControlDepth);
                set("NumInstructionSlots", caps.PS20Caps.NumInstructionSlots);
            }
            // Skips the search below, which would find no row for these two keys and report them
            // as unknown.
            continue;
        }
        const CapsField* field = nullptr;
        for (const CapsField& candidate : CapsFields) {
            if (it.key() == candidate.name) {
                field = &candidate;
            }
        }
        if (field == nullptr) {
            Fail(fieldPath, "unknown caps field");
        }
        unsigned char* target = bytes + field->offset;
        switch (field->kind) {
        // Limits such as MaxTextureWidth are read here as well as masks; a plain number simply
        // passes through ReadFlags to ReadDword.
        case FieldKind::Dword: {
            const DWORD v = ReadFlags(*it, fieldPath);
            std::memcpy(target, &v, sizeof v);
            break;
        }
        case FieldKind::Int: {
            const auto v = static_cast<INT>(ReadInteger(*it, fieldPath, INT32_MIN, INT32_MAX));
            std::memcpy(target, &v, sizeof v);
            break;
        }
        case FieldKind::Float: {
            // Whole numbers are welcome here, so 64 and 64.0 give the same float; text is not.
            if (!it->is_number()) {
                Fail(fieldPath, "expected a number");
            }
            const double wide = it->get<double>();
            // Tested while still a double, because converting one beyond the range of float is
            // undefined: 1e39 is stopped here. Written as a negated "less or equal" so that a NaN,
            // for which every such comparison is false, would be refused too.
            if (!(std::fabs(wide) <= static_cast<double>(FLT_MAX))) {
                Fail(fieldPath, "number out of range");
            }
            const float v = static_cast<float>(wide);
            std::memcpy(target, &v, sizeof v);
            break;
        }
        case FieldKind::ShaderVersion: {
            // The key tells which of the two encodings applies, as both version fields share this
            // kind.
            const DWORD v = ReadShaderVersion(*it, fieldPath, it.key() == "VertexShaderVersion");
            std::memcpy(target, &v, sizeof v);
            break;
        }
        }
    }
    return caps;
}

// A mode is {"width", "height", "refreshRate", "format"} or the short form
// [width, height, refreshRate, format].
D3DDISPLAYMODE ReadMode(const json& value, const std::string& path) {
    // Zeroed so that an object without "refreshRate" yields a rate of 0. The short form has no
    // such choice and needs its four items.
    D3DDISPLAYMODE mode{};
    if (value.is_array()) {
        if (value.size() != 4) {
            Fail(path, "expected [width, height, refreshRate, format]");
        }
        mode.Width = ReadDword(value[0], Index(path, 0));
        mode.Height = ReadDword(value[1], Index(path, 1));
        mode.RefreshRate = ReadDword(value[2], Index(path, 2));
        mode.Format = ReadFormat(value[3], Index(path, 3));
        return mode;
    }
    // Also refuses a value that is neither a list nor an object.
    OnlyKeys(value, path, {"width", "height", "refreshRate", "format"});
    // Has to come before the lookups with value["width"] and the like: on a const json object,
    // operator[] with a key that is absent is undefined behaviour, not an error that could be
    // caught.
    for (const char* key : {"width", "height", "format"}) {
        if (Find(value, key) == nullptr) {
            Fail(Key(path, key), "missing");
        }
    }
    mode.Width = ReadDword(value["width"], Key(path, "width"));
    mode.Height = ReadDword(value["height"], Key(path, "height"));
    if (const json* v = Find(value, "refreshRate")) {
        mode.RefreshRate = ReadDword(*v, Key(path, "refreshRate"));
    }
    mode.Format = ReadFormat(value["format"], Key(path, "format"));
    return mode;
}

// Writes a flag only when its key is present, so the caller's structure supplies the defaults. The
// keys themselves have been vetted by the caller's OnlyKeys.
void ReadUseFlags(const json& value, const std::string& path, bool* windowed, bool* fullscreen) {
    if (const json* v = Find(value, "windowed")) {
        *windowed = ReadBool(*v, Key(path, "windowed"));
    }
    if (const json* v = Find(value, "fullscreen")) {
        *fullscreen = ReadBool(*v, Key(path, "fullscreen"));
    }
}

// Hands readItem the whole vector instead of taking one value back, because one JSON item may
// expand into several entries or none, and because ReadAdapter compares a new device with those
// before it.
template <typename Item, typename ReadItem>
void ReadList(const json& object, const char* key, const std::string& path, std::vector<Item>* out,
              ReadItem readItem) {
    const json* list = Find(object, key);
    // An absent list is no error and leaves *out as it was; a key that is present with something
    // other than a list is refused below.
    if (list == nullptr) {
        return;
    }
    const std::string listPath = Key(path, key);
    if (!list->is_array()) {
        Fail(listPath, "expected a list");
    }
    for (std::size_t i = 0; i < list->size(); ++i) {
        readItem((*list)[i], Index(listPath, i), out);
    }
}

MachineDevice ReadDevice(const json& value, const std::string& path, UINT adapter) {
    OnlyKeys(value, path,
             {"type", "caps", "deviceTypes", "depthStencilFormats", "textureFormats",
              "renderTargetFormats", "depthStencilMismatches", "multisample", "multisampleNone"});
    MachineDevice device;
    const json* type = Find(value, "type");
    if (type == nullptr) {
        Fail(Key(path, "type"), "missing");
    }
    // The type must be read before the caps, whose defaults depend on it.
    device.type = ReadDeviceType(*type, Key(path, "type"));
    // Find gives null when there are no caps, and ReadCaps then returns the defaults alone.
    device.caps = ReadCaps(Find(value, "caps"), Key(path, "caps"), device.type, adapter);

    ReadList(
        value, "deviceTypes", path, &device.deviceTypes,
        [](const json& item, const std::string& itemPath, std::vector<DeviceTypeSupport>* out) {
            OnlyKeys(item, itemPath,
                     {"adapterFormat", "backBufferFormat", "windowed", "fullscreen"});
            const json* adapterFormat = Find(item, "adapterFormat");
            const json* backBufferFormat = Find(item, "backBufferFormat");
            if (adapterFormat == nullptr || backBufferFormat == nullptr) {
                Fail(itemPath, "needs adapterFormat and backBufferFormat");
            }
            DeviceTypeSupport support;
            support.adapterFormat = ReadFormat(*adapterFormat, Key(itemPath, "adapterFormat"));
            ReadUseFlags(item, itemPath, &support.windowed, &support.fullscreen);
            // One item stands for several combinations: adapter format X8R8G8B8 with back buffers
            // ["X8R8G8B8", "A8R8G8B8"] adds two entries, alike except for the back buffer format,
            // so the one structure is reused with that member changed.
            for (D3DFORMAT format :
                 ReadFormats(*backBufferFormat, Key(itemPath, "backBufferFormat"))) {
                support.backBufferFormat = format;
                out->push_back(support);
            }
        });
    auto readFormats = [](const json& item, const std::string& itemPath,
                          std::vector<D3DFORMAT>* out) {
        out->push_back(ReadFormat(item, itemPath));
    };
    ReadList(value, "depthStencilFormats", path, &device.depthStencilFormats, readFormats);
    ReadList(value, "textureFormats", path, &device.textureFormats, readFormats);
    ReadList(value, "renderTargetFormats", path, &device.renderTargetFormats, readFormats);
    ReadList(
        value, "depthStencilMismatches", path, &device.depthStencilMismatches,
        [](const json& item, const std::string& itemPath, std::vector<DepthStencilMismatch>* out) {
            OnlyKeys(item, itemPath, {"backBufferFormat", "depthStencilFormat"});
            const json* backBuffer = Find(item, "backBufferFormat");
            const json* depth = Find(item, "depthStencilFormat");
            if (backBuffer == nullptr || depth == nullptr) {
                Fail(itemPath, "needs backBufferFormat and depthStencilFormat");
            }
            // Each back buffer format is paired with each depth format, so 2 and 3 of them add 6
            // entries.
            for (D3DFORMAT b : ReadFormats(*backBuffer, Key(itemPath, "backBufferFormat"))) {
                for (D3DFORMAT d : ReadFormats(*depth, Key(itemPath, "depthStencilFormat"))) {
                    out->push_back(DepthStencilMismatch{b, d});
                }
            }
        });
    ReadList(
        value, "multisample", path, &device.multisample,
        [](const json& item, const std::string& itemPath, std::vector<MultisampleSupport>* out) {
            OnlyKeys(item, itemPath, {"format", "type", "qualityLevels", "windowed", "fullscreen"});
            const json* format = Find(item, "format");
            const json* msType = Find(item, "type");
            if (format == nullptr || msType == nullptr) {
                Fail(itemPath, "needs format and type");
            }
            // Members without a key keep the structure's own initial values, for qualityLevels as
            // well as the two flags.
            MultisampleSupport support;
            if (const json* levels = Find(item, "qualityLevels")) {
                support.qualityLevels = ReadDword(*levels, Key(itemPath, "qualityLevels"));
            }
            ReadUseFlags(item, itemPath, &support.windowed, &support.fullscreen);
            std::vector<std::int64_t> types;
            const std::string typePath = Key(itemPath, "type");
            if (msType->is_array()) {
                for (std::size_t i = 0; i < msType->size(); ++i) {
                    // Sample types have no table of names and are given as numbers: 0 is
                    // D3DMULTISAMPLE_NONE and 16 is D3DMULTISAMPLE_16_SAMPLES, so the cast further
                    // down stays within the enumeration.
                    types.push_back(ReadInteger((*msType)[i], Index(typePath, i), 0, 16));
                }
            } else {
                types.push_back(ReadInteger(*msType, typePath, 0, 16));
            }
            // Again a full product, with shared levels and flags: 3 formats and types [2, 4] add 6
            // entries.
            for (D3DFORMAT f : ReadFormats(*format, Key(itemPath, "format"))) {
                for (std::int64_t t : types) {
                    support.surfaceFormat = f;
                    support.type = static_cast<D3DMULTISAMPLE_TYPE>(t);
                    out->push_back(support);
                }
            }
        });
    if (const json* none = Find(value, "multisampleNone")) {
        device.multisampleNone = ReadBool(*none, Key(path, "multisampleNone"));
    }
    return device;
}

// size is the whole array and must be at least 1, since size - 1 would wrap at 0. Clearing first
// ends the text and leaves no stale bytes after it: 40 characters for a field of 32 become 31 and
// a terminating zero.
void CopyText(char* field, std::size_t size, const std::string& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.c_str(), std::min(text.size(), size - 1));
}

void ReadIdentifier(const json* value, const std::string& path, UINT adapter,
                    D3DADAPTER_IDENTIFIER9* identifier) {
    *identifier = D3DADAPTER_IDENTIFIER9{};
    // The defaults go in before the description is looked at, so that the keys below replace them
    // one by one and the fields stay usable without an identifier.
    CopyText(identifier->Driver, sizeof identifier->Driver, "roughdiffuse");
    CopyText(identifier->Description, sizeof identifier->Description,
             "roughdiffuse adapter " + std::to_string(adapter));
    // Display device names count from 1 while adapters count from 0, so adapter 0 is \\.\DISPLAY1.
    // The backslashes are doubled for the C++ literal only.
    CopyText(identifier->DeviceName, sizeof identifier->DeviceName,
             "\\\\.\\DISPLAY" + std::to_string(adapter + 1));
    identifier->WHQLLevel = 1;
    if (value == nullptr) {
        return;
    }
    OnlyKeys(*value, path,
             {"driver", "description", "deviceName", "driverVersion", "vendorId", "deviceId",
              "subSysId", "revision", "whqlLevel"});
    auto text = [&](const char* key, char* field, std::size_t size) {
        if (const json* v = Find(*value, key)) {
            const std::string s = ReadString(*v, Key(path, key));
            // CopyText would cut the text silently, so an overlong one is refused first. Equal to
            // the size is already too long, as one byte is kept for the terminator: a field of 32
            // takes 31. The length is counted in bytes, which matters for non-ASCII text.
            if (s.size() >= size) {
                Fail(Key(path, key), "longer than " + std::to_string(size - 1) + " characters");
            }
            CopyText(field, size, s);
        }
    };
    text("driver", identifier->Driver, sizeof identifier->Driver);
    text("description", identifier->Description, sizeof identifier->Description);
    text("deviceName", identifier->DeviceName, sizeof identifier->DeviceName);
    // Needs the full 64 bits of QuadPart, unlike the other numbers, which are DWORDs.
    if (const json* v = Find(*value, "driverVersion")) {
        identifier->DriverVersion.QuadPart =
            ReadInteger(*v, Key(path, "driverVersion"), INT64_MIN, INT64_MAX);
    }
    auto number = [&](const char* key, DWORD* field) {
        if (const json* v = Find(*value, key)) {
            *field = ReadDword(*v, Key(path, key));
        }
    };
    number("vendorId", &identifier->VendorId);
    number("deviceId", &identifier->DeviceId);
    number("subSysId", &identifier->SubSysId);
    number("revision", &identifier->Revision);
    number("whqlLevel", &identifier->WHQLLevel);
}

// The ordinal is the adapter's place in the list. It shapes the default identifier here and is
// passed on for the default caps of each device.
MachineAdapter ReadAdapter(const json& value, const std::string& path, UINT ordinal) {
    OnlyKeys(value, path, {"identifier", "desktopMode", "modes", "devices", "hostDisplay"});
    MachineAdapter adapter;
    ReadIdentifier(Find(value, "identifier"), Key(path, "identifier"), ordinal,
                   &adapter.identifier);
    // The one key an adapter must have. Modes and devices may be left out, which leaves their
    // lists empty unless the structure itself fills them; the desktop mode is not added to the
    // modes.
    const json* desktop = Find(value, "desktopMode");
    if (desktop == nullptr) {
        Fail(Key(path, "desktopMode"), "missing");
    }
    adapter.desktopMode = ReadMode(*desktop, Key(path, "desktopMode"));
    ReadList(value, "modes", path, &adapter.modes,
             [](const json& item, const std::string& itemPath, std::vector<D3DDISPLAYMODE>* out) {
                 out->push_back(ReadMode(item, itemPath));
             });
    ReadList(
        value, "devices", path, &adapter.devices,
        [ordinal](const json& item, const std::string& itemPath, std::vector<MachineDevice>* out) {
            out->push_back(ReadDevice(item, itemPath, ordinal));
            // Compares the newly added device with those before it; i + 1 keeps it from being
            // compared with itself. As this runs after each addition, no two devices of a finished
            // adapter share a type, and the error names the later one.
            for (std::size_t i = 0; i + 1 < out->size(); ++i) {
                if ((*out)[i].type == out->back().type) {
                    Fail(Key(itemPath, "type"), "a second device of the same type");
                }
            }
        });
    if (const json* v = Find(value, "hostDisplay")) {
        adapter.hostDisplay =
            static_cast<int>(ReadInteger(*v, Key(path, "hostDisplay"), 0, INT32_MAX));
    }
    return adapter;
}

MachineDescription ReadMachine(const json& value) {
    OnlyKeys(value, "", {"renderer", "adapters"});
    MachineDescription machine;
    // Without this key the renderer stays whatever a new MachineDescription starts with.
    if (const json* renderer = Find(value, "renderer")) {
        const std::string name = ReadString(*renderer, "renderer");
        if (name == "opengl") {
            machine.renderer = RendererKind::OpenGL;
        } else if (name == "null") {
            machine.renderer = RendererKind::Null;
        } else {
            Fail("renderer", "expected \"opengl\" or \"null\", got \"" + name + "\"");
        }
    }
    // The list is required but may be empty, which describes a machine without adapters.
    const json* adapters = Find(value, "adapters");
    if (adapters == nullptr) {
        Fail("adapters", "missing");
    }
    if (!adapters->is_array()) {
        Fail("adapters", "expected a list");
    }
    for (std::size_t i = 0; i < adapters->size(); ++i) {
        machine.adapters.push_back(
            ReadAdapter((*adapters)[i], Index("adapters", i), static_cast<UINT>(i)));
    }
    return machine;
}

} // namespace

// [SECTION] Entry points

namespace {

// A description far larger than any machine's (a few kilobytes each): the
// document is held whole, at some twenty times the size of its text.
constexpr std::size_t kMaxDescriptionBytes = 16u << 20;
// The format nests seven deep (adapters[].devices[].caps.DevCaps[]).
constexpr std::size_t kMaxNesting = 32;

// Builds the document from nlohmann's parser events, knowing at every event
// the JSON path it is at, so that whatever stops the reading (a syntax error,
// a number no double holds, a key given twice, nesting past any the format
// has) is reported with its path. nlohmann's own DOM parser would keep the
// last of two values for one key.
class DocumentBuilder {
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    // Complete only once the parser has finished without a refusal; until then it holds what has
    // been read so far. The entries of open_ point into it, so the builder must stay in place
    // during parsing.
    json document;
    std::string failure; // the refusal, path first; empty while reading goes on

    // The parser calls these handlers by name and stops at the first one that returns false.
    bool null() { return Add(json(nullptr)); }
    bool boolean(bool value) { return Add(json(value)); }
    // Signed and unsigned numbers stay separate kinds in the document, which ReadInteger relies on
    // to tell them apart.
    bool number_integer(number_integer_t value) { return Add(json(value)); }
    bool number_unsigned(number_unsigned_t value) { return Add(json(value)); }
    bool number_float(number_float_t value, const string_t&) { return Add(json(value)); }
    bool string(string_t& value) { return Add(json(std::move(value))); }
    // JSON text has no binary values; the handler is part of the interface the parser requires.
    bool binary(binary_t& value) { return Add(json::binary(std::move(value))); }
    // The argument is the number of elements where a format announces it. JSON text does not, so
    // it is ignored.
    bool start_object(std::size_t) { return Open(json::object()); }
    bool start_array(std::size_t) { return Open(json::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(string_t& name) {
        Level& top = open_.back();
        // An earlier value for the key is already in the object by now, because Place stores each
        // value as it arrives. For {"a": 1, "a": 2} the second "a" is stopped before its value is
        // read.
        if (top.value->contains(name)) {
            // The path is built from name, as top.key still holds the previous key at this point.
            return Refuse(Key(top.path, name), "a second value for the same key");
        }
        top.key = std::move(name);
        top.keyed = true;
        return true;
    }

    bool parse_error(std::size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& e) {
        // 406: a number beyond a double ("1e400"); the rest are syntax errors.
        if (e.id == 406) {
            // The number has not been placed, so Here() is the position it would have had.
            return Refuse(Here(), "number out of range (" + lastToken + ")");
        }
        return Refuse(Here(), "not JSON, at byte " + std::to_string(position) + ": " + e.what());
    }

private:
    struct Level {
        // Points into the document. It stays valid while the container is open, because nothing is
        // added to a parent array, which could move its elements, until the child has been closed.
        json* value;
        std::string path;
        std::string key;       // in an object: the key of the value that comes next
        std::size_t items = 0; // in an array: the values so far
        bool keyed = false;    // in an object: a key has been read
    };
    // The last entry is the innermost container, where the next value goes. Empty before the
    // outermost container opens and again after it closes.
    std::vector<Level> open_; // the containers being read, outermost first

    // The path of the value that comes next.
    std::string Here() const {
        if (open_.empty()) {
            return "";
        }
        const Level& top = open_.back();
        if (top.value->is_array()) {
            // The count of values so far is the index of the next one: after two adapters it gives
            // "adapters[2]".
            return Index(top.path, top.items);
        }
        // The key is kept after its value has been stored, so an error between a value and the
        // next key is placed at that value. Before the first key the object's own path is all
        // there is to tell.
        return top.keyed ? Key(top.path, top.key) : top.path;
    }

    bool Refuse(const std::string& path, const std::string& what) {
        // The first refusal is kept, as it is the cause. Always returning false lets a handler
        // return this call directly and so stop the parser.
        if (failure.empty()) {
            failure = (path.empty() ? std::string("(top level)") : path) + ": " + what;
        }
        return false;
    }

    // Puts a value where the next one goes; returns where it went.
    json* Place(json value) {
        if (open_.empty()) {
            document = std::move(value);
            return &document;
        }
        Level& top = open_.back();
        if (top.value->is_array()) {
            // Moves the count on to the next value, which is why a caller that wants this value's
            // path must ask Here() before calling Place.
            ++top.items;
            top.value->push_back(std::move(value));
            return &top.value->back();
        }
        // Creates the member and then fills it. Nothing is overwritten, since key() has refused
        // any repeat.
        json& slot = (*top.value)[top.key];
        slot = std::move(value);
        return &slot;
    }

    bool Add(json value) {
        Place(std::move(value));
        return true;
    }

    bool Open(json container) {
        // Tested before anything is placed: with 32 containers open, the 33rd is refused.
        if (open_.size() >= kMaxNesting) {
            return Refuse(Here(), "nested more than " + std::to_string(kMaxNesting) + " deep");
        }
        // Has to be taken before Place, which counts the new item: the first object of a list
        // would otherwise call itself [1] instead of [0].
        std::string path = Here();
        json* placed = Place(std::move(container));
        open_.push_back(Level{placed, std::move(path), {}, 0, false});
        return true;
    }

    bool Close() {
        // The parser reports an end only for a container it has opened, so there is an entry to
        // remove.
        open_.pop_back();
        return true;
    }
};

} // namespace

// *out is written on success only and *error on failure only, so a failed call leaves the caller's
// description as it was. Either pointer may be null; without out the text is merely checked.
bool ParseMachineDescription(std::string_view text, MachineDescription* out, std::string* error) {
    auto refuse = [error](const std::string& why) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    };
    // A text of exactly the limit is still read. The shift turns bytes into MiB for the message:
    // 16777216 >> 20 is 16.
    if (text.size() > kMaxDescriptionBytes) {
        return refuse("(top level): larger than " + std::to_string(kMaxDescriptionBytes >> 20) +
                      " MiB");
    }
    // Every failure below is the reader's own message with its JSON path;
    // the catch-alls only keep a failure of memory from ending the program.
    try {
        DocumentBuilder builder;
        // sax_parse returns false both for a syntax error and for a handler's refusal, and both
        // normally leave their message in failure. It also insists that nothing but white space
        // follows the document.
        if (!json::sax_parse(text.begin(), text.end(), &builder) || !builder.failure.empty()) {
            return refuse(builder.failure.empty() ? std::string("(top level): not JSON")
                                                  : builder.failure);
        }
        // The second pass works on the finished tree, so a syntax error anywhere is reported
        // before any complaint about keys or values. Filling a local keeps a half-read machine
        // from reaching *out.
        MachineDescription machine = ReadMachine(builder.document);
        if (out != nullptr) {
            *out = std::move(machine);
        }
        return true;
    } catch (const ParseError& e) {
        // Must precede the handler for std::exception, its base class, which would put "(top
        // level): " in front of a message that already starts with a path.
        return refuse(e.what());
    } catch (const std::bad_alloc&) {
        return refuse("(top level): out of memory");
    } catch (const std::exception& e) {
        return refuse(std::string("(top level): ") + e.what());
    }
}

bool LoadMachineDescription(const char* path, MachineDescription* out, std::string* error) {
    // For messages only. The substitute is needed because a std::string cannot be built from a
    // null pointer.
    const std::string name = path != nullptr ? path : "(no path)";
    std::string text;
    std::string why;
    // The limit is the same one ParseMachineDescription applies, here handed to the file reader.
    if (rd::win32::ReadRegularFile(path, kMaxDescriptionBytes, &text, &why) !=
        rd::win32::FileReadResult::Ok) {
        if (error != nullptr) {
            *error = name + ": " + why;
        }
        return false;
    }
    // The reader's message gets the file name in front, so the result reads like "machine.json:
    // adapters[0].desktopMode: missing". It goes through why because error may be null.
    if (!ParseMachineDescription(text, out, &why)) {
        if (error != nullptr) {
            *error = name + ": " + why;
        }
        return false;
    }
    return true;
}

// Works on a copy, so the caller may change or destroy its description afterwards. Null passes on
// an empty pointer in place of a description.
void UseMachineDescription(const MachineDescription* description) {
    SetMachineInUse(description != nullptr
                        ? std::make_shared<const MachineDescription>(*description)
                        : nullptr);
}

} // namespace rd::d3d9
