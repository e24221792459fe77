// The ids of the program's resources and of what they hold: the menu and
// accelerator commands, the icon, the "Direct3D Settings" dialog template
// and its controls. One list for the resource table (program_resources.cpp),
// the settings dialog and the shell.
#pragma once

#include "platform/win32/win32_types.h"

// [SECTION] Resources
constexpr WORD ResourceIconMain = 101;
constexpr WORD ResourceAccelerators = 113;
constexpr WORD ResourceMenuMain = 141;
constexpr WORD ResourceSettingsDialog = 144;

// [SECTION] Commands of menu 141 and accelerator table 113
constexpr WORD CommandChangeDevice = 40002;
constexpr WORD CommandToggleFullscreen = 40003;
constexpr WORD CommandExit = 40006;

// [SECTION] Controls of dialog 144
constexpr int IdcAdapterCombo = 1002;
constexpr int IdcDeviceCombo = 1000;
constexpr int IdcWindowedRadio = 1016;
constexpr int IdcFullscreenRadio = 1018;
constexpr int IdcAdapterFormatCombo = 1003;
constexpr int IdcResolutionCombo = 1004;
constexpr int IdcRefreshRateCombo = 1006;
constexpr int IdcBackBufferFormatCombo = 1007;
constexpr int IdcDepthStencilCombo = 1008;
constexpr int IdcMultisampleTypeCombo = 1005;
constexpr int IdcMultisampleQualityCombo = 1011;
constexpr int IdcVertexProcessingCombo = 1009;
constexpr int IdcPresentIntervalCombo = 1010;
