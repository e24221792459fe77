// Reading a whole input file (a model, a texture, an effect, a machine
// description) with a bound: only a regular file is read, never a device, a
// FIFO or a folder (/dev/zero never ends, a FIFO blocks until someone writes),
// and no more than `limit` bytes of it, however much the file grows while it
// is read.
#pragma once

#include "platform/win32/page_string.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace rd::win32 {

// The largest media file the system reads (far beyond any model or texture it
// draws).
constexpr std::uint64_t kMaxMediaFileBytes = std::uint64_t{1} << 30;

enum class FileReadResult {
    Ok,
    NotFound,   // no such file (or no path)
    NotRegular, // a folder, device, FIFO or socket
    TooLarge,   // more than the limit
    Failed,     // cannot be opened or read for another reason
};

// Reads the regular file at path into *contents. On failure *contents is
// empty and *why (when given) says why, for the caller to put after the
// file's name: "not a regular file (a character device)".
FileReadResult ReadRegularFile(const char* path, std::uint64_t limit, std::string* contents,
                               std::string* why);
// The same into storage of its own (see page_string.h), for a large file
// read only to be parsed.
FileReadResult ReadRegularFile(const char* path, std::uint64_t limit, PageString* contents,
                               std::string* why);

} // namespace rd::win32
