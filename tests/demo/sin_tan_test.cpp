/*
 * Checks the table fill callback one texel at a time and the two roughness coefficients at three
 * roughness values, against figures worked out beforehand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "demo/demo_app.h"

namespace {

float Texel(int i, int j) {
    // Adding half a texel samples the centre, so index 128 gives 128.5 / 256, which maps to a
    // cosine of 1/256.
    const D3DXVECTOR2 centre((i + 0.5f) / 256.0f, (j + 0.5f) / 256.0f);
    const D3DXVECTOR2 size(1.0f / 256.0f, 1.0f / 256.0f);
    D3DXVECTOR4 out(7.0f, 7.0f, 7.0f, 7.0f);
    FillSinTan(&out, &centre, &size, nullptr);
    return out.x;
}

// On the diagonal both angles are equal and the product is (1 - x * x) / x; x = 1/256 gives
// 255.996, hence the 0.01 tolerance.
TEST(FillSinTan, KnownTexels) {
    struct Case {
        int i, j;
        float expected, tolerance;
    } cases[] = {
        {128, 128, 256.0f, 0.01f},  // beta just below pi/2
        {127, 127, -256.0f, 0.01f}, // beta just above pi/2
        {0, 0, -0.0078f, 0.0001f},  // both directions almost opposite the normal
        {255, 255, 0.0078f, 0.0001f}, {192, 64, 1.488f, 0.001f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Texel(c.i, c.j), c.expected, c.tolerance) << c.i << "," << c.j;
}

TEST(FillSinTan, SymmetricAndWritesOnlyX) {
    // Exact equality over the 32640 pairs below the diagonal: swapping the coordinates must not
    // change even the last bit.
    for (int j = 0; j < 256; ++j)
        for (int i = 0; i < j; ++i)
            ASSERT_EQ(Texel(i, j), Texel(j, i)) << i << "," << j;

    const D3DXVECTOR2 centre(0.3f, 0.6f), size(0.0f, 0.0f);
    D3DXVECTOR4 out(7.0f, 8.0f, 9.0f, 10.0f);
    FillSinTan(&out, &centre, &size, nullptr);
    EXPECT_EQ(out.y, 8.0f);
    EXPECT_EQ(out.z, 9.0f);
    EXPECT_EQ(out.w, 10.0f);
}

// For 0.7, a = 1 - 0.5 * 0.49 / 0.82 = 0.70122 and b = 0.45 * 0.49 / 0.58 = 0.38017.
TEST(RoughnessCoefficients, LambertAtZeroAndKnownValues) {
    struct Case {
        float sigma, a, b;
    } cases[] = {{0.0f, 1.0f, 0.0f}, {0.7f, 0.70122f, 0.38017f}, {1.0f, 0.62406f, 0.41284f}};
    for (const Case& c : cases) {
        RoughnessCoefficients rc = ComputeRoughnessCoefficients(c.sigma);
        EXPECT_NEAR(rc.a, c.a, 1e-5f) << c.sigma;
        EXPECT_NEAR(rc.b, c.b, 1e-5f) << c.sigma;
    }
    EXPECT_EQ(ComputeRoughnessCoefficients(0.0f).a, 1.0f);
    EXPECT_EQ(ComputeRoughnessCoefficients(0.0f).b, 0.0f);
}

} // namespace
