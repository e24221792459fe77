#include "dog_shape.h"

#include <algorithm>

namespace dog {
namespace {

double Ellipsoid(Vec3 p, Vec3 centre, Vec3 radii) {
    // A distance bound that is exact on the surface and good enough near it.
    Vec3 q = p - centre;
    double k0 = Length(q / radii);
    double k1 = Length(q / (radii * radii));
    return k1 > 0 ? k0 * (k0 - 1.0) / k1 : -std::min({radii.x, radii.y, radii.z});
}

double Capsule(Vec3 p, Vec3 a, Vec3 b, double ra, double rb) {
    Vec3 ab = b - a;
    double h = std::clamp(Dot(p - a, ab) / Dot(ab, ab), 0.0, 1.0);
    return Length(p - (a + ab * h)) - (ra + (rb - ra) * h);
}

double SmoothMin(double a, double b, double k) {
    double h = std::clamp(0.5 + 0.5 * (b - a) / k, 0.0, 1.0);
    return b + (a - b) * h - k * h * (1.0 - h);
}

double Body(Vec3 p) {
    const double blend = 0.05;
    double d = Ellipsoid(p, {0, 0.53, 0.13}, {0.15, 0.16, 0.19});               // chest
    d = SmoothMin(d, Ellipsoid(p, {0, 0.53, -0.15}, {0.13, 0.13, 0.2}), blend); // loins
    // Neck and head.
    d = SmoothMin(d, Capsule(p, {0, 0.6, 0.22}, {0, 0.74, 0.32}, 0.085, 0.07), blend);
    d = SmoothMin(d, Ellipsoid(p, {0, 0.79, 0.35}, {0.095, 0.095, 0.11}), 0.04);
    // Snout, narrowing to the nose.
    d = SmoothMin(d, Capsule(p, {0, 0.77, 0.4}, {0, 0.735, 0.52}, 0.06, 0.04), 0.03);
    // Drooping ears.
    for (double side : {-1.0, 1.0}) {
        Vec3 top{side * 0.07, 0.86, 0.31};
        Vec3 tip{side * 0.11, 0.72, 0.29};
        d = SmoothMin(d, Capsule(p, top, tip, 0.03, 0.025), 0.02);
    }
    // Legs with paws: front pair under the chest, hind pair under the loins.
    for (double side : {-1.0, 1.0}) {
        double x = side * 0.075;
        d = SmoothMin(d, Capsule(p, {x, 0.48, 0.19}, {x, 0.05, 0.2}, 0.056, 0.044), 0.04);
        d = SmoothMin(d, Ellipsoid(p, {x, 0.03, 0.225}, {0.045, 0.035, 0.065}), 0.03);
        d = SmoothMin(d, Capsule(p, {x, 0.48, -0.2}, {x, 0.26, -0.25}, 0.07, 0.05), 0.04);
        d = SmoothMin(d, Capsule(p, {x, 0.26, -0.25}, {x, 0.05, -0.22}, 0.05, 0.042), 0.03);
        d = SmoothMin(d, Ellipsoid(p, {x, 0.03, -0.195}, {0.043, 0.035, 0.062}), 0.03);
    }
    // Tail, raised and curving back.
    d = SmoothMin(d, Capsule(p, {0, 0.6, -0.3}, {0, 0.68, -0.4}, 0.035, 0.028), 0.03);
    d = SmoothMin(d, Capsule(p, {0, 0.68, -0.4}, {0, 0.8, -0.45}, 0.028, 0.018), 0.01);
    return d;
}

} // namespace

ShapeSample SampleDog(Vec3 p) {
    double coat = Body(p);
    double nose = Ellipsoid(p, {0, 0.74, 0.555}, {0.034, 0.028, 0.028});
    double eyes = 1e9;
    for (double side : {-1.0, 1.0})
        eyes = std::min(eyes, Ellipsoid(p, {side * 0.052, 0.82, 0.425}, {0.022, 0.024, 0.022}));

    ShapeSample s{coat, Part::Coat};
    // Nose and eyes sit on the coat with a tight blend so they stay distinct.
    double d = SmoothMin(coat, nose, 0.008);
    d = SmoothMin(d, eyes, 0.006);
    if (nose < coat && nose <= eyes)
        s.part = Part::Nose;
    else if (eyes < coat)
        s.part = Part::Eyes;
    // The floor cuts the paws flat.
    s.distance = std::max(d, -p.y);
    return s;
}

} // namespace dog
