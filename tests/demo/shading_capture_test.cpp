// The shaded picture against the reflectance model: the capture tool draws
// the sphere fixture in place of the dog, and every pixel is compared with
// the Oren-Nayar radiance the test works out for the face a ray through that
// pixel meets (its interpolated normal, its position, its material colour),
// the light and eye brought into model space by the test itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "capture_runner.h"
#include "demo_reference.h"
#include "sphere_model.h"

namespace {

namespace ref = demo_reference;

struct Scene {
    const char* name;
    std::vector<std::string> args; // for the capture tool
    double yaw, pitch, distance, roughness;
};

struct Expected {
    bool covered = false;
    bool lit = false;
    bool upper = false; // which material the face has
    double shade = 0;   // the radiance factor, before the material colour
};

int Level(double colour, double shade) {
    return static_cast<int>(std::lround(255.0 * std::clamp(colour * shade, 0.0, 1.0)));
}

// The largest channel difference from the pixel shaded in the given colour.
int Difference(const std::uint8_t* p, ref::Vec3 colour, double shade) {
    return std::max({std::abs(p[0] - Level(colour.x, shade)),
                     std::abs(p[1] - Level(colour.y, shade)),
                     std::abs(p[2] - Level(colour.z, shade))});
}

// The expected picture: pixel centres at whole pixel coordinates, as Direct3D
// 9 samples them, so pixel x sits at 2x / W - 1 in normalised device space.
std::vector<Expected> ExpectedPicture(const Scene& s, int size) {
    const SphereModel sphere;
    const ref::Mat4 clip = ref::ModelToClip(0, 0, 1, 1.0); // only its scales are used
    const double xs = clip.m[0][0], ys = clip.m[1][1];
    const ref::Vec3 eye = ref::EyeInModel(s.yaw, s.pitch, s.distance);
    const ref::Vec3 light = ref::Normalize(ref::LightInModel(s.yaw, s.pitch));
    const ref::Coefficients k = ref::OrenNayarCoefficients(s.roughness);
    std::vector<Expected> picture(size_t(size) * size);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            const double nx = 2.0 * px / size - 1, ny = 1 - 2.0 * py / size;
            const ref::Vec3 dir = ref::WorldToModel({nx / xs, ny / ys, 1.0}, s.yaw, s.pitch, false);
            const auto hit = sphere.Trace(eye, dir);
            if (!hit)
                continue;
            Expected& e = picture[size_t(py) * size + px];
            e.covered = true;
            const ref::Vec3 v = ref::Normalize(eye - hit->position);
            const double shade = ref::OrenNayar(hit->normal, light, v, k);
            e.lit = shade > 0;
            e.shade = shade;
            e.upper = hit->colour.x == sphere.upperColour.x &&
                      hit->colour.y == sphere.upperColour.y &&
                      hit->colour.z == sphere.upperColour.z;
        }
    return picture;
}

struct Comparison {
    int compared = 0;       // covered in both pictures
    int coverageErrors = 0; // covered in one only, away from the outline
    int inner = 0;          // lit and at least two pixels inside the outline
    int innerWithin2 = 0;
    int worstInner = 0;
    int worstAll = 0;
    std::string firstOff; // the first pixel more than 2 levels off
};

Comparison Compare(const Picture& pic, const std::vector<Expected>& expected, int rows) {
    const SphereModel sphere;
    const int size = pic.width;
    auto at = [&](int x, int y) -> const Expected& { return expected[size_t(y) * size + x]; };
    auto nearOutline = [&](int x, int y, int reach) {
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const int qx = std::clamp(x + dx, 0, size - 1),
                          qy = std::clamp(y + dy, 0, rows - 1);
                if (at(qx, qy).covered != at(x, y).covered)
                    return true;
            }
        return false;
    };
    // A pixel next to the line where the two halves meet may take either
    // half's colour.
    auto nearSeam = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const Expected& n =
                    at(std::clamp(x + dx, 0, size - 1), std::clamp(y + dy, 0, rows - 1));
                if (n.covered && n.upper != at(x, y).upper)
                    return true;
            }
        return false;
    };
    Comparison r;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < size; ++x) {
            if (x >= size - 128 && y >= size - 128)
                continue; // the lookup view
            const Expected& e = at(x, y);
            const std::uint8_t* p = pic.At(x, y);
            const bool drawn = !(p[0] == 0x20 && p[1] == 0x20 && p[2] == 0x40);
            if (drawn != e.covered) {
                r.coverageErrors += !nearOutline(x, y, 1);
                continue;
            }
            if (!e.covered)
                continue;
            const ref::Vec3 own = e.upper ? sphere.upperColour : sphere.lowerColour;
            const ref::Vec3 other = e.upper ? sphere.lowerColour : sphere.upperColour;
            int diff = Difference(p, own, e.shade);
            if (nearSeam(x, y))
                diff = std::min(diff, Difference(p, other, e.shade));
            ++r.compared;
            r.worstAll = std::max(r.worstAll, diff);
            if (diff > 2 && r.firstOff.empty()) {
                std::ostringstream s;
                s << "(" << x << ", " << y << "): drawn " << int(p[0]) << " " << int(p[1]) << " "
                  << int(p[2]) << ", expected " << Level(own.x, e.shade) << " "
                  << Level(own.y, e.shade) << " " << Level(own.z, e.shade);
                r.firstOff = s.str();
            }
            if (e.lit && !nearOutline(x, y, 2)) {
                ++r.inner;
                r.innerWithin2 += diff <= 2;
                r.worstInner = std::max(r.worstInner, diff);
            }
        }
    return r;
}

