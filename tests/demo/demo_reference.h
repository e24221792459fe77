// What the demo's frame must hand its effect, worked out here in double
// precision from the definitions of the view and the shading: the model
// lowered by half a unit and turned about y, then about x; a camera on the
// -z axis at the given distance looking at the origin; a 45 degree vertical
// field of view from z = 1 to z = 100; the light direction (-0.6, 2.2, -2.0)
// fixed in the world; the Oren-Nayar coefficients of the roughness. Nothing
// here calls the demo or the D3DX maths it uses.
#pragma once

#include <cmath>

namespace demo_reference {

struct Mat4 {
    double m[4][4] = {};
};

inline Mat4 Multiply(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

struct Vec3 {
    double x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline double Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Vec3 Normalize(Vec3 a) {
    return a * (1.0 / std::sqrt(Dot(a, a)));
}

constexpr double StartYaw = 1.5707963705062866;   // pi/2 as a float
constexpr double StartPitch = -0.412715345621109; // as a float
constexpr double StartDistance = 2.5;
constexpr double StartRoughness = 0.699999988079071; // 0.7 as a float
constexpr double ModelLowering = 0.5;
const Vec3 LightDirection = {-0.6, 2.2, -2.0};

// The model's turn, for row vectors: p' = p R, R = RotationY(yaw) RotationX(pitch).
inline Mat4 Turn(double yaw, double pitch) {
    const double cy = std::cos(yaw), sy = std::sin(yaw);
    const double cx = std::cos(pitch), sx = std::sin(pitch);
    Mat4 ry, rx;
    ry.m[0][0] = cy, ry.m[0][2] = -sy, ry.m[1][1] = 1, ry.m[2][0] = sy, ry.m[2][2] = cy;
    ry.m[3][3] = 1;
    rx.m[0][0] = 1, rx.m[1][1] = cx, rx.m[1][2] = sx, rx.m[2][1] = -sx, rx.m[2][2] = cx;
    rx.m[3][3] = 1;
    return Multiply(ry, rx);
}

// Model space to clip space: lowered, turned, seen from (0, 0, -distance),
// projected for the given aspect (width / height).
inline Mat4 ModelToClip(double yaw, double pitch, double distance, double aspect) {
    Mat4 lower;
    for (int i = 0; i < 4; ++i)
        lower.m[i][i] = 1;
    lower.m[3][1] = -ModelLowering;
    Mat4 view;
    for (int i = 0; i < 4; ++i)
        view.m[i][i] = 1;
    view.m[3][2] = distance;
    const double ys = 1.0 / std::tan(3.14159265358979323846 / 8), zn = 1, zf = 100;
    Mat4 projection;
    projection.m[0][0] = ys / aspect;
    projection.m[1][1] = ys;
    projection.m[2][2] = zf / (zf - zn);
    projection.m[2][3] = 1;
    projection.m[3][2] = -zn * zf / (zf - zn);
    return Multiply(Multiply(Multiply(lower, Turn(yaw, pitch)), view), projection);
}

// A world-space point or direction back in model space: undo the turn (its
// transpose), then, for a point, the lowering.
inline Vec3 WorldToModel(Vec3 p, double yaw, double pitch, bool point) {
    const Mat4 r = Turn(yaw, pitch);
    Vec3 q = {p.x * r.m[0][0] + p.y * r.m[0][1] + p.z * r.m[0][2],
              p.x * r.m[1][0] + p.y * r.m[1][1] + p.z * r.m[1][2],
              p.x * r.m[2][0] + p.y * r.m[2][1] + p.z * r.m[2][2]};
    if (point)
        q.y += ModelLowering;
    return q;
}

inline Vec3 LightInModel(double yaw, double pitch) {
    return WorldToModel(LightDirection, yaw, pitch, false);
}
inline Vec3 EyeInModel(double yaw, double pitch, double distance) {
    return WorldToModel({0, 0, -distance}, yaw, pitch, true);
}

struct Coefficients {
    double a;
    double b;
};
inline Coefficients OrenNayarCoefficients(double sigma) {
    const double s2 = sigma * sigma;
    return {1.0 - 0.5 * s2 / (s2 + 0.33), 0.45 * s2 / (s2 + 0.09)};
}

// Oren-Nayar diffuse radiance factor for unit normal n, unit direction to
// the light l and unit direction to the eye v:
// cos ti (A + B max(0, cos(phi_i - phi_r)) sin(alpha) tan(beta)).
inline double OrenNayar(Vec3 n, Vec3 l, Vec3 v, Coefficients c) {
    const double cosI = Dot(n, l), cosR = Dot(n, v);
    if (cosI <= 0)
        return 0;
    const double ti = std::acos(std::fmin(1.0, cosI));
    const double tr = std::acos(std::fmax(-1.0, std::fmin(1.0, cosR)));
    const Vec3 lt = l - n * cosI, vt = v - n * cosR;
    const double lengths = std::sqrt(Dot(lt, lt) * Dot(vt, vt));
    const double cosPhi = lengths > 1e-9 ? Dot(lt, vt) / lengths : 0.0;
    const double alpha = std::fmax(ti, tr), beta = std::fmin(ti, tr);
    return cosI * (c.a + c.b * std::fmax(0.0, cosPhi) * std::sin(alpha) * std::tan(beta));
}

} // namespace demo_reference
