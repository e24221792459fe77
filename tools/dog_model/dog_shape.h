// The dog as a signed distance field: ellipsoids and tapered capsules blended
// with a smooth minimum, cut flat at the floor (y = 0). Its length runs along
// z (nose towards +z), its side faces +x, and it stands on y = 0 with its
// middle near (0, 0.5, 0).
#pragma once

#include "vec3.h"

namespace dog {

enum class Part { Coat = 0, Nose = 1, Eyes = 2 };

struct ShapeSample {
    double distance; // negative inside
    Part part;       // the material of the nearest part
};

ShapeSample SampleDog(Vec3 p);
inline double DogDistance(Vec3 p) {
    return SampleDog(p).distance;
}

} // namespace dog
