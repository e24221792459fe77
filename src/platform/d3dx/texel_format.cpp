/*
 * Turns one four-component float value into the bytes of a single texel. EncodeTexel picks the
 * layout by format, has Unorm or Half convert each channel to an integer field, and stores the
 * result through byte copies, so destination needs no alignment; the full 32-bit float formats
 * skip the conversion. TexelBytes gives the size of the same set of formats, and the two switches
 * have to stay in step: D3DXFillTexture advances by TexelBytes and does not look at EncodeTexel's
 * result. Nothing is kept between calls.
 */
#include "platform/d3dx/texel_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace rd::d3dx {
namespace {

// Scales to the largest integer of the given width and rounds half up: 0.5 in 5 bits is 0.5 * 31 +
// 0.5 = 16. The result never exceeds the field, so callers can shift and OR it without masking.
// The widths used here go up to 16, where a float still holds the sum exactly.
std::uint32_t Unorm(float v, unsigned bits) {
    const float max = static_cast<float>((1u << bits) - 1);
    // NaN has to be caught first: clamp would hand it through, and converting NaN to an integer is
    // undefined. Infinities clamp to 0 or 1.
    const float clamped = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    return static_cast<std::uint32_t>(clamped * max + 0.5f);
}

std::uint16_t Half(float value) {
    // IEEE 754 binary16, rounded to nearest even; overflow becomes infinity.
    std::uint32_t f;
    std::memcpy(&f, &value, 4);
    const std::uint32_t sign = (f >> 16) & 0x8000u;
    const std::uint32_t exponent = (f >> 23) & 0xFFu;
    std::uint32_t mantissa = f & 0x7FFFFFu;
    // Infinity stays infinity. A NaN loses its payload but gets a mantissa bit, without which it
    // would read back as infinity.
    if (exponent == 0xFF)
        return static_cast<std::uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u : 0));
    // Moves the exponent from bias 127 to bias 15: 1.0 has 127, giving e = 15 and the half 0x3C00.
    const int e = static_cast<int>(exponent) - 127 + 15;
    if (e >= 31)
        return static_cast<std::uint16_t>(sign | 0x7C00u);
    // Too small for a normal half, so the result is subnormal or zero. Float zeros and subnormals
    // also end up here, with e = -112.
    if (e <= 0) {
        // Below 2^-25, which is half of the smallest subnormal, everything rounds to zero with its
        // sign kept.
        if (e < -10)
            return static_cast<std::uint16_t>(sign);
        // A subnormal has no implied leading one, so it is made explicit before shifting. For
        // 2^-24, e is -9 and the shift 23, which leaves 1, the smallest half. The shift runs from
        // 14 to 24.
        mantissa |= 0x800000u;
        const unsigned shift = static_cast<unsigned>(14 - e);
        std::uint32_t half = mantissa >> shift;
        const std::uint32_t rest = mantissa & ((1u << shift) - 1);
        const std::uint32_t midpoint = 1u << (shift - 1);
        // A tie goes to the even neighbour. Rounding up from 0x3FF gives 0x400, which is correctly
        // the smallest normal half.
        if (rest > midpoint || (rest == midpoint && (half & 1)))
            ++half;
        return static_cast<std::uint16_t>(sign | half);
    }
    std::uint32_t half = (static_cast<std::uint32_t>(e) << 10) | (mantissa >> 13);
    const std::uint32_t rest = mantissa & 0x1FFFu;
    // 65520 is a tie above the odd 0x7BFF, so it becomes 0x7C00, infinity, although e was only 30.
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1)))
        ++half; // may carry into the exponent, which is right
    return static_cast<std::uint16_t>(sign | half);
}

// Writes exactly sizeof(T) bytes, so the argument's type sets the texel size. The 16-bit formats
// must cast first, or four bytes would be written and the next texel overwritten.
template <typename T> void Put(void* destination, T value) {
    std::memcpy(destination, &value, sizeof value);
}

} // namespace

unsigned TexelBytes(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8:
    case D3DFMT_L8:
        return 1;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_L16:
    case D3DFMT_R16F:
        return 2;
    case D3DFMT_R8G8B8:
        return 3;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_G16R16:
    case D3DFMT_G16R16F:
    case D3DFMT_R32F:
        return 4;
    case D3DFMT_A16B16G16R16:
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_G32R32F:
        return 8;
    case D3DFMT_A32B32G32R32F:
        return 16;
    default:
        return 0;
    }
}

