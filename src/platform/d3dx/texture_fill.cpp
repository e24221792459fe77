// D3DXFillTexture: the function is called once per texel of every level,
// with the texel's centre and size in texture coordinates, and its value is
// written in the level's format.
#include "platform/d3d9/refusal.h"
#include "platform/d3dx/d3dx9.h"
#include "platform/d3dx/texel_format.h"

using rd::d3d9::Refusal;
using rd::d3d9::Refuse;

HRESULT D3DXFillTexture(IDirect3DTexture9* texture, LPD3DXFILL2D function, void* data) {
    if (!texture || !function)
        return Refuse(Refusal::NullPointer);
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
