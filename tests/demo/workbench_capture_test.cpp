// The workbench through roughdiffuse-capture, on a sphere that stands in for
// the dog: every model's pixels against its formula evaluated here from the
// sphere's geometry, the split and difference views by their pixels, the
// energy line against an integration of our own, and the default view left
// as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include "capture_runner.h"

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Radius = 0.5;
constexpr double Sigma = 0.7; // the demo's opening roughness
constexpr double Rho[3] = {0.7, 0.5, 0.3};
constexpr double Distance = 2.5;
constexpr int Size = 512;
// The demo's light direction, towards the light, in the view's axes; a right
// drag turns it.
double Light[3] = {-0.6, 2.2, -2.0};

// A UV sphere of radius 0.5 around (0, 0.5, 0): the demo lowers its model by
// half a unit, so the sphere's centre is where the view turns.
std::string SphereX() {
    const int slices = 160, stacks = 80;
    std::ostringstream positions, normals, faces;
    int vertices = 0;
    for (int i = 0; i <= stacks; ++i) {
        const double theta = Pi * i / stacks;
        for (int j = 0; j <= slices; ++j) {
            const double phi = 2.0 * Pi * j / slices;
            const double n[3] = {std::sin(theta) * std::cos(phi), std::cos(theta),
                                 std::sin(theta) * std::sin(phi)};
            positions << Radius * n[0] << ";" << 0.5 + Radius * n[1] << ";" << Radius * n[2]
                      << ";,\n";
            normals << n[0] << ";" << n[1] << ";" << n[2] << ";,\n";
            ++vertices;
        }
    }
    int faceCount = 0;
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            const int a = i * (slices + 1) + j, b = a + slices + 1;
            faces << "3;" << a << "," << a + 1 << "," << b << ";,\n";
            faces << "3;" << a + 1 << "," << b + 1 << "," << b << ";,\n";
            faceCount += 2;
        }
    auto terminate = [](std::string s) {
        s.replace(s.size() - 2, 2, ";\n");
        return s;
    };
    std::ostringstream x;
    x.precision(9);
    x << "xof 0303txt 0032\nMesh Sphere {\n"
      << vertices << ";\n"
      << terminate(positions.str()) << faceCount << ";\n"
      << terminate(faces.str()) << "MeshNormals {\n"
      << vertices << ";\n"
      << terminate(normals.str()) << faceCount << ";\n"
      << terminate(faces.str()) << "}\nMeshMaterialList {\n1;\n"
      << faceCount << ";\n";
    for (int f = 0; f < faceCount; ++f)
        x << "0" << (f + 1 < faceCount ? ",\n" : ";\n");
    x << "Material Surface {\n"
      << Rho[0] << ";" << Rho[1] << ";" << Rho[2]
      << ";1.0;;\n8.0;\n0.0;0.0;0.0;;\n0.0;0.0;0.0;;\n}\n}\n}\n";
    return x.str();
}

// Each key in `presses` is held over one frame of its own, with a free frame
// after it, so that every press is a new key-down.
Capture RunWorkbench(const std::string& name, const std::vector<std::string>& presses,
                     bool sphere = true, bool workbenchEffect = true,
                     const std::vector<std::string>& extra = {}) {
    MediaFolder folder("workbench_" + name);
    if (sphere)
        folder.WriteFile("dog.x", SphereX());
    else
        folder.LinkMedia("dog.x");
    folder.LinkMedia("hlsl.fx");
    if (workbenchEffect)
        folder.LinkMedia("workbench.fx");
    const double dt = 0.1;
    std::vector<std::string> args = {"--dt", "0.1", "--print-overlay", "--frames",
                                     std::to_string(2 * presses.size() + 2)};
    for (size_t i = 0; i < presses.size(); ++i) {
        // Frame 2i + 2 covers ((2i + 1) dt, (2i + 2) dt].
        args.push_back("--hold");
        args.push_back(presses[i] + "@" + std::to_string((2 * i + 1) * dt - 0.01) + "-" +
                       std::to_string((2 * i + 2) * dt + 0.01));
    }
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("out.png");
    return CaptureIn(folder.Path(), RD_CAPTURE_TOOL, args);
}

// ---- The models, written out from their formulas ---------------------------

struct Angles {
    double cosI, cosO, cosPhi, s; // s = l.v - cos ti cos to
};

double OrenNayar(const Angles& g) {
    const double s2 = Sigma * Sigma;
    const double a = 1.0 - 0.5 * s2 / (s2 + 0.33);
    const double b = 0.45 * s2 / (s2 + 0.09);
    const double ti = std::acos(g.cosI), to = std::acos(g.cosO);
    const double alpha = std::max(ti, to), beta = std::min(ti, to);
    return a + b * std::max(0.0, g.cosPhi) * std::sin(alpha) * std::tan(beta);
}

// Fujii's A and B, times pi.
double Fujii(const Angles& g) {
    const double a = 1.0 / (1.0 + (0.5 - 2.0 / (3.0 * Pi)) * Sigma);
    const double b = Sigma * a;
    const double t = g.s > 0.0 ? std::max(g.cosI, g.cosO) : 1.0;
    return a + b * g.s / t;
}

// Fujii's directional albedo for rho = 1, by Simpson's rule over the outgoing
// polar angle and the full azimuth.
double FujiiAlbedo(double cosI) {
    const int n = 100, m = 128;
    const double sinI = std::sqrt(std::max(0.0, 1.0 - cosI * cosI));
    double sum = 0.0;
    for (int i = 0; i <= n; ++i) {
        const double theta = 0.5 * Pi * i / n;
        const double weight = (i == 0 || i == n) ? 1.0 : (i % 2 ? 4.0 : 2.0);
        double ring = 0.0;
        for (int j = 0; j < m; ++j) {
            const double phi = 2.0 * Pi * (j + 0.5) / m;
            Angles g{cosI, std::cos(theta), std::cos(phi), sinI * std::sin(theta) * std::cos(phi)};
            ring += Fujii(g);
        }
        sum += weight * ring * std::cos(theta) * std::sin(theta);
    }
    return sum * (0.5 * Pi / n / 3.0) * (2.0 * Pi / m) / Pi;
}

