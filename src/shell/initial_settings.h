// The startup choice of display settings: the best windowed and fullscreen
// halves from the catalogue (HAL devices first, the desktop format and mode
// preferred), and which half is active. The shell wraps these as its own
// operations, handing in its catalogue, Direct3D object and client area.
#pragma once

#include "catalog/device_catalog.h"
#include "catalog/display_settings.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win32/win32_types.h"

// Fills settings->windowedChoice from the first windowed combination on the
// default adapter's desktop format, preferring HAL and a back buffer in the
// adapter format; sets isWindowed and the windowed size from clientRect.
// requireHAL / requireREF pass over other device types. False (settings
// untouched) when nothing qualifies.
bool FindBestWindowedChoice(DisplaySettings* settings, const DeviceCatalog& catalog,
                            IDirect3D9* direct3D, const RECT& clientRect, bool requireHAL,
                            bool requireREF);

// Fills settings->fullscreenChoice from the best fullscreen combination
// (HAL, then the adapter's desktop format, then a matching back buffer) and
// the display mode nearest the desktop's; clears isWindowed. False (settings
// untouched) when no fullscreen combination exists.
bool FindBestFullscreenChoice(DisplaySettings* settings, const DeviceCatalog& catalog,
                              IDirect3D9* direct3D, bool requireHAL, bool requireREF);

// Runs both searches (fullscreen first) and chooses the active half: windowed
// whenever it was found, unless startFullscreen asks otherwise and a
// fullscreen choice exists. S_OK, or AppErrorNoCompatibleDevices when neither
// half could be filled.
HRESULT ChooseInitialSettings(DisplaySettings* settings, const DeviceCatalog& catalog,
                              IDirect3D9* direct3D, const RECT& clientRect, bool startFullscreen);
