/*
 * Checks the names given to Direct3D formats and the values that the material and light helpers
 * write. Two of the structure tests first fill the structure with a non-zero byte pattern, so a
 * checked field that the helper leaves alone shows up as a wrong value. Copied and constant values
 * are compared exactly, and only the normalised direction gets a tolerance.
 */
#include "util/d3d_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

TEST(FormatName, WithAndWithoutThePrefix) {
    struct Case {
        D3DFORMAT format;
        const char* name;
    };
    // The hexadecimal values are four-character codes with the first character in the lowest byte:
    // 0x31545844 is stored as 44 58 54 31, which spells DXT1.
    const Case cases[] = {
        {D3DFMT_UNKNOWN, "D3DFMT_UNKNOWN"},
        {D3DFMT_X8R8G8B8, "D3DFMT_X8R8G8B8"},
        {D3DFMT_A2B10G10R10, "D3DFMT_A2B10G10R10"},
        {D3DFMT_D24S8, "D3DFMT_D24S8"},
        {D3DFMT_D16_LOCKABLE, "D3DFMT_D16_LOCKABLE"},
        {D3DFMT_R32F, "D3DFMT_R32F"},
        {D3DFMT_CxV8U8, "D3DFMT_CxV8U8"},
        {static_cast<D3DFORMAT>(0x31545844), "D3DFMT_DXT1"},
        {static_cast<D3DFORMAT>(0x35545844), "D3DFMT_DXT5"},
        {static_cast<D3DFORMAT>(0x3154454D), "D3DFMT_MULTI2_ARGB8"},
        {static_cast<D3DFORMAT>(0x32595559), "D3DFMT_YUY2"},
        {static_cast<D3DFORMAT>(0x59565955), "D3DFMT_UYVY"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(FormatName(c.format, true), c.name);
        // "D3DFMT_" is seven characters long, so name + 7 is the short form, such as "D24S8".
        EXPECT_STREQ(FormatName(c.format, false), c.name + 7);
    }
}

TEST(FormatName, ValuesOutsideTheTableAreUnknown) {
    // 82 is between two known values; a four-character code with its bytes
    // reversed is another value altogether.
    for (std::int32_t value : {82, 1, 19, 118, 0x44585431, -1}) {
        const auto format = static_cast<D3DFORMAT>(value);
        EXPECT_STREQ(FormatName(format, true), "Unknown format") << value;
        EXPECT_STREQ(FormatName(format, false), "Unknown format") << value;
    }
}

TEST(InitMaterial, SetsDiffuseAndAmbientOnly) {
    D3DMATERIAL9 material;
    // Four 0xAB bytes read as a tiny negative float, not zero, so the exact comparisons with 0.0f
    // below also catch a field that was never written.
    std::memset(&material, 0xAB, sizeof material);
    InitMaterial(material, 0.25f, 0.5f, 0.75f, 1.0f);
    for (const D3DCOLORVALUE& c : {material.Diffuse, material.Ambient}) {
        EXPECT_EQ(c.r, 0.25f);
        EXPECT_EQ(c.g, 0.5f);
        EXPECT_EQ(c.b, 0.75f);
        EXPECT_EQ(c.a, 1.0f);
    }
    for (const D3DCOLORVALUE& c : {material.Specular, material.Emissive}) {
        EXPECT_EQ(c.r, 0.0f);
        EXPECT_EQ(c.g, 0.0f);
        EXPECT_EQ(c.b, 0.0f);
        EXPECT_EQ(c.a, 0.0f);
    }
    EXPECT_EQ(material.Power, 0.0f);
}

TEST(InitLight, DirectionIsNormalisedAndPositionKeepsTheRawVector) {
    D3DLIGHT9 light;
    std::memset(&light, 0xAB, sizeof light);
    InitLight(light, D3DLIGHT_DIRECTIONAL, -0.5f, -2.0f, 1.0f);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light.Diffuse.r, 1.0f);
    EXPECT_EQ(light.Diffuse.g, 1.0f);
    EXPECT_EQ(light.Diffuse.b, 1.0f);
    EXPECT_EQ(light.Diffuse.a, 0.0f);
    // The length is the root of 5.25, about 2.291, which makes the direction about (-0.218,
    // -0.873, 0.436). The tolerance allows for a different order of rounding in the helper.
    const float length = std::sqrt(0.25f + 4.0f + 1.0f);
    EXPECT_NEAR(light.Direction.x, -0.5f / length, 1e-6f);
    EXPECT_NEAR(light.Direction.y, -2.0f / length, 1e-6f);
    EXPECT_NEAR(light.Direction.z, 1.0f / length, 1e-6f);
    // Position holds the arguments as passed, before any division, so exact equality is right
    // here.
    EXPECT_EQ(light.Position.x, -0.5f);
    EXPECT_EQ(light.Position.y, -2.0f);
    EXPECT_EQ(light.Position.z, 1.0f);
    EXPECT_EQ(light.Range, 1000.0f);
    const float zeros[] = {
        light.Specular.r,   light.Specular.a,   light.Ambient.r,    light.Ambient.a, light.Falloff,
        light.Attenuation0, light.Attenuation1, light.Attenuation2, light.Theta,     light.Phi};
    for (float value : zeros) {
        EXPECT_EQ(value, 0.0f);
    }
}

// Dividing by a zero length would give NaN, which equals nothing, not even itself, so the
// direction checks would fail if the helper did that.
TEST(InitLight, ZeroVectorStaysZero) {
    D3DLIGHT9 light;
    InitLight(light, D3DLIGHT_POINT, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(light.Type, D3DLIGHT_POINT);
    EXPECT_EQ(light.Direction.x, 0.0f);
    EXPECT_EQ(light.Direction.y, 0.0f);
    EXPECT_EQ(light.Direction.z, 0.0f);
    EXPECT_EQ(light.Position.x, 0.0f);
    EXPECT_EQ(light.Range, 1000.0f);
}

} // namespace