// The albedo on a fine grid of cosines, linear in between: 512 steps keep
// the interpolation's error far below a level.
double FujiiAlbedoAt(double cosT) {
    constexpr int steps = 512;
    static const std::vector<double> grid = [] {
        std::vector<double> g(steps + 1);
        for (int i = 0; i <= steps; ++i)
            g[size_t(i)] = FujiiAlbedo(double(i) / steps);
        return g;
    }();
    const double x = std::clamp(cosT, 0.0, 1.0) * steps;
    const int i = std::min(int(x), steps - 1);
    return grid[size_t(i)] + (grid[size_t(i) + 1] - grid[size_t(i)]) * (x - i);
}

// Fujii's average albedo 2 * integral of E(mu) mu d(mu), by Simpson's rule.
double FujiiAverage() {
    static const double average = [] {
        const int n = 40;
        double sum = 0.0;
        for (int i = 0; i <= n; ++i) {
            const double mu = double(i) / n;
            const double weight = (i == 0 || i == n) ? 1.0 : (i % 2 ? 4.0 : 2.0);
            sum += weight * FujiiAlbedo(mu) * mu;
        }
        return 2.0 * sum / n / 3.0;
    }();
    return average;
}

double EnergyPreserving(const Angles& g, double rho) {
    const double avg = FujiiAverage();
    const double rhoMs = rho * rho * avg / (1.0 - rho * (1.0 - avg));
    return rho * Fujii(g) +
           rhoMs * (1.0 - FujiiAlbedoAt(g.cosI)) * (1.0 - FujiiAlbedoAt(g.cosO)) / (1.0 - avg);
}

// ---- The sphere as the camera sees it ----------------------------------------

struct SurfacePoint {
    bool inside = false; // the pixel and its neighbours see the sphere well inside its rim
    Angles g;
};

// The ray through the point (x + offset, y + offset) of the picture, from the
// eye at (0, 0, -2.5) with a vertical field of view of 45 degrees; the sphere
// is at the origin.
SurfacePoint SeeSphere(int x, int y, double offset) {
    const double t = std::tan(Pi / 8.0);
    const double nx = (2.0 * (x + offset) / Size - 1.0) * t;
    const double ny = (1.0 - 2.0 * (y + offset) / Size) * t;
    double d[3] = {nx, ny, 1.0};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (double& c : d)
        c /= len;
    const double e[3] = {0.0, 0.0, -Distance};
    const double b = e[0] * d[0] + e[1] * d[1] + e[2] * d[2];
    const double c = Distance * Distance - Radius * Radius;
    const double disc = b * b - c;
    SurfacePoint sp;
    // Keep away from the rim by a few pixels' worth of the radius.
    if (disc <= 0.0 || std::sqrt(Distance * Distance - b * b) > Radius * 0.96)
        return sp;
    const double hit = -b - std::sqrt(disc);
    double p[3], n[3], v[3];
    for (int i = 0; i < 3; ++i) {
        p[i] = e[i] + hit * d[i];
        n[i] = p[i] / Radius;
        v[i] = -d[i];
    }
    double l[3] = {Light[0], Light[1], Light[2]};
    const double ll = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
    for (double& k : l)
        k /= ll;
    auto dot = [](const double* a, const double* b2) {
        return a[0] * b2[0] + a[1] * b2[1] + a[2] * b2[2];
    };
    sp.inside = true;
    sp.g.cosI = dot(n, l);
    sp.g.cosO = dot(n, v);
    sp.g.s = dot(l, v) - sp.g.cosI * sp.g.cosO;
    double lt[3], vt[3];
    for (int i = 0; i < 3; ++i) {
        lt[i] = l[i] - n[i] * sp.g.cosI;
        vt[i] = v[i] - n[i] * sp.g.cosO;
    }
    const double lengths = std::sqrt(dot(lt, lt) * dot(vt, vt));
    sp.g.cosPhi = lengths > 1e-6 ? dot(lt, vt) / lengths : 0.0;
    return sp;
}

// The colour the shading F (per channel, rho included) gives, in levels.
using Model = std::function<double(const Angles&, double rho)>;

double Level(double value) {
    return 255.0 * std::clamp(value, 0.0, 1.0);
}

// A pixel's colour is the model's at some point of the pixel: at its centre,
// or at its upper left corner where the rasteriser samples there. The
// expected level of a channel is the range over both points.
struct Expected {
    bool inside = false;
    double low[3], high[3];
};

template <typename Colour> Expected Expect(int x, int y, Colour colour) {
    Expected e;
    const SurfacePoint corner = SeeSphere(x, y, 0.0), centre = SeeSphere(x, y, 0.5);
    if (!corner.inside || !centre.inside || corner.g.cosI <= 0.0 || centre.g.cosI <= 0.0)
        return e;
    e.inside = true;
    double a[3], b[3];
    colour(corner.g, a);
    colour(centre.g, b);
    for (int ch = 0; ch < 3; ++ch) {
        e.low[ch] = std::min(a[ch], b[ch]);
        e.high[ch] = std::max(a[ch], b[ch]);
    }
    return e;
}

// How far the pixel's level lies outside the expected range, the worst over
// the lit pixels well inside the sphere in columns [x0, x1); also counts them.
template <typename Colour>
double WorstMiss(const Picture& pic, Colour colour, int x0, int x1, int* count) {
    double worst = 0.0;
    *count = 0;
    for (int y = 0; y < Size; ++y)
        for (int x = x0; x < x1; ++x) {
            const Expected e = Expect(x, y, colour);
            if (!e.inside)
                continue;
            ++*count;
            for (int ch = 0; ch < 3; ++ch) {
                const double v = pic.At(x, y)[ch];
                worst = std::max(worst, std::max(e.low[ch] - v, v - e.high[ch]));
            }
        }
    return worst;
}

