#include "preview.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <stb_image_write.h>

namespace dog {
namespace {

// Row vector times the demo's model-to-view transform.
Vec3 ToView(Vec3 p) {
    const double yaw = 1.5707963705062866, pitch = -0.412715345621109;
    p.y -= 0.5;
    // RotationY: (x, y, z) -> (x cos + z sin, y, -x sin + z cos)
    Vec3 q{p.x * std::cos(yaw) + p.z * std::sin(yaw), p.y,
           -p.x * std::sin(yaw) + p.z * std::cos(yaw)};
    // RotationX: (x, y, z) -> (x, y cos - z sin, y sin + z cos)
    Vec3 r{q.x, q.y * std::cos(pitch) - q.z * std::sin(pitch),
           q.y * std::sin(pitch) + q.z * std::cos(pitch)};
    r.z += 2.5; // the view is a translation by the camera distance
    return r;
}

Vec3 RotateNormal(Vec3 n) {
    Vec3 p = ToView(n + Vec3{0, 0.5, 0});
    Vec3 o = ToView({0, 0.5, 0});
    return Normalize(p - o);
}

} // namespace

bool WritePreview(const std::string& pngPath, const TriangleMesh& mesh,
                  const std::vector<uint32_t>& faceMaterials,
                  const std::vector<XMaterial>& materials, int size) {
    const double ys = 1.0 / std::tan(0.7853982 / 2);
    std::vector<Vec3> screen(mesh.positions.size());
    std::vector<Vec3> normals(mesh.positions.size());
    for (size_t i = 0; i < screen.size(); ++i) {
        Vec3 v = ToView(mesh.positions[i]);
        // Projection, then the viewport: y grows downwards on screen.
        screen[i] = {(v.x * ys / v.z + 1) * 0.5 * size, (1 - v.y * ys / v.z) * 0.5 * size, v.z};
        normals[i] = RotateNormal(mesh.normals[i]);
    }
    std::vector<double> depth(size_t(size) * size, std::numeric_limits<double>::infinity());
    std::vector<unsigned char> rgb(size_t(size) * size * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = 0x20, rgb[i + 1] = 0x20, rgb[i + 2] = 0x40;
    }
    // The demo's light, turned with the camera-independent world transform,
    // is close enough to "from upper left, in front" for a preview.
    const Vec3 light = Normalize({-0.6, 2.2, -2.0});
    for (size_t t = 0; t < mesh.indices.size() / 3; ++t) {
        uint32_t ia = mesh.indices[3 * t], ib = mesh.indices[3 * t + 1],
                 ic = mesh.indices[3 * t + 2];
        Vec3 a = screen[ia], b = screen[ib], c = screen[ic];
        // Signed area in screen space (y down): positive means clockwise on screen.
        double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (area <= 0)
            continue; // counter-clockwise: culled as Direct3D does by default
        int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))));
        int x1 = std::min(size - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
        int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}))));
        int y1 = std::min(size - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
        const double* colour = materials[faceMaterials[t]].faceColor;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                double px = x + 0.5, py = y + 0.5;
                double w0 = ((c.x - b.x) * (py - b.y) - (c.y - b.y) * (px - b.x)) / area;
                double w1 = ((a.x - c.x) * (py - c.y) - (a.y - c.y) * (px - c.x)) / area;
                double w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0)
                    continue;
                double z = w0 * a.z + w1 * b.z + w2 * c.z;
                size_t pix = size_t(y) * size + x;
                if (z >= depth[pix])
                    continue;
                depth[pix] = z;
                Vec3 n = Normalize(normals[ia] * w0 + normals[ib] * w1 + normals[ic] * w2);
                double lambert = std::max(0.0, Dot(n, light));
                for (int ch = 0; ch < 3; ++ch)
                    rgb[pix * 3 + ch] =
                        (unsigned char)std::clamp(colour[ch] * lambert * 255.0 + 0.5, 0.0, 255.0);
            }
    }
    return stbi_write_png(pngPath.c_str(), size, size, 3, rgb.data(), size * 3) != 0;
}

} // namespace dog
