// Polygonises a distance field on a regular grid with surface nets: one vertex
// per cell that the surface crosses, pulled onto the surface, and one quad
// (two triangles) per crossed grid edge. Vertex normals are the field's
// normalised gradient, so shading is smooth.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "vec3.h"

namespace dog {

struct TriangleMesh {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<uint32_t> indices; // three per triangle
};

struct Grid {
    Vec3 origin;     // lowest corner
    double cellSize; // edge length of a cell
    int nx, ny, nz;  // sample counts per axis
};

// Triangles are wound clockwise when seen from outside in a left-handed frame
// (the cross product (b - a) x (c - a) points out of the surface), which is
// what Direct3D keeps with its default counter-clockwise culling.
TriangleMesh Polygonise(const std::function<double(Vec3)>& field, const Grid& grid);

Vec3 FieldGradient(const std::function<double(Vec3)>& field, Vec3 p, double step);

} // namespace dog