double WorstDifference(const Picture& pic, const Model& model, int x0, int x1, int* count) {
    return WorstMiss(
        pic,
        [&](const Angles& g, double* levels) {
            for (int ch = 0; ch < 3; ++ch)
                levels[ch] = Level(g.cosI * model(g, Rho[ch]));
        },
        x0, x1, count);
}

const Model ExactModel = [](const Angles& g, double rho) { return rho * OrenNayar(g); };
const Model FujiiModel = [](const Angles& g, double rho) { return rho * Fujii(g); };
const Model EnergyModel = [](const Angles& g, double rho) { return EnergyPreserving(g, rho); };
const Model LambertModel = [](const Angles&, double rho) { return rho; };

TEST(WorkbenchCapture, EachModelMatchesItsFormulaOnTheSphere) {
    struct Case {
        const char* name;
        int presses; // of M
        Model model;
        double tolerance; // levels
    } cases[] = {
        {"Oren-Nayar (exact)", 1, ExactModel, 2.0},
        {"Fujii Oren-Nayar", 2, FujiiModel, 2.0},
        {"Energy-preserving Oren-Nayar", 3, EnergyModel, 2.0},
        {"Lambert", 4, LambertModel, 2.0},
    };
    for (const Case& k : cases) {
        Capture c = RunWorkbench("model_" + std::to_string(k.presses),
                                 std::vector<std::string>(size_t(k.presses), "M"));
        ASSERT_EQ(c.run.exitCode, 0) << c.run.err;
        ASSERT_EQ(c.overlay.size(), 5u) << c.run.out;
        EXPECT_EQ(c.overlay[0], std::string("Model = ") + k.name + " (Change[M])");
        int count = 0;
        const double worst = WorstDifference(c.picture, k.model, 0, Size, &count);
        EXPECT_GT(count, 20000) << k.name;
        EXPECT_LE(worst, k.tolerance) << k.name;
    }
}

// The pair is the current model and the next: exact | Fujii.
TEST(WorkbenchCapture, SplitViewShowsBothModelsAndADivider) {
    Capture c = RunWorkbench("split", {"M", "C"});
    ASSERT_EQ(c.run.exitCode, 0) << c.run.err;
    ASSERT_FALSE(c.overlay.empty());
    EXPECT_EQ(c.overlay[0], "Model = Oren-Nayar (exact) | Fujii Oren-Nayar (Change[M])");
    int left = 0, right = 0;
    EXPECT_LE(WorstDifference(c.picture, ExactModel, 0, Size / 2, &left), 2.0);
    EXPECT_LE(WorstDifference(c.picture, FujiiModel, Size / 2 + 1, Size, &right), 2.0);
    EXPECT_GT(left, 10000);
    EXPECT_GT(right, 10000);
    // The two models differ where the divider crosses the sphere, so the
    // halves are not one model drawn twice.
    for (int y = 0; y < 400; ++y) {
        const std::uint8_t* p = c.picture.At(Size / 2, y);
        ASSERT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << "divider at row " << y;
        ASSERT_FALSE(c.picture.At(Size / 2 - 1, y)[0] == 255 &&
                     c.picture.At(Size / 2 - 1, y)[2] == 255)
            << "the divider is one pixel wide, row " << y;
    }
}

TEST(WorkbenchCapture, DifferenceViewIsAHeatMapOfThePair) {
    Capture c = RunWorkbench("difference", {"M", "M", "M", "M", "D"}); // Lambert vs lookup
    ASSERT_EQ(c.run.exitCode, 0) << c.run.err;
    EXPECT_EQ(c.overlay[0], "Model = Lambert vs Oren-Nayar (lookup) (Change[M])");
    Capture exactPair = RunWorkbench("difference_exact", {"M", "D"}); // exact vs Fujii
    ASSERT_EQ(exactPair.run.exitCode, 0) << exactPair.run.err;
    int count = 0;
    auto heat = [](const Angles& g, double* levels) {
        double h = 0.0;
        for (int ch = 0; ch < 3; ++ch) {
            const double a = std::min(1.0, g.cosI * ExactModel(g, Rho[ch]));
            const double b = std::min(1.0, g.cosI * FujiiModel(g, Rho[ch]));
            h = std::max(h, std::fabs(a - b) * 8.0);
        }
        levels[0] = Level(3.0 * h);
        levels[1] = Level(3.0 * h - 1.0);
        levels[2] = Level(3.0 * h - 2.0);
    };
    // 8 x 3: a level of the pair's difference is 24 levels of the map.
    EXPECT_LE(WorstMiss(exactPair.picture, heat, 0, Size, &count), 8.0);
    EXPECT_GT(count, 20000);
    int hot = 0;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x)
            hot += exactPair.picture.At(x, y)[0] > 128 && exactPair.picture.At(x, y)[2] < 128;
    EXPECT_GT(hot, 1000); // the map shows something
}

// Directional albedo by the midpoint rule over the outgoing polar angle (not
// its cosine, as the program integrates) and the full azimuth.
double Albedo(const Model& model, double thetaI) {
    const int n = 400, m = 200;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double theta = 0.5 * Pi * (i + 0.5) / n;
        for (int j = 0; j < m; ++j) {
            const double phi = 2.0 * Pi * (j + 0.5) / m;
            Angles g{std::cos(thetaI), std::cos(theta), std::cos(phi),
                     std::sin(thetaI) * std::sin(theta) * std::cos(phi)};
            sum += model(g, 1.0) * std::cos(theta) * std::sin(theta);
        }
    }
    return sum * (0.5 * Pi / n) * (2.0 * Pi / m) / Pi;
}

