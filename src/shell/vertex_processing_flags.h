// The D3DCREATE_ behaviour flags that stand for each vertex processing kind;
// the device check and device creation use the same table.
#pragma once

#include "catalog/device_catalog.h"

inline DWORD BehaviorFlagsFor(VertexProcessingKind kind) {
    switch (kind) {
    case SOFTWARE_VP:
        return D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    case MIXED_VP:
        return D3DCREATE_MIXED_VERTEXPROCESSING;
    case HARDWARE_VP:
        return D3DCREATE_HARDWARE_VERTEXPROCESSING;
    case PURE_HARDWARE_VP:
        return D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
    }
    return 0;
}
