// The demo's lookup view in a captured frame against Direct3D 9's mapping,
// worked out here from the lookup term itself: the 256 × 256 R32F texture
// holds sin(alpha) tan(beta) at each texel centre (alpha, beta the angles of
// the smaller and the larger of the two cosines 2u - 1, 2v - 1), and the
// 128 × 128 view draws it with linear filtering and clamped addresses.
// Pixel k of the view samples u = k / 128 at its centre: texel coordinate
// 2k - 0.5, the plain average of texels 2k - 1 and 2k.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "capture_runner.h"

namespace {

constexpr int kTexels = 256;
constexpr int kView = 128;

// sin(acos(a)) tan(acos(b)) = sqrt(1 - a²) sqrt(1 - b²) / b.
double Texel(int x, int y) {
    const double u = (x + 0.5) / kTexels, v = (y + 0.5) / kTexels;
    const double a = 2.0 * std::min(u, v) - 1.0, b = 2.0 * std::max(u, v) - 1.0;
    return std::sqrt(1.0 - a * a) * std::sqrt(1.0 - b * b) / b;
}

int ClampedTexel(int i) {
    return std::clamp(i, 0, kTexels - 1);
}

// The red level Direct3D 9 draws at pixel (k, m) of the view: the bilinear
// sample's value, clamped to [0, 1] by the stage.
int ExpectedRed(int k, int m) {
    double sum = 0.0;
    for (int dx : {-1, 0})
        for (int dy : {-1, 0})
            sum += Texel(ClampedTexel(2 * k + dx), ClampedTexel(2 * m + dy));
    return static_cast<int>(std::lround(255.0 * std::clamp(sum / 4.0, 0.0, 1.0)));
}

TEST(DemoLookupView, MatchesDirect3D9sSamplingOfTheLookupTerm) {
    MediaFolder folder("lookup_view");
    folder.LinkMedia("dog.x");
    folder.LinkMedia("hlsl.fx");
    const ToolRun run = RunIn(folder.Path(), RD_CAPTURE_TOOL, {"--frames", "2", "out.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Picture picture;
    ASSERT_TRUE(LoadPicture(folder.Path() + "/out.png", &picture));
    ASSERT_EQ(picture.width, 512);
    ASSERT_EQ(picture.height, 512);
    const int x0 = picture.width - kView, y0 = picture.height - kView;
    int worst = 0, off = 0;
    int cyanLeft = kView, cyanRight = -1, cyanTop = kView, cyanBottom = -1;
    for (int m = 0; m < kView; ++m)
        for (int k = 0; k < kView; ++k) {
            const std::uint8_t* p = picture.At(x0 + k, y0 + m);
            ASSERT_EQ(p[1], 255) << k << "," << m;
            ASSERT_EQ(p[2], 255) << k << "," << m;
            const int difference = std::abs(p[0] - ExpectedRed(k, m));
            worst = std::max(worst, difference);
            if (difference > 2) {
                ++off;
                ADD_FAILURE_AT(__FILE__, __LINE__)
                    << "view pixel " << k << "," << m << ": red " << int(p[0]) << ", expected "
                    << ExpectedRed(k, m);
                if (off >= 10)
                    return;
            }
            if (p[0] == 0) {
                cyanLeft = std::min(cyanLeft, k);
                cyanRight = std::max(cyanRight, k);
                cyanTop = std::min(cyanTop, m);
                cyanBottom = std::max(cyanBottom, m);
            }
        }
    EXPECT_LE(worst, 2);
    // Where the larger cosine is at most 0 the term is at most 0: the cyan
    // square in the view's upper left, 65 × 65 (its last column and row are
    // the samples at u or v = 0.5, which average -256 and +256 to 0).
    EXPECT_EQ(cyanLeft, 0);
    EXPECT_EQ(cyanTop, 0);
    EXPECT_EQ(cyanRight, 64);
    EXPECT_EQ(cyanBottom, 64);
}

} // namespace