TEST(WorkbenchCapture, EnergyLineMatchesAnIntegrationOfOurOwn) {
    struct Case {
        int presses;
        Model model;
    } cases[] = {{0, ExactModel}, {2, FujiiModel}, {3, EnergyModel}, {4, LambertModel}};
    for (const Case& k : cases) {
        std::vector<std::string> presses(size_t(k.presses), "M");
        presses.push_back("E");
        Capture c = RunWorkbench("energy_" + std::to_string(k.presses), presses);
        ASSERT_EQ(c.run.exitCode, 0) << c.run.err;
        ASSERT_EQ(c.overlay.size(), 6u) << c.run.out;
        double figures[3];
        ASSERT_EQ(std::sscanf(c.overlay[0].c_str(), "Albedo at 0/60/85 deg = %lf %lf %lf",
                              &figures[0], &figures[1], &figures[2]),
                  3)
            << c.overlay[0];
        const double angles[3] = {0.0, 60.0, 85.0};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(figures[i], Albedo(k.model, angles[i] * Pi / 180.0), 0.01)
                << c.overlay[1] << " at " << angles[i];
    }
}

// The view a user sees before any workbench key, with and without the
// workbench's effect in the folder; and after M has gone once round all five
// models, the same but for the model line.
TEST(WorkbenchCapture, DefaultViewIsUnchangedUntilAWorkbenchKey) {
    Capture without = RunWorkbench("default_without", {"A"}, false, false);
    Capture with = RunWorkbench("default_with", {"A"}, false, true);
    ASSERT_NE(without.run.exitCode, 0); // A is no key of the capture tool
    without = RunWorkbench("default_without", {"Left"}, false, false);
    with = RunWorkbench("default_with", {"Left"}, false, true);
    ASSERT_EQ(without.run.exitCode, 0) << without.run.err;
    ASSERT_EQ(with.run.exitCode, 0) << with.run.err;
    EXPECT_EQ(with.overlay, without.overlay);
    EXPECT_EQ(with.picture.rgb, without.picture.rgb);

    Capture round = RunWorkbench("default_round", {"Left", "M", "M", "M", "M", "M"}, false);
    Capture still =
        RunWorkbench("default_still", {"Left", "Z+X", "Z+X", "Z+X", "Z+X", "Z+X"}, false, false);
    ASSERT_EQ(round.run.exitCode, 0) << round.run.err;
    ASSERT_EQ(still.run.exitCode, 0) << still.run.err;
    ASSERT_EQ(round.overlay.size(), 5u);
    EXPECT_EQ(round.overlay[0], "Model = Oren-Nayar (lookup) (Change[M])");
    EXPECT_EQ(std::vector<std::string>(round.overlay.begin() + 1, round.overlay.end()),
              still.overlay);
    // Only the rows of the fifth line (its top 20 pixels above the fourth's).
    const int lineTop = Size - 100;
    int differing = 0;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            const bool same = std::equal(round.picture.At(x, y), round.picture.At(x, y) + 3,
                                         still.picture.At(x, y));
            if (y >= lineTop && y < lineTop + 20)
                differing += !same;
            else
                ASSERT_TRUE(same) << x << "," << y;
        }
    EXPECT_GT(differing, 100);
}

// Mouse actions in the frames after the presses: the cursor to (200, 200),
// a button down, the cursor by (dx, dy), the button up.
std::vector<std::string> Drag(const std::string& button, int dx, int dy, double start) {
    auto at = [&](double t) { return "@" + std::to_string(start + t); };
    return {
        "--mouse", "move:200,200" + at(0.05),
        "--mouse", button + "down" + at(0.15),
        "--mouse", "move:" + std::to_string(200 + dx) + "," + std::to_string(200 + dy) + at(0.25),
        "--mouse", button + "up" + at(0.35)};
}

// Left drag against the arrow keys (0.01 rad a pixel: 50 pixels are half a
// second of a key), the wheel against Z and X (0.1 a notch, never nearer
// than 0.5). Each run has 22 frames of 0.1 s; a hold of n frames covers the
// n frames after the first.
TEST(WorkbenchCapture, MouseTurnsTheModelAndMovesTheCamera) {
    struct Case {
        const char* name;
        std::vector<std::string> mouse;
        const char* hold; // the keys that do the same
    } cases[] = {
        {"drag_left", Drag("l", -50, 0, 0.0), "Left@0.05-0.65"},
        {"drag_up", Drag("l", 0, -30, 0.0), "Up@0.05-0.45"},
        {"drag_right_down", Drag("l", 40, 20, 0.0), "Right@0.05-0.55"},
        {"wheel_back", {"--mouse", "wheel:-5@0.05"}, "Z@0.05-0.65"},
        // 25 notches nearer stop at 0.5, and 10 back are then at 1.5.
        {"wheel_near", {"--mouse", "wheel:25@0.05", "--mouse", "wheel:-10@0.15"}, "X@0.05-1.15"},
    };
    for (const Case& k : cases) {
        std::vector<std::string> frames = {"--frames", "22"};
        std::vector<std::string> mouse = k.mouse;
        mouse.insert(mouse.end(), frames.begin(), frames.end());
        Capture byMouse = RunWorkbench("mouse_" + std::string(k.name), {}, false, false, mouse);
        std::vector<std::string> keys = {"--hold", k.hold, "--frames", "22"};
        Capture byKeys = RunWorkbench("keys_" + std::string(k.name), {}, false, false, keys);
        ASSERT_EQ(byMouse.run.exitCode, 0) << byMouse.run.err;
        ASSERT_EQ(byKeys.run.exitCode, 0) << byKeys.run.err;
        if (std::string(k.name) == "drag_right_down") {
            // Down and right together: the pitch is not what Right alone gives.
            EXPECT_NE(byMouse.picture.rgb, byKeys.picture.rgb) << k.name;
            keys = {"--hold", "Right@0.05-0.55", "--hold", "Down@0.05-0.35", "--frames", "22"};
            byKeys = RunWorkbench("keys_" + std::string(k.name), {}, false, false, keys);
        }
        int differing = 0;
        for (size_t i = 0; i < byMouse.picture.rgb.size(); ++i)
            differing += std::abs(int(byMouse.picture.rgb[i]) - int(byKeys.picture.rgb[i])) > 1;
        // The keys sum a frame's step at a time, the mouse in one step: the
        // last bits of the angles and distances may differ, and a few pixels
        // on edges with them.
        EXPECT_LT(differing, 50) << k.name;
    }
}

