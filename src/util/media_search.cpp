#include "util/media_search.h"

#include "platform/win32/win32.h"

namespace {

// The platform appends "\Media\" to the samples path. Linux opens no path
// with "\" in it, so the same seven characters are written with the host's
// separator; lengths and limits stay those of the platform.
constexpr const char* MediaSuffix = "/Media/";

// A file exists for the search when it opens for reading.
bool FileOpens(const char* path) {
    HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(file);
    return true;
}

} // namespace

HRESULT LocateMediaFile(char* out, int capacity, const char* fileName) {
    if (fileName == nullptr || out == nullptr || capacity < 1) {
        return E_INVALIDARG;
    }
    char bareName[MAX_PATH];
    out[0] = '\0';
    bareName[0] = '\0';

    char* lastComponent = nullptr;
    DWORD length = GetFullPathNameA(fileName, static_cast<DWORD>(capacity), out, &lastComponent);
    if (length == 0 || length >= static_cast<DWORD>(capacity)) {
        out[0] = '\0'; // nothing of a path that did not fit is left behind
        return E_FAIL;
    }
    if (lastComponent != nullptr) {
        lstrcpynA(bareName, lastComponent, MAX_PATH);
    }

    // 1: the name under the current folder, as a full path.
    if (FileOpens(out)) {
        return S_OK;
    }
    // 2: the bare name in the current folder.
    if (FileOpens(bareName)) {
        lstrcpynA(out, bareName, capacity);
        return S_OK;
    }
    // 3: the bare name in the SDK's media folder.
    HRESULT hr = GetSdkMediaFolder(out, capacity);
    if (FAILED(hr)) {
        return hr;
    }
    if (lstrlenA(out) + lstrlenA(bareName) >= capacity) {
        return E_INVALIDARG;
    }
    lstrcatA(out, bareName);
    if (FileOpens(out)) {
        return S_OK;
    }

    lstrcpynA(out, fileName, capacity);
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

HRESULT GetSdkMediaFolder(char* out, int capacity) {
    if (out == nullptr || capacity < 1) {
        return E_INVALIDARG;
    }
    out[0] = '\0';

    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX SDK", 0, KEY_READ, &key) !=
        static_cast<LONG>(ERROR_SUCCESS)) {
        return E_FAIL;
    }
    DWORD size = static_cast<DWORD>(capacity);
    LONG result = RegQueryValueExA(key, "DX9SDK Samples Path", nullptr, nullptr,
                                   reinterpret_cast<BYTE*>(out), &size);
    out[capacity - 1] = '\0';
    RegCloseKey(key);
    if (result != static_cast<LONG>(ERROR_SUCCESS)) {
        out[0] = '\0';
        return E_FAIL;
    }

    if (lstrlenA(out) + lstrlenA(MediaSuffix) < capacity) {
        lstrcatA(out, MediaSuffix);
        return S_OK;
    }
    return E_INVALIDARG;
}

HRESULT CopyTextBounded(char* destination, const char* source, int capacity) {
    if (destination == nullptr || source == nullptr || capacity < 1) {
        return E_INVALIDARG;
    }
    // Like strncpy: the rest of the capacity is filled with terminators.
    int index = 0;
    for (; index < capacity && source[index] != '\0'; ++index) {
        destination[index] = source[index];
    }
    for (; index < capacity; ++index) {
        destination[index] = '\0';
    }
    destination[capacity - 1] = '\0';
    return S_OK;
}
