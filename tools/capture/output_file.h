// Writing the capture's output file: nothing counts as written unless every
// byte reached the file and it was closed without an error.
#pragma once

#include <string>
#include <string_view>

namespace rd::capture {

// Before any frame is drawn: the output's folder exists and is a folder,
// and the output is not itself a folder. False with *error naming the path.
bool CheckOutputPath(const std::string& path, std::string* error);

// Writes bytes as the file at path. A regular file (or a new one) is written
// beside it under a temporary name, flushed to disk and renamed over it, so
// that the path holds either the whole new file or what it held before;
// anything else (a device such as /dev/stdout or /dev/full, a FIFO, a link)
// is written in place. False with *error ("PATH: reason", the reason from
// strerror) when any write, the flush, the close or the rename fails.
bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string* error);

} // namespace rd::capture