// A right drag of 40 pixels to the right turns the light by 0.4 rad about the
// view's vertical axis, towards the right: Lambert on the sphere shows it.
TEST(WorkbenchCapture, RightDragTurnsTheLight) {
    std::vector<std::string> drag = Drag("r", 40, 0, 0.95);
    drag.insert(drag.end(), {"--frames", "16"});
    Capture c = RunWorkbench("light", {"M", "M", "M", "M"}, true, true, drag);
    ASSERT_EQ(c.run.exitCode, 0) << c.run.err;
    ASSERT_EQ(c.overlay[0], "Model = Lambert (Change[M])");
    const double saved[3] = {Light[0], Light[1], Light[2]};
    const double a = -0.4;
    Light[0] = saved[0] * std::cos(a) + saved[2] * std::sin(a);
    Light[2] = saved[2] * std::cos(a) - saved[0] * std::sin(a);
    int count = 0;
    const double worst = WorstDifference(c.picture, LambertModel, 0, Size, &count);
    std::copy(saved, saved + 3, Light);
    EXPECT_GT(count, 20000);
    EXPECT_LE(worst, 2.0);
    EXPECT_GT(Light[0] * std::cos(a) + Light[2] * std::sin(a), Light[0]); // to the right
}

// The text chunks of a PNG file, each chunk's CRC checked on the way (the
// CRC of the PNG standard, bit by bit).
bool ReadTextChunks(const std::string& path, std::map<std::string, std::string>* text) {
    std::ifstream in(path, std::ios::binary);
    const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.size() < 8 || d.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        return false;
    auto word = [&](size_t at) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<std::uint8_t>(d[at + size_t(i)]);
        return v;
    };
    for (size_t at = 8; at + 12 <= d.size();) {
        const std::uint32_t length = word(at);
        if (at + 12 + length > d.size())
            return false;
        std::uint32_t crc = 0xFFFFFFFFu;
        for (size_t i = at + 4; i < at + 8 + length; ++i) {
            crc ^= static_cast<std::uint8_t>(d[i]);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        if ((crc ^ 0xFFFFFFFFu) != word(at + 8 + length))
            return false;
        if (d.compare(at + 4, 4, "tEXt") == 0) {
            const std::string body = d.substr(at + 8, length);
            const size_t zero = body.find('\0');
            if (zero == std::string::npos)
                return false;
            (*text)[body.substr(0, zero)] = body.substr(zero + 1);
        }
        at += 12 + length;
    }
    return true;
}