TEST(ShadingCapture, SphereMatchesTheReflectanceModelPixelByPixel) {
    const float startYaw = static_cast<float>(ref::StartYaw);
    // Left held for the first four frames of a quarter second each.
    float turnedYaw = startYaw;
    for (int i = 0; i < 4; ++i)
        turnedYaw += 0.25f;
    const Scene scenes[] = {
        {"start, rough",
         {"--frames", "2"},
         ref::StartYaw,
         ref::StartPitch,
         2.5,
         ref::StartRoughness},
        {"start, smooth",
         {"--dt", "0.1", "--frames", "81", "--hold", "W@0-8"},
         ref::StartYaw,
         ref::StartPitch,
         2.5,
         0.0},
        {"turned, rough",
         {"--dt", "0.25", "--frames", "5", "--hold", "Left@0-1"},
         turnedYaw,
         ref::StartPitch,
         2.5,
         ref::StartRoughness},
    };
    const SphereModel sphere;
    for (const Scene& s : scenes) {
        SCOPED_TRACE(s.name);
        MediaFolder folder("shading");
        folder.WriteFile("dog.x", sphere.XFileText());
        folder.LinkMedia("hlsl.fx");
        std::vector<std::string> args = s.args;
        args.push_back("out.png");
        const ToolRun run = RunIn(folder.Path(), RD_CAPTURE_TOOL, args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        Picture pic;
        ASSERT_TRUE(LoadPicture(folder.Path() + "/out.png", &pic));
        ASSERT_EQ(pic.width, 512);
        ASSERT_EQ(pic.height, 512);

        // Above the overlay's lines and the lookup view: the sphere ends well
        // before row 420.
        const Comparison c = Compare(pic, ExpectedPicture(s, 512), 420);
        EXPECT_GT(c.compared, 50000);
        EXPECT_EQ(c.coverageErrors, 0);
        if (s.roughness == 0.0) {
            // Lambert: the lookup term is multiplied by B = 0, so every pixel
            // is the cosine law to within rounding.
            EXPECT_LE(c.worstAll, 2) << "first pixel off: " << c.firstOff;
        } else {
            // The lookup texture's filtering error reaches a few levels where
            // tan(beta) is steep; it stays within 10.
            EXPECT_GE(c.innerWithin2, 0.98 * c.inner)
                << c.innerWithin2 << " of " << c.inner << " within 2; first off " << c.firstOff;
            EXPECT_LE(c.worstInner, 10) << "first pixel off: " << c.firstOff;
        }
        std::printf("%s: %d pixels, %d of %d inner lit within 2, worst inner %d, worst %d\n",
                    s.name, c.compared, c.innerWithin2, c.inner, c.worstInner, c.worstAll);
    }
}

} // namespace

namespace {

// The lookup term at a texel of the 256 x 256 table, from its definition:
// the two coordinates mapped back to cosines, alpha the larger angle.
double SinTanTexel(int i, int j) {
    const double u = (i + 0.5) / 256, v = (j + 0.5) / 256;
    const double alpha = std::acos(2 * std::min(u, v) - 1),
                 beta = std::acos(2 * std::max(u, v) - 1);
    return std::sin(alpha) * std::tan(beta);
}

// A coarse check of the lookup view: each pixel's red level lies within what
// the table holds around the texture coordinate the pixel's place in the
// 128-pixel view gives (half the table's resolution), allowing a pixel's
// shift either way for where within the pixel the coordinate is taken.
TEST(ShadingCapture, LookupViewShowsTheTableTheRightWayRound) {
    MediaFolder folder("lookup_view");
    folder.WriteFile("dog.x", SphereModel().XFileText());
    folder.LinkMedia("hlsl.fx");
    const ToolRun run = RunIn(folder.Path(), RD_CAPTURE_TOOL, {"--frames", "2", "out.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Picture pic;
    ASSERT_TRUE(LoadPicture(folder.Path() + "/out.png", &pic));
    const int x0 = pic.width - 128, y0 = pic.height - 128;
    int off = 0;
    std::string firstOff;
    for (int j = 0; j < 128; ++j)
        for (int i = 0; i < 128; ++i) {
            // Texels whose centres lie within a pixel and a texel of the spot.
            const int ilo = std::max(0, 2 * i - 3), ihi = std::min(255, 2 * i + 4);
            const int jlo = std::max(0, 2 * j - 3), jhi = std::min(255, 2 * j + 4);
            double lo = 255, hi = 0;
            for (int tj = jlo; tj <= jhi; ++tj)
                for (int ti = ilo; ti <= ihi; ++ti) {
                    const double level = 255 * std::clamp(SinTanTexel(ti, tj), 0.0, 1.0);
                    lo = std::min(lo, level);
                    hi = std::max(hi, level);
                }
            const int red = pic.At(x0 + i, y0 + j)[0];
            if (red < lo - 2 || red > hi + 2) {
                if (off++ == 0)
                    firstOff = "view pixel (" + std::to_string(i) + ", " + std::to_string(j) +
                               "): red " + std::to_string(red) + ", table between " +
                               std::to_string(lo) + " and " + std::to_string(hi);
            }
        }
    EXPECT_EQ(off, 0) << firstOff;
}

} // namespace
