/*
 * Checks an output path early and later writes the finished bytes to it. A new or regular file is
 * written under a temporary name and renamed into place, so a failed write leaves an earlier file
 * as it was; other kinds of file are opened and written directly. Failures pass through Fail,
 * which puts the path before the reason.
 */
#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace rd::capture {
namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Returns false so that callers can report and return in one statement; error may be null.
bool Fail(std::string* error, const std::string& path, const std::string& why) {
    if (error)
        *error = path + ": " + why;
    return false;
}

// Every byte, through short writes and interruptions.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = write(fd, bytes.data(), bytes.size());
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write of nothing would repeat forever, so it becomes an error, with errno set for the
        // caller's message.
        if (wrote == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

// The mode a new file gets from open(…, 0666): what the umask leaves.
mode_t NewFileMode() {
    // umask can only be read by setting it, so the second call restores it. A mask of 022 gives
    // 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool CheckOutputPath(const std::string& path, std::string* error) {
    if (path.empty())
        return Fail(error, "(no output file)", "no file name");
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return Fail(error, path, "is a folder, not a file");
    const std::string folder = FolderOf(path);
    if (stat(folder.c_str(), &info) != 0)
        return Fail(error, path, "cannot write into " + folder + ": " + std::strerror(errno));
    if (!S_ISDIR(info.st_mode))
        return Fail(error, path, "cannot write into " + folder + ": not a folder");
    return true;
}

bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string* error) {
    struct stat info {};
    // lstat sees a link itself; renaming over it would replace the link instead of its target.
    const bool exists = lstat(path.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        // A device, a FIFO or a link: written where it leads.
        const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return Fail(error, path, std::strerror(errno));
        const bool wrote = WriteAll(fd, bytes);
        // Saved because close may overwrite errno.
        const int writeErrno = errno;
        const bool closed = close(fd) == 0;
        if (!wrote)
            return Fail(error, path, std::strerror(writeErrno));
        if (!closed)
            return Fail(error, path, std::strerror(errno));
        return true;
    }

    // The temporary file shares the target's folder, since rename cannot cross file systems.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return Fail(error, path, std::strerror(errno));
    // mkstemp creates the file as 0600, so the intended mode is set explicitly.
    const mode_t mode = exists ? (info.st_mode & 07777) : NewFileMode();
    // fsync comes before the rename, so the final name is not given to data still waiting to reach
    // the disk.
    bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
    int failure = ok ? 0 : errno;
    // A close error counts only when nothing failed earlier, which keeps the first cause.
    if (close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        return Fail(error, path, std::strerror(failure));
    }
    return true;
}

} // namespace rd::capture