// F12 in the last frame: the demo's screenshot and the capture tool's picture
// are that frame, with the same chunks; the notice shows for two seconds.
TEST(WorkbenchCapture, ScreenshotRecordsItsSettings) {
    MediaFolder folder("workbench_screenshot");
    folder.LinkMedia("dog.x");
    folder.LinkMedia("hlsl.fx");
    folder.LinkMedia("workbench.fx");
    ToolRun run = RunIn(folder.Path(), RD_CAPTURE_TOOL,
                        {"--dt", "0.1", "--frames", "5", "--hold", "M@0.05-0.25", "--hold",
                         "F12@0.35-0.55", "--print-overlay", "out.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::istringstream out(run.out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 6u) << run.out; // the saved file's name, then five overlay lines
    const std::string name = lines[0];
    EXPECT_TRUE(std::regex_match(name, std::regex("roughdiffuse-[0-9]{8}-[0-9]{6}\\.png"))) << name;

    std::map<std::string, std::string> shot, capture;
    ASSERT_TRUE(ReadTextChunks(folder.Path() + "/" + name, &shot));
    ASSERT_TRUE(ReadTextChunks(folder.Path() + "/out.png", &capture));
    EXPECT_EQ(shot, capture);
    const std::map<std::string, std::string> want = {
        {"Roughness", "0.700000"}, {"Model", "Oren-Nayar (exact)"},
        {"Yaw", "1.570796"},       {"Pitch", "-0.412715"},
        {"Distance", "2.500000"},  {"Light", "-0.600000 2.200000 -2.000000"},
        {"Device", lines[3]},      {"Mode", lines[2]},
    };
    EXPECT_EQ(shot, want);
    Picture a, b;
    ASSERT_TRUE(LoadPicture(folder.Path() + "/" + name, &a));
    ASSERT_TRUE(LoadPicture(folder.Path() + "/out.png", &b));
    EXPECT_EQ(a.rgb, b.rgb);

    // With ROUGHDIFFUSE_SCREENSHOT_DIR (the installed launcher's), there.
    MediaFolder elsewhere("workbench_screenshot_dir");
    run = RunIn(folder.Path(), "env",
                {"ROUGHDIFFUSE_SCREENSHOT_DIR=" + elsewhere.Path(), RD_CAPTURE_TOOL, "--frames",
                 "2", "--hold", "F12@0-1", "out.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string printed = run.out.substr(0, run.out.find('\n'));
    EXPECT_EQ(printed.rfind(elsewhere.Path() + "/roughdiffuse-", 0), 0u) << printed;
    EXPECT_TRUE(std::filesystem::exists(printed)) << printed;

    // The notice, above the model line, until two seconds have passed.
    for (const char* frames : {"20", "30"}) {
        MediaFolder later(std::string("workbench_screenshot_") + frames);
        later.LinkMedia("dog.x");
        later.LinkMedia("hlsl.fx");
        run = RunIn(later.Path(), RD_CAPTURE_TOOL,
                    {"--dt", "0.1", "--frames", frames, "--hold", "F12@0.05-0.25",
                     "--print-overlay", "out.png"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::istringstream o(run.out);
        std::string first, second;
        std::getline(o, first);
        std::getline(o, second);
        if (std::string(frames) == "20")
            EXPECT_EQ(second, "Saved " + first);
        else
            EXPECT_NE(second.rfind("Saved", 0), 0u) << run.out;
    }
}

// P with the exact model: in the plot's 160 x 160 pixels in the upper right
// corner, the Lambert circle (60 pixels for pi f = 1) in grey, and the
// model's curves for 30 and 60 degrees of incidence where the formula puts
// them: the light's side to the left, 20 pixels above the bottom edge the
// surface.
TEST(WorkbenchCapture, PlotShowsTheModelBesideLambert) {
    Capture c = RunWorkbench("plot", {"M", "P"});
    ASSERT_EQ(c.run.exitCode, 0) << c.run.err;
    const double cx = Size - 80.0, cy = 140.0, unit = 60.0;
    auto near = [&](double x, double y, auto is) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int px = int(std::floor(x)) + dx, py = int(std::floor(y)) + dy;
                if (px >= 0 && px < Size && py >= 0 && py < Size && is(c.picture.At(px, py)))
                    return true;
            }
        return false;
    };
    auto grey = [](const std::uint8_t* p) {
        return p[0] == p[1] && p[1] == p[2] && p[0] > 100 && p[0] < 160;
    };
    auto yellow = [](const std::uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] < 80; };
    auto cyan = [](const std::uint8_t* p) { return p[0] < 100 && p[1] > 150 && p[2] > 200; };
    int checked = 0;
    for (int deg = -80; deg <= 80; deg += 10) {
        const double t = deg * Pi / 180.0;
        EXPECT_TRUE(near(cx + unit * std::sin(t), cy - unit * std::cos(t), grey)) << deg;
        // In the plane of incidence: azimuth 0 on the light's side, pi beyond.
        auto value = [&](double incidence) {
            const double ti = incidence * Pi / 180.0;
            Angles g{std::cos(ti), std::cos(std::fabs(t)), deg < 0 ? 1.0 : -1.0, 0.0};
            return std::min(OrenNayar(g) * unit, 78.0);
        };
        const double r30 = value(30.0), r60 = value(60.0);
        if (std::fabs(r30 - r60) < 5.0 || std::fabs(r30 - unit) < 4.0 ||
            std::fabs(r60 - unit) < 4.0)
            continue;
        ++checked;
        EXPECT_TRUE(near(cx + r30 * std::sin(t), cy - r30 * std::cos(t), yellow)) << deg;
        EXPECT_TRUE(near(cx + r60 * std::sin(t), cy - r60 * std::cos(t), cyan)) << deg;
    }
    EXPECT_GT(checked, 3);
    // Nothing of it outside its square.
    for (int y = 0; y < 160; ++y)
        EXPECT_FALSE(yellow(c.picture.At(Size - 161, y)) || grey(c.picture.At(Size - 161, y)));
}

// A lumpy, lopsided ball (so that a mirrored or inside-out load shows), as
// vertices with normals and triangles, in Direct3D's left-handed axes with
// clockwise front faces.
struct Shape {
    std::vector<std::array<double, 6>> vertices; // position, normal
    std::vector<std::array<int, 3>> faces;
};

Shape Lump() {
    Shape shape;
    const int slices = 48, stacks = 24;
    auto point = [](double theta, double phi) {
        const double r =
            0.4 + 0.08 * std::sin(3.0 * phi) * std::sin(theta) + 0.05 * std::cos(theta);
        return std::array<double, 3>{0.1 + r * std::sin(theta) * std::cos(phi),
                                     0.5 + r * std::cos(theta),
                                     r * std::sin(theta) * std::sin(phi)};
    };
    for (int i = 0; i <= stacks; ++i)
        for (int j = 0; j <= slices; ++j) {
            const double theta = Pi * i / stacks, phi = 2.0 * Pi * j / slices, h = 1e-4;
            const auto p = point(theta, phi);
            // The normal from the surface's two tangents (the poles by the
            // radial direction).
            const auto a = point(theta + h, phi), b = point(theta, phi + h);
            double t1[3], t2[3], n[3];
            for (int k = 0; k < 3; ++k) {
                t1[k] = a[size_t(k)] - p[size_t(k)];
                t2[k] = b[size_t(k)] - p[size_t(k)];
            }
            // t2 x t1 points outwards.
            n[0] = t2[1] * t1[2] - t2[2] * t1[1];
            n[1] = t2[2] * t1[0] - t2[0] * t1[2];
            n[2] = t2[0] * t1[1] - t2[1] * t1[0];
            double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (len < 1e-12) {
                n[0] = 0.0;
                n[1] = i == 0 ? 1.0 : -1.0;
                n[2] = 0.0;
                len = 1.0;
            }
            shape.vertices.push_back({p[0], p[1], p[2], n[0] / len, n[1] / len, n[2] / len});
        }
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            const int a = i * (slices + 1) + j, b = a + slices + 1;
            shape.faces.push_back({a, a + 1, b});
            shape.faces.push_back({a + 1, b + 1, b});
        }
    return shape;
}

std::string LumpX(const Shape& s) {
    std::ostringstream x;
    x.precision(9);
    x << "xof 0303txt 0032\nMesh Lump {\n" << s.vertices.size() << ";\n";
    for (size_t i = 0; i < s.vertices.size(); ++i)
        x << s.vertices[i][0] << ";" << s.vertices[i][1] << ";" << s.vertices[i][2]
          << (i + 1 < s.vertices.size() ? ";,\n" : ";;\n");
    auto faces = [&] {
        x << s.faces.size() << ";\n";
        for (size_t i = 0; i < s.faces.size(); ++i)
            x << "3;" << s.faces[i][0] << "," << s.faces[i][1] << "," << s.faces[i][2]
              << (i + 1 < s.faces.size() ? ";,\n" : ";;\n");
    };
    faces();
    x << "MeshNormals {\n" << s.vertices.size() << ";\n";
    for (size_t i = 0; i < s.vertices.size(); ++i)
        x << s.vertices[i][3] << ";" << s.vertices[i][4] << ";" << s.vertices[i][5]
          << (i + 1 < s.vertices.size() ? ";,\n" : ";;\n");
    faces();
    x << "}\nMeshMaterialList {\n1;\n" << s.faces.size() << ";\n";
    for (size_t f = 0; f < s.faces.size(); ++f)
        x << "0" << (f + 1 < s.faces.size() ? ",\n" : ";\n");
    x << "Material Surface {\n0.7;0.5;0.3;1.0;;\n8.0;\n0.0;0.0;0.0;;\n0.0;0.0;0.0;;\n}\n}\n}\n";
    return x.str();
}

// OBJ is right-handed with counter-clockwise front faces: z and the order of
// each face's corners are turned round.
std::string LumpObj(const Shape& s) {
    std::ostringstream o;
    o.precision(9);
    o << "mtllib lump.mtl\nusemtl surface\n";
    for (const auto& v : s.vertices)
        o << "v " << v[0] << " " << v[1] << " " << -v[2] << "\nvn " << v[3] << " " << v[4] << " "
          << -v[5] << "\n";
    for (const auto& f : s.faces)
        o << "f " << f[2] + 1 << "//" << f[2] + 1 << " " << f[1] + 1 << "//" << f[1] + 1 << " "
          << f[0] + 1 << "//" << f[0] + 1 << "\n";
    return o.str();
}

// PLY, ASCII, with normals; right-handed like OBJ. It has no materials.
std::string LumpPly(const Shape& s) {
    std::ostringstream o;
    o.precision(9);
    o << "ply\nformat ascii 1.0\nelement vertex " << s.vertices.size()
      << "\nproperty float x\nproperty float y\nproperty float z\n"
      << "property float nx\nproperty float ny\nproperty float nz\n"
      << "element face " << s.faces.size()
      << "\nproperty list uchar int vertex_indices\nend_header\n";
    for (const auto& v : s.vertices)
        o << v[0] << " " << v[1] << " " << -v[2] << " " << v[3] << " " << v[4] << " " << -v[5]
          << "\n";
    for (const auto& f : s.faces)
        o << "3 " << f[2] << " " << f[1] << " " << f[0] << "\n";
    return o.str();
}

std::string Base64(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t v = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            v |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size())
            v |= std::uint8_t(bytes[i + 2]);
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[v & 63] : '=';
    }
    return out;
}

