// Icon 101: a small picture of the demo's subject, a lit sphere whose
// shading falls off softly as on a rough surface.
#pragma once

#include <cstdint>

namespace rd::resources {

constexpr int kIconSize = 32;
// kIconSize × kIconSize pixels 0xAARRGGBB, top row first; made once.
const std::uint32_t* IconPixels();

} // namespace rd::resources
