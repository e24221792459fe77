// D3DXFillTexture: the function is called once per texel of every level,
// with the texel's centre and size in texture coordinates, and its value is
// written in the level's format. A default-pool texture that does not lock (a
// render target) is filled as the platform allows: a system-memory texture
// of the same description is filled, then copied with UpdateTexture.
#include "platform/d3d9/refusal.h"
#include "platform/d3dx/d3dx9.h"
#include "platform/d3dx/texel_format.h"

using rd::d3d9::Refusal;
using rd::d3d9::Refuse;

namespace {

HRESULT FillLockable(IDirect3DTexture9* texture, LPD3DXFILL2D function, void* data) {
    const DWORD levels = texture->GetLevelCount();
    for (DWORD level = 0; level < levels; ++level) {
        D3DSURFACE_DESC desc{};
        HRESULT hr = texture->GetLevelDesc(level, &desc);
        if (FAILED(hr))
            return hr;
        const unsigned texelBytes = rd::d3dx::TexelBytes(desc.Format);
        if (texelBytes == 0 || desc.Width == 0 || desc.Height == 0)
            return Refuse(Refusal::TextureFillFormat);
        D3DLOCKED_RECT locked{};
        hr = texture->LockRect(level, &locked, nullptr, 0);
        if (FAILED(hr))
            return hr;
        const D3DXVECTOR2 size(1.0f / static_cast<float>(desc.Width),
                               1.0f / static_cast<float>(desc.Height));
        for (UINT y = 0; y < desc.Height; ++y) {
            auto* row = static_cast<unsigned char*>(locked.pBits) +
                        static_cast<std::ptrdiff_t>(y) * locked.Pitch;
            for (UINT x = 0; x < desc.Width; ++x) {
                const D3DXVECTOR2 centre(
                    (static_cast<float>(x) + 0.5f) / static_cast<float>(desc.Width),
                    (static_cast<float>(y) + 0.5f) / static_cast<float>(desc.Height));
                D3DXVECTOR4 value(0, 0, 0, 0);
                function(&value, &centre, &size, data);
                rd::d3dx::EncodeTexel(desc.Format, value.x, value.y, value.z, value.w,
                                      row + static_cast<std::size_t>(x) * texelBytes);
            }
        }
        texture->UnlockRect(level);
    }
    return S_OK;
}

} // namespace

HRESULT D3DXFillTexture(IDirect3DTexture9* texture, LPD3DXFILL2D function, void* data) {
    if (!texture || !function)
        return Refuse(Refusal::NullPointer);
    D3DSURFACE_DESC top{};
    HRESULT hr = texture->GetLevelDesc(0, &top);
    if (FAILED(hr))
        return hr;
    const bool lockable =
        top.Pool != D3DPOOL_DEFAULT ||
        (top.Usage & (D3DUSAGE_DYNAMIC | D3DUSAGE_RENDERTARGET)) == D3DUSAGE_DYNAMIC;
    if (lockable)
        return FillLockable(texture, function, data);
    IDirect3DDevice9* device = nullptr;
    hr = texture->GetDevice(&device);
    if (FAILED(hr))
        return hr;
    IDirect3DTexture9* staging = nullptr;
    hr = device->CreateTexture(top.Width, top.Height, texture->GetLevelCount(), 0, top.Format,
                               D3DPOOL_SYSTEMMEM, &staging, nullptr);
    if (SUCCEEDED(hr)) {
        hr = FillLockable(staging, function, data);
        if (SUCCEEDED(hr))
            hr = device->UpdateTexture(staging, texture);
        staging->Release();
    }
    device->Release();
    return FAILED(hr) ? hr : S_OK;
}