// glTF 2.0 with its buffer in a data URI; right-handed like OBJ.
std::string LumpGltf(const Shape& s) {
    std::string positions, normals, indices;
    auto put = [](std::string& to, auto value) {
        to.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (const auto& v : s.vertices) {
        const float p[3] = {float(v[0]), float(v[1]), float(-v[2])};
        for (int k = 0; k < 3; ++k) {
            put(positions, p[k]);
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
        put(normals, float(v[3]));
        put(normals, float(v[4]));
        put(normals, float(-v[5]));
    }
    for (const auto& f : s.faces)
        for (int k : {2, 1, 0})
            put(indices, std::uint32_t(f[size_t(k)]));
    const std::string all = positions + normals + indices;
    std::ostringstream g;
    g.precision(9);
    g << R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
      << R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1},"indices":2,"material":0}]}],)"
      << R"("materials":[{"pbrMetallicRoughness":{"baseColorFactor":[0.7,0.5,0.3,1.0]}}],)"
      << R"("buffers":[{"byteLength":)" << all.size()
      << R"(,"uri":"data:application/octet-stream;base64,)" << Base64(all) << R"("}],)"
      << R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":)" << positions.size() << "},"
      << R"({"buffer":0,"byteOffset":)" << positions.size() << R"(,"byteLength":)" << normals.size()
      << "},"
      << R"({"buffer":0,"byteOffset":)" << positions.size() + normals.size() << R"(,"byteLength":)"
      << indices.size() << "}],"
      << R"("accessors":[{"bufferView":0,"componentType":5126,"count":)" << s.vertices.size()
      << R"(,"type":"VEC3","min":[)" << lo[0] << "," << lo[1] << "," << lo[2] << R"(],"max":[)"
      << hi[0] << "," << hi[1] << "," << hi[2] << "]},"
      << R"({"bufferView":1,"componentType":5126,"count":)" << s.vertices.size()
      << R"(,"type":"VEC3"},)"
      << R"({"bufferView":2,"componentType":5125,"count":)" << s.faces.size() * 3
      << R"(,"type":"SCALAR"}]})";
    return g.str();
}

