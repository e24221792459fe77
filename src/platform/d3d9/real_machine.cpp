// The real machine: one adapter per host display, its modes, and a HAL device
// whose caps and format support come from the OpenGL context.
#include "platform/d3d9/machine_description.h"

namespace rd::d3d9 {

bool DescribeRealMachine(MachineDescription* out) {
    if (!out)
        return false;
    // The OpenGL description arrives with the renderer; until then there is
    // no real machine to answer from.
    return false;
}

} // namespace rd::d3d9
