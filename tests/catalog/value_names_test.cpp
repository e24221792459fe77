/*
 * Checks the functions that turn Direct3D and catalogue values into display text. Each test goes
 * through the known values, then feeds in values outside them, which must give a fixed fallback
 * string rather than null. The fallback wording differs from function to function and is compared
 * exactly.
 */
#include "catalog/value_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Known values run from 1 to 3, so 0 and 4 test both edges.
TEST(ValueNames, DeviceTypes) {
    EXPECT_STREQ(DeviceTypeName(D3DDEVTYPE_HAL), "D3DDEVTYPE_HAL");
    EXPECT_STREQ(DeviceTypeName(D3DDEVTYPE_REF), "D3DDEVTYPE_REF");
    EXPECT_STREQ(DeviceTypeName(D3DDEVTYPE_SW), "D3DDEVTYPE_SW");
    for (int value : {0, 4, -1}) {
        EXPECT_STREQ(DeviceTypeName(static_cast<D3DDEVTYPE>(value)), "Unknown devType");
    }
}

TEST(ValueNames, MultisampleTypes) {
    EXPECT_STREQ(MultisampleTypeName(D3DMULTISAMPLE_NONE), "D3DMULTISAMPLE_NONE");
    EXPECT_STREQ(MultisampleTypeName(D3DMULTISAMPLE_NONMASKABLE), "D3DMULTISAMPLE_NONMASKABLE");
    for (int n = 2; n <= 16; ++n) {
        // Comparing with a std::string checks the characters, not the pointer. The loop starts at
        // 2 because 0 and 1 are the two named types above.
        EXPECT_EQ(MultisampleTypeName(static_cast<D3DMULTISAMPLE_TYPE>(n)),
                  "D3DMULTISAMPLE_" + std::to_string(n) + "_SAMPLES");
    }
    for (int value : {17, -1}) {
        EXPECT_STREQ(MultisampleTypeName(static_cast<D3DMULTISAMPLE_TYPE>(value)),
                     "Unknown Multisample Type");
    }
}

TEST(ValueNames, VertexProcessingKinds) {
    EXPECT_STREQ(VertexProcessingName(SOFTWARE_VP), "SOFTWARE_VP");
    EXPECT_STREQ(VertexProcessingName(MIXED_VP), "MIXED_VP");
    EXPECT_STREQ(VertexProcessingName(HARDWARE_VP), "HARDWARE_VP");
    EXPECT_STREQ(VertexProcessingName(PURE_HARDWARE_VP), "PURE_HARDWARE_VP");
    // The kinds occupy 0 to 3; these values fall just outside.
    for (int value : {4, -1}) {
        EXPECT_STREQ(VertexProcessingName(static_cast<VertexProcessingKind>(value)),
                     "Unknown VertexProcessingType");
    }
}

TEST(ValueNames, PresentIntervals) {
    EXPECT_STREQ(PresentIntervalName(0), "D3DPRESENT_INTERVAL_DEFAULT");
    EXPECT_STREQ(PresentIntervalName(1), "D3DPRESENT_INTERVAL_ONE");
    EXPECT_STREQ(PresentIntervalName(2), "D3DPRESENT_INTERVAL_TWO");
    EXPECT_STREQ(PresentIntervalName(4), "D3DPRESENT_INTERVAL_THREE");
    EXPECT_STREQ(PresentIntervalName(8), "D3DPRESENT_INTERVAL_FOUR");
    EXPECT_STREQ(PresentIntervalName(0x80000000u), "D3DPRESENT_INTERVAL_IMMEDIATE");
    // Bit flags: 3 is none of them.
    for (UINT value : {3u, 16u, 0x80000001u}) {
        // Names match whole values only: 0x80000001 combines immediate and one, yet gets neither
        // name.
        EXPECT_STREQ(PresentIntervalName(value), "Unknown PresentInterval");
    }
}

} // namespace
