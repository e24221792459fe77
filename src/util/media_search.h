// Media file search and the one text conversion the system uses.
//
// LocateMediaFile turns a bare or relative name (from the program or from a
// model file) into the path of a file that exists: the name under the
// current folder, then its bare last component in the current folder, then
// that bare name in the installed DirectX SDK's media folder. Capacities
// count characters including the terminator; every output is terminated
// within its capacity. Callers pass MAX_PATH (260) for paths.
#pragma once

#include "platform/win32/win32_types.h"

// S_OK: out holds the path of an existing file. E_INVALIDARG for bad
// arguments (out unchanged) or when the SDK folder plus the bare name does not
// fit; E_FAIL when the full path cannot be formed (out empty) or no SDK folder
// is known; HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when found nowhere (out
// then holds fileName, cut to fit).
HRESULT LocateMediaFile(char* out, int capacity, const char* fileName);

// S_OK: out holds the registry's "DX9SDK Samples Path" followed by the media
// folder suffix ("\Media\" on the platform; on this system written with the
// host's separator, "/Media/", the same seven characters). E_FAIL when the
// key or value is missing or too long; E_INVALIDARG for bad arguments or when
// the suffix does not fit (out then holds the samples path alone).
HRESULT GetSdkMediaFolder(char* out, int capacity);

// Copies source into destination, at most capacity characters, the rest of
// the capacity filled with terminators; the last character is always the
// terminator. E_INVALIDARG (destination unchanged) for absent pointers or a
// capacity below 1.
HRESULT CopyTextBounded(char* destination, const char* source, int capacity);
