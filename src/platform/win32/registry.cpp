// The read-only registry stand-in. One key exists, HKEY_LOCAL_MACHINE
// "Software\Microsoft\DirectX SDK", and only while the environment variable
// ROUGHDIFFUSE_SDK_PATH is set; its one value "DX9SDK Samples Path" (REG_SZ)
// is that variable's text, read when the value is queried. Key and value
// names compare without regard to case, as on the platform.
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/win32/win32.h"

namespace {

constexpr DWORD ErrorInvalidParameter = 87;
constexpr const char* SdkKeyName = "Software\\Microsoft\\DirectX SDK";
constexpr const char* SamplesPathValueName = "DX9SDK Samples Path";
constexpr const char* SamplesPathVariable = "ROUGHDIFFUSE_SDK_PATH";

// The handle of the one key; any non-null value the caller cannot confuse
// with the predefined roots will do.
HKEY SdkKey() {
    static HKEY__ key{};
    return &key;
}

const char* SamplesPath() {
    return std::getenv(SamplesPathVariable);
}

} // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD /*options*/, REGSAM /*desired*/, HKEY* result) {
    if (result == nullptr) {
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    }
    *result = nullptr;
    if (key != HKEY_LOCAL_MACHINE || subKey == nullptr || strcasecmp(subKey, SdkKeyName) != 0 ||
        SamplesPath() == nullptr) {
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    }
    *result = SdkKey();
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD* /*reserved*/, DWORD* type, BYTE* data,
                      DWORD* dataSize) {
    if (key != SdkKey()) {
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    }
    const char* path = SamplesPath();
    if (valueName == nullptr || strcasecmp(valueName, SamplesPathValueName) != 0 ||
        path == nullptr) {
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    }
    if (type != nullptr) {
        *type = REG_SZ;
    }
    // As on the platform: the size with the terminator; data is written only
    // when it fits, else ERROR_MORE_DATA with the size needed.
    const DWORD needed = static_cast<DWORD>(std::strlen(path) + 1);
    if (data == nullptr) {
        if (dataSize != nullptr) {
            *dataSize = needed;
        }
        return static_cast<LONG>(ERROR_SUCCESS);
    }
    if (dataSize == nullptr) {
        return static_cast<LONG>(ErrorInvalidParameter);
    }
    if (*dataSize < needed) {
        *dataSize = needed;
        return static_cast<LONG>(ERROR_MORE_DATA);
    }
    std::memcpy(data, path, needed);
    *dataSize = needed;
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG RegCloseKey(HKEY key) {
    return static_cast<LONG>(key == SdkKey() ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
}
