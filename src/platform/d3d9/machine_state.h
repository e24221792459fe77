// The machine description Direct3DCreate9 answers from, when one has been put
// in place of the real machine. Each Direct3D object keeps its own snapshot.
#pragma once

#include <memory>

#include "platform/d3d9/machine_description.h"

namespace rd::d3d9 {

void SetMachineInUse(std::shared_ptr<const MachineDescription> machine);
std::shared_ptr<const MachineDescription> MachineInUse();

} // namespace rd::d3d9
