// A stand-in device for the cursor conversion: it makes scratch surfaces in
// plain memory (with padded rows, so that a writer must honour the pitch),
// keeps the image that SetCursorProperties installs, can be told to refuse
// either call, and counts the surfaces still alive. Every other method
// answers E_NOTIMPL.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9.h"

namespace rd::test {

// A reference-counted surface in one block of bytes. Each row is 48 bytes longer than its pixels:
// a width of 32 gives 32 × 4 + 48 = 176 bytes. A writer that steps by 128 instead puts its second
// row into the padding of the first, and Pixel, which steps by the pitch, shows the mistake.
class MemorySurface final : public IDirect3DSurface9 {
public:
    // Starts with one reference, which belongs to the creator, and adds one to *liveCount at once.
    // The last Release uses the pointer again, so the counter must outlive the surface. The bytes
    // start as 0xCD, so a pixel that nobody wrote reads as 0xCDCDCDCD and not as a plausible
    // transparent black.
    MemorySurface(UINT width, UINT height, int* liveCount);
    ULONG AddRef() override { return ++refs; }
    // Returns the references left. At zero the object deletes itself, so the pointer must not be
    // used after that.
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9**) override { return E_NOTIMPL; }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    // Describes the surface as A8R8G8B8 in the scratch pool, whatever the creating call named;
    // what it named is kept in the device's createdFormat and createdPool.
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    // Ignores the rectangle and the flags: pBits is the first byte of the top row. It points into
    // the surface's own storage, so writes take effect at once and UnlockRect has nothing to copy
    // back.
    HRESULT LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override { return S_OK; }

    // The pixel at (x, y), top row first.
    std::uint32_t Pixel(UINT x, UINT y) const;

    UINT width, height;
    INT pitch; // bytes per row, more than width × 4
    // Has to stay below pitch: members are initialised in declaration order, and the size of this
    // vector is the pitch member times the height.
    std::vector<std::uint8_t> bytes;

private:
    ULONG refs = 1;
    // Not owned; CursorDevice passes the address of its liveSurfaces.
    int* liveCount;
};

// To try a failure, set createResult or cursorResult before the code under test runs: a failing
// value is handed back as it is, while a success value lets the call go through and answer S_OK.
// The device must outlive its surfaces, because they count themselves down in liveSurfaces.
class CursorDevice final : public IDirect3DDevice9 {
public:
    ULONG AddRef() override { return ++refs; }
    // Counts down but does not delete, so the device can be a local variable or a fixture member.
    ULONG Release() override { return --refs; }