// The same lump as X (our loader), as OBJ and as glTF (both through the
// scene loader) draws the same pixels; a file that does not read is
// reported by name.
TEST(WorkbenchCapture, ModelFilesOfOtherFormatsDrawAsTheirXFile) {
    const Shape lump = Lump();
    auto shot = [&](const std::string& name, const std::string& file, const std::string& text,
                    const std::string& extraFile = "", const std::string& extraText = "") {
        MediaFolder folder("workbench_model_" + name);
        folder.LinkMedia("dog.x");
        folder.LinkMedia("hlsl.fx");
        folder.WriteFile(file, text);
        if (!extraFile.empty())
            folder.WriteFile(extraFile, extraText);
        return CaptureIn(folder.Path(), RD_CAPTURE_TOOL,
                         {"--frames", "2", "--model", folder.Path() + "/" + file, "out.png"});
    };
    const Capture x = shot("x", "lump.x", LumpX(lump));
    ASSERT_EQ(x.run.exitCode, 0) << x.run.err;
    int lit = 0;
    for (int y = 0; y < 380; ++y)
        for (int i = 0; i < Size; ++i)
            lit += x.picture.At(i, y)[0] > 0x30;
    EXPECT_GT(lit, 15000);
    const Capture obj =
        shot("obj", "lump.obj", LumpObj(lump), "lump.mtl", "newmtl surface\nKd 0.7 0.5 0.3\n");
    const Capture gltf = shot("gltf", "lump.gltf", LumpGltf(lump));
    for (const Capture* c : {&obj, &gltf}) {
        ASSERT_EQ(c->run.exitCode, 0) << c->run.err;
        int differing = 0, worst = 0;
        for (size_t i = 0; i < x.picture.rgb.size(); ++i) {
            const int d = std::abs(int(c->picture.rgb[i]) - int(x.picture.rgb[i]));
            worst = std::max(worst, d);
            differing += d > 0;
        }
        EXPECT_LE(worst, 2);
        EXPECT_LT(differing, 200);
    }

    // PLY has no colour: the same pixels are covered, in whatever grey the
    // importer's default material gives.
    const Capture ply = shot("ply", "lump.ply", LumpPly(lump));
    ASSERT_EQ(ply.run.exitCode, 0) << ply.run.err;
    int coverMismatch = 0;
    for (int y = 0; y < 380; ++y)
        for (int i = 0; i < Size; ++i) {
            auto background = [](const std::uint8_t* p) {
                return p[0] == 0x20 && p[1] == 0x20 && p[2] == 0x40;
            };
            coverMismatch += background(x.picture.At(i, y)) != background(ply.picture.At(i, y));
        }
    EXPECT_LT(coverMismatch, 20);

    const Capture broken = shot("broken", "broken.obj", "f 1 2 3 4 5\nthis is no model\n");
    EXPECT_EQ(broken.run.exitCode, 1);
    EXPECT_NE(broken.run.err.find("broken.obj"), std::string::npos) << broken.run.err;
    MediaFolder none("workbench_model_none");
    none.LinkMedia("hlsl.fx");
    ToolRun run = RunIn(none.Path(), RD_CAPTURE_TOOL, {"--model", "nowhere.gltf", "out.png"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("nowhere.gltf"), std::string::npos) << run.err;
    // The program takes the model from its command line the same way (its
    // boxes are answered and it ends with 0).
    run = RunIn(none.Path(), RD_PROGRAM, {"nowhere.gltf"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.err.find("nowhere.gltf"), std::string::npos) << run.err;
}

TEST(WorkbenchCapture, HelpAndVersionOnBothPrograms) {
    MediaFolder folder("workbench_help");
    for (const char* program : {RD_CAPTURE_TOOL, RD_PROGRAM}) {
        ToolRun help = RunIn(folder.Path(), program, {"--help"});
        EXPECT_EQ(help.exitCode, 0) << program;
        EXPECT_EQ(help.out.rfind("usage: ", 0), 0u) << program << ": " << help.out;
        EXPECT_TRUE(help.err.empty()) << help.err;
        ToolRun version = RunIn(folder.Path(), program, {"--version"});
        EXPECT_EQ(version.exitCode, 0) << program;
        EXPECT_TRUE(std::regex_match(
            version.out, std::regex("roughdiffuse(-capture)? [0-9]+\\.[0-9]+\\.[0-9]+\n")))
            << version.out;
    }
    ToolRun unknown = RunIn(folder.Path(), RD_PROGRAM, {"--frobnicate"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("--frobnicate"), std::string::npos) << unknown.err;
}

// The tool laid out as installed (bin/, the shader compiler's module in its
// library folder, share/roughdiffuse/), run from a folder without media: it
// draws the installed dog and writes where it was asked to.
TEST(WorkbenchCapture, CaptureToolFindsTheInstalledMedia) {
    namespace fs = std::filesystem;
    MediaFolder root("workbench_installed");
    const fs::path prefix = root.Path();
    const fs::path module = prefix / RD_SHADER_MODULE_INSTALL_DIR / "librd_shader_compiler.so";
    fs::create_directories(prefix / "bin");
    fs::create_directories(module.parent_path());
    fs::create_directories(prefix / "share/roughdiffuse");
    fs::create_directories(prefix / "elsewhere");
    fs::copy_file(RD_CAPTURE_TOOL, prefix / "bin/roughdiffuse-capture");
    for (const char* file : {"dog.x", "hlsl.fx", "workbench.fx"})
        fs::create_symlink(fs::path(RD_MEDIA_DIR) / file, prefix / "share/roughdiffuse" / file);

    // Without its module the tool compiles nothing, and says which file it
    // lacks (the module is found through the tool's own run path, not the
    // build folder's).
    ToolRun run = RunIn((prefix / "elsewhere").string(),
                        (prefix / "bin/roughdiffuse-capture").string(), {"out.png"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("librd_shader_compiler.so cannot be loaded"), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(prefix / "elsewhere/out.png"));

    fs::create_symlink(RD_SHADER_MODULE, module);
    run = RunIn((prefix / "elsewhere").string(), (prefix / "bin/roughdiffuse-capture").string(),
                {"--print-overlay", "out.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Picture picture;
    EXPECT_TRUE(LoadPicture((prefix / "elsewhere/out.png").string(), &picture));
    EXPECT_EQ(picture.width, Size);
    EXPECT_FALSE(fs::exists(prefix / "share/roughdiffuse/out.png"));

    // Without media anywhere, the usual report names the file.
    fs::remove(prefix / "share/roughdiffuse/dog.x");
    run = RunIn((prefix / "elsewhere").string(), (prefix / "bin/roughdiffuse-capture").string(),
                {"out2.png"});
    EXPECT_EQ(run.exitCode, 1);
}

} // namespace
