// The kernel's file calls the system makes: full-path resolution against the
// current folder, opening an existing file for reading, reading it, its size,
// closing it, and the thread's last error. Files are opened for reading only
// (GENERIC_READ with OPEN_EXISTING): the system never writes a file. Names may
// separate folders with "\" or "/"; resolved paths use "/".
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

#include "platform/win32/native_path.h"
#include "platform/win32/win32.h"

namespace {

constexpr DWORD kErrorInvalidParameter = 87;
constexpr DWORD kErrorNotEnoughMemory = 8;
constexpr DWORD kErrorReadFault = 30;

thread_local DWORD lastError = ERROR_SUCCESS;

// An open file: the handle the caller holds points at one of these. The set
// of live handles lets CloseHandle and ReadFile refuse anything else.
struct FileObject {
    int descriptor;
};

std::mutex& HandlesMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unordered_set<FileObject*>& LiveHandles() {
    static std::unordered_set<FileObject*> handles;
    return handles;
}

FileObject* LookUp(HANDLE handle) {
    std::lock_guard<std::mutex> lock(HandlesMutex());
    auto* file = static_cast<FileObject*>(handle);
    return LiveHandles().count(file) != 0 ? file : nullptr;
}

DWORD ErrorFromErrno(int error) {
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
        return kErrorNotEnoughMemory;
    default:
        return kErrorReadFault;
    }
}

std::string CurrentFolder() {
    std::vector<char> buffer(256);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return std::string();
        }
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

} // namespace

namespace rd::win32 {

std::string NativePath(const char* name) {
    std::string path = name != nullptr ? name : "";
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    return path;
}

} // namespace rd::win32

DWORD GetLastError() {
    return lastError;
}

void SetLastError(DWORD error) {
    lastError = error;
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) {
    std::string folder = CurrentFolder();
    if (folder.empty()) {
        SetLastError(ErrorFromErrno(errno));
        return 0;
    }
    // As on the platform: the length without the terminator when it fits,
    // else the size needed with it.
    if (buffer == nullptr || folder.size() + 1 > bufferLength) {
        return static_cast<DWORD>(folder.size() + 1);
    }
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return static_cast<DWORD>(folder.size());
}

DWORD GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart) {
    if (fileName == nullptr || fileName[0] == '\0') {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    std::string name = rd::win32::NativePath(fileName);
    if (name[0] != '/') {
        std::string folder = CurrentFolder();
        if (folder.empty()) {
            SetLastError(ErrorFromErrno(errno));
            return 0;
        }
        name = folder + "/" + name;
    }
    const bool endsWithSeparator = name.back() == '/';

    // Resolve "." and ".." and drop empty components, as the platform does;
    // ".." never climbs above the root.
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        std::string component = name.substr(start, end - start);
        if (component == "..") {
            if (!components.empty()) {
                components.pop_back();
            }
        } else if (!component.empty() && component != ".") {
            components.push_back(component);
        }
        start = end + 1;
    }

    std::string full;
    for (const std::string& component : components) {
        full += "/" + component;
    }
    const bool hasLastComponent = !components.empty() && !endsWithSeparator;
    if (full.empty() || endsWithSeparator) {
        full += "/";
    }

    if (buffer == nullptr || full.size() + 1 > bufferLength) {
        return static_cast<DWORD>(full.size() + 1);
    }
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    if (filePart != nullptr) {
        *filePart = hasLastComponent ? buffer + (full.size() - components.back().size()) : nullptr;
    }
    return static_cast<DWORD>(full.size());
}

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD /*shareMode*/,
                   SECURITY_ATTRIBUTES* /*securityAttributes*/, DWORD creationDisposition,
                   DWORD /*flagsAndAttributes*/, HANDLE /*templateFile*/) {
    if (fileName == nullptr || fileName[0] == '\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if ((desiredAccess & GENERIC_WRITE) != 0 || creationDisposition != OPEN_EXISTING) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    std::string path = rd::win32::NativePath(fileName);
    // O_NONBLOCK only for the open: a FIFO nobody writes would block it.
    int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    // A folder opens on Linux but is not a file the platform would open.
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(descriptor);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    auto* file = new FileObject{descriptor};
    {
        std::lock_guard<std::mutex> lock(HandlesMutex());
        LiveHandles().insert(file);
    }
    SetLastError(ERROR_SUCCESS);
    return file;
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, DWORD* bytesRead,
              void* /*overlapped*/) {
    if (bytesRead != nullptr) {
        *bytesRead = 0;
    }
    FileObject* file = LookUp(handle);
    if (file == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD total = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (total < bytesToRead) {
        ssize_t got = read(file->descriptor, bytes + total, bytesToRead - total);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            SetLastError(ErrorFromErrno(errno));
            if (bytesRead != nullptr) {
                *bytesRead = total;
            }
            return FALSE;
        }
        if (got == 0) {
            break; // end of file: a short read succeeds
        }
        total += static_cast<DWORD>(got);
    }
    if (bytesRead != nullptr) {
        *bytesRead = total;
    }
    return TRUE;
}

DWORD GetFileSize(HANDLE handle, DWORD* fileSizeHigh) {
    constexpr DWORD InvalidFileSize = 0xFFFFFFFFu;
    FileObject* file = LookUp(handle);
    struct stat info {};
    if (file == nullptr || fstat(file->descriptor, &info) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return InvalidFileSize;
    }
    auto size = static_cast<std::uint64_t>(info.st_size);
    if (fileSizeHigh != nullptr) {
        *fileSizeHigh = static_cast<DWORD>(size >> 32);
    }
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

BOOL CloseHandle(HANDLE handle) {
    auto* file = static_cast<FileObject*>(handle);
    {
        std::lock_guard<std::mutex> lock(HandlesMutex());
        if (LiveHandles().erase(file) == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    close(file->descriptor);
    delete file;
    return TRUE;
}