    // On refusal *surface is not written and neither surface count changes. On success the caller
    // owns the one reference.
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* shared) override;
    // The bitmap must be a MemorySurface, because the pixels are read through that type. A refusal
    // changes none of the recorded fields, so the image of an earlier call stays; a success
    // replaces it whole.
    HRESULT SetCursorProperties(UINT xHotSpot, UINT yHotSpot,
                                IDirect3DSurface9* cursorBitmap) override;

    // What the calls did and are to answer.
    HRESULT createResult = S_OK;
    HRESULT cursorResult = S_OK;
    // Counts successful creations and does not go down again, unlike liveSurfaces. After a
    // conversion, 1 here and 0 there mean that its one surface was made and given back.
    int surfacesCreated = 0;
    int liveSurfaces = 0;
    D3DFORMAT createdFormat = D3DFMT_UNKNOWN;
    D3DPOOL createdPool = D3DPOOL_DEFAULT;
    bool cursorSet = false;
    UINT hotX = 0, hotY = 0;
    UINT cursorWidth = 0, cursorHeight = 0;
    std::vector<std::uint32_t> cursor; // top row first

    // The image is stored without padding, so the index uses the width and not the pitch: with a
    // width of 32, (3, 2) is element 2 × 32 + 3 = 67. An index past the end, such as any before an
    // image is installed, makes at() throw std::out_of_range.
    std::uint32_t CursorPixel(UINT x, UINT y) const { return cursor.at(y * cursorWidth + x); }

    // Not used by the conversion.
    HRESULT TestCooperativeLevel() override { return E_NOTIMPL; }
    // E_NOTIMPL is a failing HRESULT and the out parameters stay unwritten, so a caller that comes
    // to need one of these methods gets an error and not a made-up success.
    HRESULT GetDirect3D(IDirect3D9**) override { return E_NOTIMPL; }
    HRESULT GetDeviceCaps(D3DCAPS9*) override { return E_NOTIMPL; }
    HRESULT GetDisplayMode(UINT, D3DDISPLAYMODE*) override { return E_NOTIMPL; }
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS*) override { return E_NOTIMPL; }
    HRESULT Reset(D3DPRESENT_PARAMETERS*) override { return E_NOTIMPL; }
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override { return E_NOTIMPL; }
    HRESULT GetBackBuffer(UINT, UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface9**) override {
        return E_NOTIMPL;
    }
    // This method and the next two have no HRESULT to return, so they answer zero or do nothing.
    UINT GetAvailableTextureMem() override { return 0; }
    void SetCursorPosition(int, int, DWORD) override {}
    BOOL ShowCursor(BOOL) override { return 0; }
    HRESULT CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture9**,
                          HANDLE*) override {
        return E_NOTIMPL;
    }
    HRESULT CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer9**,
                               HANDLE*) override {
        return E_NOTIMPL;
    }
    HRESULT CreateIndexBuffer(UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer9**,
                              HANDLE*) override {
        return E_NOTIMPL;
    }
    HRESULT GetRenderTargetData(IDirect3DSurface9*, IDirect3DSurface9*) override {
        return E_NOTIMPL;
    }
    HRESULT UpdateTexture(IDirect3DBaseTexture9*, IDirect3DBaseTexture9*) override {
        return E_NOTIMPL;
    }
    HRESULT BeginScene() override { return E_NOTIMPL; }
    HRESULT EndScene() override { return E_NOTIMPL; }
    HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) override { return E_NOTIMPL; }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, INT, UINT, UINT, UINT, UINT) override {
        return E_NOTIMPL;
    }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT) override {
        return E_NOTIMPL;
    }
    HRESULT SetViewport(const D3DVIEWPORT9*) override { return E_NOTIMPL; }
    HRESULT GetViewport(D3DVIEWPORT9*) override { return E_NOTIMPL; }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return E_NOTIMPL; }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return E_NOTIMPL; }
    HRESULT SetMaterial(const D3DMATERIAL9*) override { return E_NOTIMPL; }
    HRESULT GetMaterial(D3DMATERIAL9*) override { return E_NOTIMPL; }
    HRESULT SetLight(DWORD, const D3DLIGHT9*) override { return E_NOTIMPL; }
    HRESULT GetLight(DWORD, D3DLIGHT9*) override { return E_NOTIMPL; }
    HRESULT LightEnable(DWORD, BOOL) override { return E_NOTIMPL; }
    HRESULT GetLightEnable(DWORD, BOOL*) override { return E_NOTIMPL; }
    HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return E_NOTIMPL; }
    HRESULT GetRenderState(D3DRENDERSTATETYPE, DWORD*) override { return E_NOTIMPL; }
    HRESULT BeginStateBlock() override { return E_NOTIMPL; }
    HRESULT EndStateBlock(IDirect3DStateBlock9**) override { return E_NOTIMPL; }
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE, IDirect3DStateBlock9**) override {
        return E_NOTIMPL;
    }
    HRESULT GetTexture(DWORD, IDirect3DBaseTexture9**) override { return E_NOTIMPL; }
    HRESULT SetTexture(DWORD, IDirect3DBaseTexture9*) override { return E_NOTIMPL; }
    HRESULT GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) override {
        return E_NOTIMPL;
    }
    HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT GetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD*) override { return E_NOTIMPL; }
    HRESULT SetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD) override { return E_NOTIMPL; }
    HRESULT SetFVF(DWORD) override { return E_NOTIMPL; }
    HRESULT GetFVF(DWORD*) override { return E_NOTIMPL; }
    HRESULT SetStreamSource(UINT, IDirect3DVertexBuffer9*, UINT, UINT) override {
        return E_NOTIMPL;
    }
    HRESULT GetStreamSource(UINT, IDirect3DVertexBuffer9**, UINT*, UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT SetIndices(IDirect3DIndexBuffer9*) override { return E_NOTIMPL; }
    HRESULT GetIndices(IDirect3DIndexBuffer9**) override { return E_NOTIMPL; }
    HRESULT SetVertexShader(IDirect3DVertexShader9*) override { return E_NOTIMPL; }
    HRESULT GetVertexShader(IDirect3DVertexShader9**) override { return E_NOTIMPL; }
    HRESULT SetVertexShaderConstantF(UINT, const float*, UINT) override { return E_NOTIMPL; }
    HRESULT GetVertexShaderConstantF(UINT, float*, UINT) override { return E_NOTIMPL; }
    HRESULT SetPixelShader(IDirect3DPixelShader9*) override { return E_NOTIMPL; }
    HRESULT GetPixelShader(IDirect3DPixelShader9**) override { return E_NOTIMPL; }
    HRESULT SetPixelShaderConstantF(UINT, const float*, UINT) override { return E_NOTIMPL; }
    HRESULT GetPixelShaderConstantF(UINT, float*, UINT) override { return E_NOTIMPL; }
    HRESULT CreateVertexShaderGLSL(const char*, IDirect3DVertexShader9**, char*, UINT) override {
        return E_NOTIMPL;
    }
    HRESULT CreatePixelShaderGLSL(const char*, IDirect3DPixelShader9**, char*, UINT) override {
        return E_NOTIMPL;
    }

private:
    ULONG refs = 1;
};

} // namespace rd::test
