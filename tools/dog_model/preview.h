// A small software rasteriser that draws the mesh as the demo first shows it
// (model moved down by 0.5, turned by yaw pi/2 and pitch -0.4127, camera at
// distance 2.5, 45 degree field of view), with Direct3D's culling of
// counter-clockwise triangles, so orientation and winding can be checked
// without the application.
#pragma once

#include <string>
#include <vector>

#include "surface_nets.h"
#include "x_writer.h"

namespace dog {

bool WritePreview(const std::string& pngPath, const TriangleMesh& mesh,
                  const std::vector<uint32_t>& faceMaterials,
                  const std::vector<XMaterial>& materials, int size);

} // namespace dog
