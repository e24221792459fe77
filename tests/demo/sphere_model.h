// A sphere model whose every normal is known: a latitude-longitude mesh with
// the exact sphere normal at each vertex, upper half in one material and
// lower half in another, written as a text X file in place of the dog. The
// test traces rays against the same triangles to know, per pixel, which
// face is hit, where, with which interpolated normal and in which colour.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "demo_reference.h"

class SphereModel {
public:
    static constexpr int Stacks = 40;
    static constexpr int Slices = 80;
    // Centred half a unit up, so that the frame's lowering brings it to the
    // world's origin, where it turns.
    const demo_reference::Vec3 centre = {0.0, 0.5, 0.0};
    const double radius = 0.6;
    // The material colours (red, green, blue) of the upper and lower half.
    const demo_reference::Vec3 upperColour = {1.0, 1.0, 1.0};
    const demo_reference::Vec3 lowerColour = {0.75, 0.875, 0.5};

    SphereModel();
    std::string XFileText() const;

    struct Hit {
        demo_reference::Vec3 position; // model space
        demo_reference::Vec3 normal;   // interpolated, normalised
        demo_reference::Vec3 colour;
    };
    // The nearest front face the ray (model space) meets, if any.
    std::optional<Hit> Trace(demo_reference::Vec3 origin, demo_reference::Vec3 direction) const;

private:
    struct Face {
        int v[3];
        int material;
    };
    int Vertex(int stack, int slice) const { return stack * (Slices + 1) + slice; }
    std::vector<demo_reference::Vec3> positions_;
    std::vector<demo_reference::Vec3> normals_;
    std::vector<Face> faces_;
    std::vector<int> cellFaces_; // per (stack, slice) cell: its first face, -1 for none
};
