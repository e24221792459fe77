// Bounded reading of whole input files (see file_contents.h).
//
// The file is opened with O_NONBLOCK, so that opening a FIFO nobody writes
// returns at once, and refused unless fstat says it is a regular file; the
// size fstat reports only sizes the buffer, the limit is kept while reading
// (a file may grow, /proc files report 0).
#include "platform/win32/file_contents.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rd::win32 {
namespace {

// Reads a file into memory in one pass for two kinds of buffer. Both ReadRegularFile overloads
// hand over to the ReadInto template, which opens the file, checks the open descriptor, then reads
// until the end or the limit. KindOf and LimitText only word the reasons for a refusal. Whatever
// goes wrong, the caller gets an empty buffer and a result code.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a file";
}

// Uses a larger unit only when it divides evenly: 1 << 30 gives "1 GiB", one and a half times that
// "1536 MiB", and 1000 "1000 bytes".
std::string LimitText(std::uint64_t limit) {
    if (limit >= (std::uint64_t{1} << 30) && limit % (std::uint64_t{1} << 30) == 0)
        return std::to_string(limit >> 30) + " GiB";
    if (limit >= (std::uint64_t{1} << 20) && limit % (std::uint64_t{1} << 20) == 0)
        return std::to_string(limit >> 20) + " MiB";
    return std::to_string(limit) + " bytes";
}

template <class Bytes>
FileReadResult ReadInto(const char* path, std::uint64_t limit, Bytes* contents, std::string* why) {
    contents->clear();
    // Each failure after this point leaves through here, so partly read data is dropped and its
    // memory released.
    auto fail = [&](FileReadResult result, const std::string& reason) {
        contents->clear();
        contents->shrink_to_fit();
        if (why)
            *why = reason;
        return result;
    };
    if (!path || path[0] == '\0')
        return fail(FileReadResult::NotFound, "no such file");

    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        // Saved at once, because later library calls may overwrite errno.
        const int code = errno;
        return fail(code == ENOENT || code == ENOTDIR ? FileReadResult::NotFound
                                                      : FileReadResult::Failed,
                    std::strerror(code));
    }
    // Closes the descriptor on each way out, the early failures included.
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{descriptor};

    struct stat info {};
    // Asks about the open descriptor, not the path, so the file checked is the one read even if
    // the name is replaced meanwhile.
    if (fstat(descriptor, &info) != 0)
        return fail(FileReadResult::Failed, std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return fail(FileReadResult::NotRegular,
                    std::string("not a regular file (") + KindOf(info.st_mode) + ")");
    const auto reported = static_cast<std::uint64_t>(info.st_size);
    if (reported > limit)
        return fail(FileReadResult::TooLarge, "larger than " + LimitText(limit) + " (" +
                                                  std::to_string(reported) + " bytes)");

    // One byte more than the reported size, so the end shows at once.
    contents->resize(static_cast<std::size_t>(reported) + 1);
    std::size_t used = 0;
    for (;;) {
        // A 100-byte file gets 101 bytes, so the read that reports the end has room and nothing
        // grows. A reported size of 0 starts with 1 byte and then jumps to 65536, or to limit + 1
        // if that is less; the extra byte reveals a file over the limit.
        if (used == contents->size()) {
            if (used > limit)
                return fail(FileReadResult::TooLarge, "larger than " + LimitText(limit));
            const std::uint64_t grown =
                std::min<std::uint64_t>(limit + 1, std::max<std::uint64_t>(used * 2, 1 << 16));
            contents->resize(static_cast<std::size_t>(grown));
        }
        const ssize_t got = read(descriptor, contents->data() + used, contents->size() - used);
        if (got < 0) {
            // A signal interrupted the read before any data came; it is simply tried again.
            if (errno == EINTR)
                continue;
            return fail(FileReadResult::Failed, std::strerror(errno));
        }
        if (got == 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    if (used > limit)
        return fail(FileReadResult::TooLarge, "larger than " + LimitText(limit));
    // Cuts off the spare room, so the size is exactly the bytes read, even if the file shrank
    // after fstat.
    contents->resize(used);
    return FileReadResult::Ok;
}

} // namespace

FileReadResult ReadRegularFile(const char* path, std::uint64_t limit, std::string* contents,
                               std::string* why) {
    return ReadInto(path, limit, contents, why);
}

FileReadResult ReadRegularFile(const char* path, std::uint64_t limit, PageString* contents,
                               std::string* why) {
    return ReadInto(path, limit, contents, why);
}

} // namespace rd::win32
