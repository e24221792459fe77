/*
 * Builds a latitude-longitude sphere once, writes it out as X file text and intersects rays with
 * the same triangles. The constructor fills the vertex, face and cell tables, which the two const
 * methods then only read, so the drawn mesh and the traced one agree up to the text's rounding.
 * Positions and normals share one index, and the cell table lets a ray start with the faces near
 * its entry into the ideal sphere.
 */
#include "sphere_model.h"

#include <cmath>
#include <cstdio>
#include <utility>

using demo_reference::Cross;
using demo_reference::Dot;
using demo_reference::Normalize;
using demo_reference::Vec3;

namespace {

constexpr double Pi = 3.14159265358979323846;

} // namespace

SphereModel::SphereModel() {
    // Both loops include their end value, giving 41 * 81 vertices: the column at 2 pi repeats the
    // one at 0, and Vertex() relies on this row-by-row order.
    for (int s = 0; s <= Stacks; ++s)
        for (int j = 0; j <= Slices; ++j) {
            const double theta = Pi * s / Stacks, phi = 2 * Pi * j / Slices;
            const Vec3 n = {std::sin(theta) * std::cos(phi), std::cos(theta),
                            std::sin(theta) * std::sin(phi)};
            normals_.push_back(n);
            positions_.push_back(centre + n * radius);
        }
    cellFaces_.assign(Stacks * Slices, -1);
    auto add = [&](int a, int b, int c, int material) {
        // Front faces turn clockwise as the eye sees them (the device culls
        // the counter-clockwise ones): with left-handed coordinates the edge
        // cross product then points out of the sphere.
        const Vec3 out = positions_[a] + positions_[b] + positions_[c] - centre * 3;
        if (Dot(Cross(positions_[b] - positions_[a], positions_[c] - positions_[a]), out) < 0)
            std::swap(b, c);
        faces_.push_back({{a, b, c}, material});
    };
    for (int s = 0; s < Stacks; ++s)
        for (int j = 0; j < Slices; ++j) {
            const int material = s < Stacks / 2 ? 0 : 1;
            cellFaces_[s * Slices + j] = static_cast<int>(faces_.size());
            const int a = Vertex(s, j), b = Vertex(s, j + 1), c = Vertex(s + 1, j),
                      d = Vertex(s + 1, j + 1);
            // In the top row a and b both sit on the pole, and in the bottom row c and d do, so
            // one triangle of the cell would have no area and is left out. Row 0 thus has 80
            // faces, and cell (1, 0) starts at face 80.
            if (s > 0)
                add(a, b, d, material);
            if (s < Stacks - 1)
                add(a, d, c, material);
        }
}

std::string SphereModel::XFileText() const {
    std::string text = "xof 0303txt 0032\n\nMesh Sphere {\n";
    // Must hold the longest piece, the material block of 141 characters; snprintf would silently
    // cut a longer one.
    char line[160];
    auto sep = [](size_t i, size_t n) { return i + 1 < n ? ",\n" : ";\n"; };
    auto vectors = [&](const std::vector<Vec3>& list) {
        std::snprintf(line, sizeof line, " %zu;\n", list.size());
        text += line;
        for (size_t i = 0; i < list.size(); ++i) {
            std::snprintf(line, sizeof line, " %.9f;%.9f;%.9f;%s", list[i].x, list[i].y, list[i].z,
                          sep(i, list.size()));
            text += line;
        }
    };
    auto faces = [&] {
        std::snprintf(line, sizeof line, " %zu;\n", faces_.size());
        text += line;
        for (size_t i = 0; i < faces_.size(); ++i) {
            std::snprintf(line, sizeof line, " 3;%d,%d,%d;%s", faces_[i].v[0], faces_[i].v[1],
                          faces_[i].v[2], sep(i, faces_.size()));
            text += line;
        }
    };
    vectors(positions_);
    faces();
    text += " MeshNormals {\n";
    vectors(normals_);
    // The normals take the same face list, since normal i belongs to position i.
    faces();
    text += " }\n MeshMaterialList {\n 2;\n";
    std::snprintf(line, sizeof line, " %zu;\n", faces_.size());
    text += line;
    for (size_t i = 0; i < faces_.size(); ++i) {
        std::snprintf(line, sizeof line, " %d%s", faces_[i].material, sep(i, faces_.size()));
        text += line;
    }
    // The order fixes the material indices: 0 is the upper half, as in the constructor and
    // Trace().
    for (int m = 0; m < 2; ++m) {
        const Vec3& c = m == 0 ? upperColour : lowerColour;
        std::snprintf(line, sizeof line,
                      "  Material %s {\n   %.6f;%.6f;%.6f;1.000000;;\n   0.000000;\n"
                      "   0.000000;0.000000;0.000000;;\n   0.000000;0.000000;0.000000;;\n  }\n",
                      m == 0 ? "Upper" : "Lower", c.x, c.y, c.z);
        text += line;
    }
    return text + " }\n}\n";
}

