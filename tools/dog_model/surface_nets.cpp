/*
 * Turns the zero level of a scalar field, negative inside, into an indexed triangle mesh.
 * Polygonise samples the field once per grid point, then places one vertex in each cell whose
 * edges change sign and records its index in a per-cell table. Only when that table is complete
 * can the last three passes, one per axis, look up the four cells around each crossed edge and
 * join their vertices. FieldGradient serves both the vertex placement and the normals.
 */
#include "surface_nets.h"

#include <array>
#include <cmath>

namespace dog {

// Central differences: each component is the field's change across 2 * step divided by that
// distance, at a cost of six field calls. The result is not normalised, because Polygonise needs
// its true length for the step onto the surface.
Vec3 FieldGradient(const std::function<double(Vec3)>& field, Vec3 p, double step) {
    Vec3 dx{step, 0, 0}, dy{0, step, 0}, dz{0, 0, step};
    return Vec3{field(p + dx) - field(p - dx), field(p + dy) - field(p - dy),
                field(p + dz) - field(p - dz)} *
           (0.5 / step);
}

TriangleMesh Polygonise(const std::function<double(Vec3)>& field, const Grid& g) {
    auto at = [&](int i, int j, int k) {
        return g.origin + Vec3{i * g.cellSize, j * g.cellSize, k * g.cellSize};
    };
    // x runs fastest, then y, then z. The cast to size_t comes first so that the products are not
    // computed in int.
    auto sampleIndex = [&](int i, int j, int k) { return (size_t(k) * g.ny + j) * g.nx + i; };
    std::vector<double> values(size_t(g.nx) * g.ny * g.nz);
    for (int k = 0; k < g.nz; ++k)
        for (int j = 0; j < g.ny; ++j)
            for (int i = 0; i < g.nx; ++i)
                values[sampleIndex(i, j, k)] = field(at(i, j, k));

    // Cells are indexed by their lowest sample.
    const int cx = g.nx - 1, cy = g.ny - 1, cz = g.nz - 1;
    // Same order as sampleIndex, but with cell counts, which are one lower per axis, so the two
    // indices are not interchangeable.
    auto cellIndex = [&](int i, int j, int k) { return (size_t(k) * cy + j) * cx + i; };
    // -1 marks a cell without a vertex.
    std::vector<int32_t> cellVertex(size_t(cx) * cy * cz, -1);

    // Each row holds the offsets of an edge's two end corners from the cell's lowest sample: four
    // edges along x, then four along y, then four along z.
    static constexpr std::array<std::array<int, 6>, 12> edges = {{
        {0, 0, 0, 1, 0, 0},
        {0, 1, 0, 1, 1, 0},
        {0, 0, 1, 1, 0, 1},
        {0, 1, 1, 1, 1, 1},
        {0, 0, 0, 0, 1, 0},
        {1, 0, 0, 1, 1, 0},
        {0, 0, 1, 0, 1, 1},
        {1, 0, 1, 1, 1, 1},
        {0, 0, 0, 0, 0, 1},
        {1, 0, 0, 1, 0, 1},
        {0, 1, 0, 0, 1, 1},
        {1, 1, 0, 1, 1, 1},
    }};

    TriangleMesh mesh;
    const double step = g.cellSize * 0.25;
    for (int k = 0; k < cz; ++k)
        for (int j = 0; j < cy; ++j)
            for (int i = 0; i < cx; ++i) {
                Vec3 sum;
                int crossings = 0;
                for (const auto& e : edges) {
                    double a = values[sampleIndex(i + e[0], j + e[1], k + e[2])];
                    double b = values[sampleIndex(i + e[3], j + e[4], k + e[5])];
                    // A value of exactly zero counts as outside. The quad passes below use the
                    // same test, so the cells around a crossed edge have their vertices.
                    if ((a < 0) == (b < 0))
                        continue;
                    // Linear zero crossing: a = -0.002 and b = 0.006 give t = 0.25. The signs
                    // differ here, so a - b can't be zero.
                    double t = a / (a - b);
                    Vec3 pa = at(i + e[0], j + e[1], k + e[2]);
                    Vec3 pb = at(i + e[3], j + e[4], k + e[5]);
                    sum = sum + pa + (pb - pa) * t;
                    ++crossings;
                }
                if (crossings == 0)
                    continue;
                Vec3 p = sum * (1.0 / crossings);
                // Pull the vertex onto the surface, staying within its cell's reach.
                for (int n = 0; n < 4; ++n) {
                    // A Newton step along the gradient: a field value of 0.002 with a gradient of
                    // length 2 moves p by 0.001. A nearly flat gradient ends the loop before the
                    // division.
                    Vec3 grad = FieldGradient(field, p, step);
                    double g2 = Dot(grad, grad);
                    if (g2 < 1e-12)
                        break;
                    Vec3 move = grad * (-field(p) / g2);
                    // An overlong step is discarded and p stays where the previous one left it.
                    if (Length(move) > g.cellSize)
                        break;
                    p = p + move;
                }
                // The index is taken before the push, and positions and normals grow together so
                // that one index serves both.
                cellVertex[cellIndex(i, j, k)] = int32_t(mesh.positions.size());
                mesh.positions.push_back(p);
                mesh.normals.push_back(Normalize(FieldGradient(field, p, step)));
            }

    // The four cells must come in order around the edge, so that q[0]-q[2] and q[1]-q[3] are the
    // diagonals.
    auto emitQuad = [&](std::array<int32_t, 4> q) {
        for (int32_t v : q)
            if (v < 0)
                return;
        // Split along the shorter diagonal.
        const auto& P = mesh.positions;
        std::array<std::array<int32_t, 3>, 2> tris;
        if (Length(P[q[0]] - P[q[2]]) <= Length(P[q[1]] - P[q[3]]))
            tris = {{{q[0], q[1], q[2]}, {q[0], q[2], q[3]}}};
        else
            tris = {{{q[0], q[1], q[3]}, {q[1], q[2], q[3]}}};
        for (auto t : tris) {
            Vec3 a = P[t[0]], b = P[t[1]], c = P[t[2]];
            // The summed vertex normals point outwards and decide the winding, so callers need not
            // reverse the quad according to which end of the edge is inside.
            Vec3 outward = mesh.normals[t[0]] + mesh.normals[t[1]] + mesh.normals[t[2]];
            if (Dot(Cross(b - a, c - a), outward) < 0)
                std::swap(t[1], t[2]);
            mesh.indices.insert(mesh.indices.end(),
                                {uint32_t(t[0]), uint32_t(t[1]), uint32_t(t[2])});
        }
    };

    // Each crossed grid edge joins the four cells around it.
    for (int k = 1; k < cz; ++k)
        for (int j = 1; j < cy; ++j)
            for (int i = 0; i < cx; ++i) { // edges along x
                // Both axes across the edge start at 1 because cells j - 1 and k - 1 are read.
                // Edges on the grid's outer faces get no quad, so a surface that reaches them is
                // left open there.
                bool a = values[sampleIndex(i, j, k)] < 0;
                if (a != (values[sampleIndex(i + 1, j, k)] < 0))
                    emitQuad({cellVertex[cellIndex(i, j - 1, k - 1)],
                              cellVertex[cellIndex(i, j, k - 1)], cellVertex[cellIndex(i, j, k)],
                              cellVertex[cellIndex(i, j - 1, k)]});
            }
    for (int k = 1; k < cz; ++k)
        for (int j = 0; j < cy; ++j)
            for (int i = 1; i < cx; ++i) { // edges along y
                bool a = values[sampleIndex(i, j, k)] < 0;
                if (a != (values[sampleIndex(i, j + 1, k)] < 0))
                    emitQuad({cellVertex[cellIndex(i - 1, j, k - 1)],
                              cellVertex[cellIndex(i, j, k - 1)], cellVertex[cellIndex(i, j, k)],
                              cellVertex[cellIndex(i - 1, j, k)]});
            }
    for (int k = 0; k < cz; ++k)
        for (int j = 1; j < cy; ++j)
            for (int i = 1; i < cx; ++i) { // edges along z
                bool a = values[sampleIndex(i, j, k)] < 0;
                if (a != (values[sampleIndex(i, j, k + 1)] < 0))
                    emitQuad({cellVertex[cellIndex(i - 1, j - 1, k)],
                              cellVertex[cellIndex(i, j - 1, k)], cellVertex[cellIndex(i, j, k)],
                              cellVertex[cellIndex(i - 1, j, k)]});
            }
    return mesh;
}

} // namespace dog
