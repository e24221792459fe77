// A device for the effect tests: the device tests' small machine, drawing
// through OpenGL or the null renderer, with a square back buffer.
#pragma once

#include "../d3d9/test_machine.h"
#include "platform/d3d9/d3d9.h"

namespace rd::fx::test {

inline IDirect3DDevice9* MakeEffectDevice(d3d9::RendererKind renderer, UINT size = 64) {
    return d3d9::test::MakeDevice(renderer, size, size);
}

// The device's reference count, read without changing it.
inline ULONG RefCount(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

} // namespace rd::fx::test
