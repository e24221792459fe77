// What OpenGL can really make on this machine, for the real machine's
// description: limits, and which formats give complete framebuffers or
// textures, with their multisample counts.
#pragma once

#include <string>
#include <vector>

#include "platform/d3d9/d3d9_types.h"

namespace rd::d3d9 {

struct GlFacts {
    std::string renderer;
    std::string vendor;
    std::string version;
    int maxTextureSize = 0;
    float maxAnisotropy = 1.0f;
    float maxPointSize = 1.0f;
    bool swapControl = false; // the swap interval can be set (0 for immediate presents)
    std::vector<D3DFORMAT> backBufferFormats;   // colour renderbuffers that are complete
    std::vector<D3DFORMAT> depthStencilFormats; // with an A8R8G8B8-like colour buffer
    std::vector<D3DFORMAT> textureFormats;
    std::vector<D3DFORMAT> renderTargetFormats; // textures a framebuffer takes
    // Exact sample counts each colour or depth format takes (2 and more).
    struct Samples {
        D3DFORMAT format;
        std::vector<int> counts;
    };
    std::vector<Samples> multisample;
};

// Makes a context of its own on a hidden window, probes, and puts back the
// context that was current. False when no OpenGL 4.1 core context can be made.
bool ProbeOpenGl(GlFacts* facts);

} // namespace rd::d3d9
