// Display names of the values the catalogue records, for the settings
// dialog's lists. Static texts; an unknown value gets its kind's "Unknown"
// text. Format names come from FormatName (util/d3d_helpers.h).
#pragma once

#include "catalog/device_catalog.h"

const char* DeviceTypeName(D3DDEVTYPE deviceType);
const char* MultisampleTypeName(D3DMULTISAMPLE_TYPE multisampleType);
const char* VertexProcessingName(VertexProcessingKind kind);
const char* PresentIntervalName(UINT interval);