bool EncodeTexel(D3DFORMAT format, float x, float y, float z, float w, void* destination) {
    auto* bytes = static_cast<unsigned char*>(destination);
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: {
        // Formats with an X channel get all ones there and ignore w. For A8R8G8B8, (1, 0.5, 0, 1)
        // packs to 0xFFFF8000.
        const std::uint32_t a = format == D3DFMT_A8R8G8B8 ? Unorm(w, 8) : 0xFFu;
        Put(destination, (a << 24) | (Unorm(x, 8) << 16) | (Unorm(y, 8) << 8) | Unorm(z, 8));
        return true;
    }
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8: {
        const std::uint32_t a = format == D3DFMT_A8B8G8R8 ? Unorm(w, 8) : 0xFFu;
        Put(destination, (a << 24) | (Unorm(z, 8) << 16) | (Unorm(y, 8) << 8) | Unorm(x, 8));
        return true;
    }
    case D3DFMT_R8G8B8:
        // No integer type has three bytes, so they are stored singly, blue at the lowest address.
        bytes[0] = static_cast<unsigned char>(Unorm(z, 8));
        bytes[1] = static_cast<unsigned char>(Unorm(y, 8));
        bytes[2] = static_cast<unsigned char>(Unorm(x, 8));
        return true;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
        const std::uint32_t a = format == D3DFMT_A4R4G4B4 ? Unorm(w, 4) : 0xFu;
        Put(destination, static_cast<std::uint16_t>((a << 12) | (Unorm(x, 4) << 8) |
                                                    (Unorm(y, 4) << 4) | Unorm(z, 4)));
        return true;
    }
    case D3DFMT_R5G6B5:
        // Green has the extra bit: (1, 0.5, 0) gives 31, 32 and 0, packed as 0xFC00.
        Put(destination,
            static_cast<std::uint16_t>((Unorm(x, 5) << 11) | (Unorm(y, 6) << 5) | Unorm(z, 5)));
        return true;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        // With a single bit, alpha is set from w = 0.5 upwards.
        const std::uint32_t a = format == D3DFMT_A1R5G5B5 ? Unorm(w, 1) : 1u;
        Put(destination, static_cast<std::uint16_t>((a << 15) | (Unorm(x, 5) << 10) |
                                                    (Unorm(y, 5) << 5) | Unorm(z, 5)));
        return true;
    }
    case D3DFMT_A2R10G10B10:
        Put(destination,
            (Unorm(w, 2) << 30) | (Unorm(x, 10) << 20) | (Unorm(y, 10) << 10) | Unorm(z, 10));
        return true;
    case D3DFMT_A2B10G10R10:
        Put(destination,
            (Unorm(w, 2) << 30) | (Unorm(z, 10) << 20) | (Unorm(y, 10) << 10) | Unorm(x, 10));
        return true;
    case D3DFMT_A8:
        bytes[0] = static_cast<unsigned char>(Unorm(w, 8));
        return true;
    case D3DFMT_L8:
        bytes[0] = static_cast<unsigned char>(Unorm(x, 8));
        return true;
    case D3DFMT_A8L8:
        bytes[0] = static_cast<unsigned char>(Unorm(x, 8));
        bytes[1] = static_cast<unsigned char>(Unorm(w, 8));
        return true;
    case D3DFMT_L16:
        Put(destination, static_cast<std::uint16_t>(Unorm(x, 16)));
        return true;
    case D3DFMT_G16R16:
        Put(destination, Unorm(x, 16) | (Unorm(y, 16) << 16));
        return true;
    case D3DFMT_A16B16G16R16: {
        const std::uint16_t c[4] = {
            static_cast<std::uint16_t>(Unorm(x, 16)), static_cast<std::uint16_t>(Unorm(y, 16)),
            static_cast<std::uint16_t>(Unorm(z, 16)), static_cast<std::uint16_t>(Unorm(w, 16))};
        std::memcpy(destination, c, sizeof c);
        return true;
    }
    case D3DFMT_R16F:
        Put(destination, Half(x));
        return true;
    case D3DFMT_G16R16F: {
        const std::uint16_t c[2] = {Half(x), Half(y)};
        std::memcpy(destination, c, sizeof c);
        return true;
    }
    case D3DFMT_A16B16G16R16F: {
        const std::uint16_t c[4] = {Half(x), Half(y), Half(z), Half(w)};
        std::memcpy(destination, c, sizeof c);
        return true;
    }
    case D3DFMT_R32F:
        // Stored unconverted, so negative values, values above 1 and NaN survive.
        Put(destination, x);
        return true;
    case D3DFMT_G32R32F: {
        const float c[2] = {x, y};
        std::memcpy(destination, c, sizeof c);
        return true;
    }
    case D3DFMT_A32B32G32R32F: {
        const float c[4] = {x, y, z, w};
        std::memcpy(destination, c, sizeof c);
        return true;
    }
    default:
        return false;
    }
}

} // namespace rd::d3dx
