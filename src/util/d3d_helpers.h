// Direct3D helper routines shared by the shell, the settings dialog and the
// demo: format names, material and light initialisers, and the conversion of
// a Win32 cursor into the device's hardware cursor.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/win32/win32_types.h"

// The format's name ("D3DFMT_X8R8G8B8"), or without the prefix ("X8R8G8B8")
// when withPrefix is false; "Unknown format" for a value not in the table.
// Four-character codes match as whole 32-bit values. Static text.
const char* FormatName(D3DFORMAT format, bool withPrefix);

// Zeroes the record; Diffuse and Ambient become (r, g, b, a).
void InitMaterial(D3DMATERIAL9& material, float r, float g, float b, float a);

// Zeroes the record; sets Type, a white Diffuse with alpha 0, Position (x, y,
// z) as given, Direction the same vector normalised (zero stays zero) and
// Range 1000.
void InitLight(D3DLIGHT9& light, D3DLIGHTTYPE type, float x, float y, float z);

// Converts the cursor (hot spot, AND mask, colour image or XOR mask) into an
// A8R8G8B8 image of its own size and installs it with SetCursorProperties;
// addWatermark stamps a small "D3D" into the top-left corner. S_OK, E_FAIL
// when the cursor cannot be read, or the device's failure code.
HRESULT SetDeviceCursor(IDirect3DDevice9* device, HCURSOR cursor, bool addWatermark);
