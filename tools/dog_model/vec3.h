// The little vector algebra the dog generator needs.
#pragma once

#include <cmath>

namespace dog {

// Components default to zero, which Polygonise relies on when it starts a sum from a plain Vec3.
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
inline Vec3 operator*(Vec3 a, Vec3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
// Divides component by component, so every component of b must be nonzero for a finite result.
inline Vec3 operator/(Vec3 a, Vec3 b) {
    return {a.x / b.x, a.y / b.y, a.z / b.z};
}
inline double Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(Vec3 a) {
    return std::sqrt(Dot(a, a));
}
// A zero vector has no direction and yields +y instead of dividing by zero, so the result has unit
// length even where a gradient vanishes.
inline Vec3 Normalize(Vec3 a) {
    double len = Length(a);
    return len > 0 ? a * (1.0 / len) : Vec3{0, 1, 0};
}

} // namespace dog