// The origin must lie outside the sphere, because the smaller root of the quadratic is taken as
// the entry point.
std::optional<SphereModel::Hit> SphereModel::Trace(Vec3 origin, Vec3 direction) const {
    direction = Normalize(direction);
    // The mesh lies inside the sphere: a ray that misses the sphere misses it.
    const Vec3 oc = origin - centre;
    const double b = Dot(oc, direction), c = Dot(oc, oc) - radius * radius;
    if (b * b - c < 0)
        return std::nullopt;
    const Vec3 onSphere = Normalize(origin + direction * (-b - std::sqrt(b * b - c)) - centre);
    // Rounding can push y just past 1, where acos would give NaN.
    const double theta = std::acos(std::fmax(-1.0, std::fmin(1.0, onSphere.y)));
    double phi = std::atan2(onSphere.z, onSphere.x);
    // atan2 gives -pi to pi, slices count from 0 to 2 pi: -pi/2 becomes 3 pi/2, slice 60.
    if (phi < 0)
        phi += 2 * Pi;
    const int stack = static_cast<int>(theta / Pi * Stacks);
    const int slice = static_cast<int>(phi / (2 * Pi) * Slices);

    double best = 1e300;
    std::optional<Hit> hit;
    auto tryFace = [&](const Face& f) {
        const Vec3 p0 = positions_[f.v[0]], e1 = positions_[f.v[1]] - p0,
                   e2 = positions_[f.v[2]] - p0;
        // Past this test det, the negated product, is positive, so the divisions below are sound.
        if (Dot(Cross(e1, e2), direction) >= 0)
            return; // back face, culled
        const Vec3 pv = Cross(direction, e2);
        const double det = Dot(e1, pv);
        const Vec3 tv = origin - p0;
        const double u = Dot(tv, pv) / det;
        const Vec3 qv = Cross(tv, e1);
        const double v = Dot(direction, qv) / det;
        const double t = Dot(e2, qv) / det;
        // Points on an edge count as hits, so no ray slips between neighbours; on equal distance
        // the face tried first stays.
        if (u < 0 || v < 0 || u + v > 1 || t <= 0 || t >= best)
            return;
        best = t;
        const Vec3 n = normals_[f.v[0]] * (1 - u - v) + normals_[f.v[1]] * u + normals_[f.v[2]] * v;
        hit =
            Hit{origin + direction * t, Normalize(n), f.material == 0 ? upperColour : lowerColour};
    };
    // The mesh's entry point lies within a cell or so of the sphere's.
    for (int s = stack - 2; s <= stack + 2; ++s)
        for (int j = slice - 2; j <= slice + 2; ++j) {
            if (s < 0 || s >= Stacks)
                continue;
            // Slices wrap round the seam, so -2 becomes 78, while rows beyond a pole are skipped.
            const int cell = s * Slices + (j + Slices) % Slices;
            const int first = cellFaces_[cell];
            // Must match the constructor, which gives pole cells a single triangle.
            const int count = (s == 0 || s == Stacks - 1) ? 1 : 2;
            for (int k = 0; k < count; ++k)
                tryFace(faces_[first + k]);
        }
    // Near the outline the entry cell can be too far off, so all faces are tried before the ray
    // counts as a miss.
    if (!hit)
        for (const Face& f : faces_)
            tryFace(f);
    return hit;
}
