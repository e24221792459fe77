#include "resources/icon_image.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace rd::resources {

namespace {

// A clay-coloured sphere lit from the upper left. The rough look comes from
// the flattened fall-off: brightness follows cos^0.6 rather than cos, so the
// limb stays lit the way a rough surface's does.
std::array<std::uint32_t, kIconSize * kIconSize> MakeIcon() {
    std::array<std::uint32_t, kIconSize * kIconSize> pixels{};
    const float light[3] = {-0.45f, -0.55f, 0.70f};
    const float lightLength =
        std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
    const float radius = kIconSize * 0.5f - 1.0f;
    for (int y = 0; y < kIconSize; ++y) {
        for (int x = 0; x < kIconSize; ++x) {
            const float nx = (x + 0.5f - kIconSize * 0.5f) / radius;
            const float ny = (y + 0.5f - kIconSize * 0.5f) / radius;
            const float r2 = nx * nx + ny * ny;
            // Coverage over one pixel's width at the rim keeps the edge smooth.
            const float edge = std::clamp((1.0f - std::sqrt(r2)) * radius + 0.5f, 0.0f, 1.0f);
            if (edge <= 0.0f)
                continue;
            const float nz = std::sqrt(std::max(0.0f, 1.0f - r2));
            const float cosine =
                std::max(0.0f, (nx * light[0] + ny * light[1] + nz * light[2]) / lightLength);
            const float shade = 0.12f + 0.88f * std::pow(cosine, 0.6f);
            const auto channel = [&](float base) {
                return static_cast<std::uint32_t>(std::clamp(base * shade, 0.0f, 1.0f) * 255.0f +
                                                  0.5f);
            };
            const auto alpha = static_cast<std::uint32_t>(edge * 255.0f + 0.5f);
            pixels[y * kIconSize + x] =
                (alpha << 24) | (channel(0.93f) << 16) | (channel(0.62f) << 8) | channel(0.42f);
        }
    }
    return pixels;
}

} // namespace

const std::uint32_t* IconPixels() {
    static const auto pixels = MakeIcon();
    return pixels.data();
}

} // namespace rd::resources
