// Names in the system's code and in model files are written the platform's
// way, with "\" between folders; this layer accepts both "\" and "/" and
// hands the host's file calls "/" only.
#pragma once

#include <string>

namespace rd::win32 {

// The name with every "\" turned into "/".
std::string NativePath(const char* name);

} // namespace rd::win32
