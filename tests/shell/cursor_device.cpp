/*
 * Implements the calls that installing a cursor goes through. Creating a surface hands out a heap
 * object with one reference, which reports its birth and death through the device's live counter;
 * the caller locks it, writes rows and passes it back, and the device copies the pixels out one by
 * one. That copy drops the row padding and stays readable after the surface is gone.
 */
#include "cursor_device.h"

#include <cstring>

namespace rd::test {

MemorySurface::MemorySurface(UINT w, UINT h, int* live)
    : width(w), height(h), pitch(static_cast<INT>(w * 4 + 48)),
      bytes(static_cast<size_t>(pitch) * h, 0xCD), liveCount(live) {
    ++*liveCount;
}

ULONG MemorySurface::Release() {
    const ULONG left = --refs;
    if (left == 0) {
        // The counter is reached through a member, so it is updated before the object deletes
        // itself; left is a local copy for the same reason.
        --*liveCount;
        delete this;
    }
    return left;
}

HRESULT MemorySurface::GetDesc(D3DSURFACE_DESC* desc) {
    *desc = {};
    desc->Format = D3DFMT_A8R8G8B8;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Pool = D3DPOOL_SCRATCH;
    desc->Width = width;
    desc->Height = height;
    return S_OK;
}

HRESULT MemorySurface::LockRect(D3DLOCKED_RECT* lockedRect, const RECT*, DWORD) {
    lockedRect->Pitch = pitch;
    lockedRect->pBits = bytes.data();
    return S_OK;
}

std::uint32_t MemorySurface::Pixel(UINT x, UINT y) const {
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(pitch) + x * 4,
                sizeof(value));
    return value;
}

HRESULT CursorDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format,
                                                  D3DPOOL pool, IDirect3DSurface9** surface,
                                                  HANDLE*) {
    // Recorded ahead of the refusal check, so that a refused call still shows which format and
    // pool were asked for.
    createdFormat = format;
    createdPool = pool;
    if (FAILED(createResult)) {
        return createResult;
    }
    ++surfacesCreated;
    *surface = new MemorySurface(width, height, &liveSurfaces);
    return S_OK;
}

HRESULT CursorDevice::SetCursorProperties(UINT xHotSpot, UINT yHotSpot,
                                          IDirect3DSurface9* cursorBitmap) {
    if (FAILED(cursorResult)) {
        return cursorResult;
    }
    auto* surface = static_cast<MemorySurface*>(cursorBitmap);
    cursorSet = true;
    hotX = xHotSpot;
    hotY = yHotSpot;
    cursorWidth = surface->width;
    cursorHeight = surface->height;
    cursor.clear();
    for (UINT y = 0; y < surface->height; ++y) {
        for (UINT x = 0; x < surface->width; ++x) {
            cursor.push_back(surface->Pixel(x, y));
        }
    }
    return S_OK;
}

} // namespace rd::test
