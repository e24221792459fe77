// The resource table of a test program that has no resources: every lookup
// by id fails, as for an executable without a resource section.
#include "platform/win32/resources.h"

namespace rd::win32 {

const ResourceTable& ProgramResources() {
    static const ResourceTable none{};
    return none;
}

} // namespace rd::win32
