// D3DXCreateTextureFromFileA through stb_image: BMP, PNG, JPEG, TGA and the
// other formats it reads. The texture has the file's size, a full mip chain
// (each level the 2 × 2 box average of the one above), A8R8G8B8 when the
// file has alpha and X8R8G8B8 when it has none, in the managed pool.
#include "platform/d3d9/refusal.h"
#include "platform/d3dx/d3dx9.h"

#include "platform/win32/file_contents.h"

#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

using rd::d3d9::Refusal;
using rd::d3d9::Refuse;

namespace {

// Pixels as tightly packed R, G, B, A bytes, top row first as decoded, with no row padding. rgba
// holds width * height * 4 bytes whatever channels the file had.
struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

// Sides halve rounding down but never below 1, the sizes Direct3D gives successive mip levels.
// With an odd side above 1, the last column or row is not sampled: width 5 becomes 2, read from
// columns 0 to 3.
Image HalfSize(const Image& source) {
    Image out;
    out.width = std::max(1, source.width / 2);
    out.height = std::max(1, source.height / 2);
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < 4; ++c) {
                unsigned sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        // The clamp matters once a side has reached 1: a 4 x 1 image reads row 0
                        // twice instead of running past the end.
                        const int sx = std::min(source.width - 1, 2 * x + dx);
                        const int sy = std::min(source.height - 1, 2 * y + dy);
                        sum +=
                            source.rgba[(static_cast<std::size_t>(sy) * source.width + sx) * 4 + c];
                    }
                // Adding 2 rounds to nearest: 0, 0, 255, 255 sums to 510 and gives 128. The
                // largest sum, 1020, gives 255, so the cast loses nothing.
                out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4 + c] =
                    static_cast<unsigned char>((sum + 2) / 4);
            }
    return out;
}

// Copies an image into one level, which must have the image's size and a 32-bit A8R8G8B8 or
// X8R8G8B8 format, as nothing here checks either.
HRESULT Upload(IDirect3DTexture9* texture, UINT level, const Image& image) {
    D3DLOCKED_RECT locked{};
    const HRESULT hr = texture->LockRect(level, &locked, nullptr, 0);
    if (FAILED(hr))
        return hr;
    // Rows are located by Pitch, which may be larger than width * 4.
    for (int y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<DWORD*>(static_cast<unsigned char*>(locked.pBits) +
                                             static_cast<std::ptrdiff_t>(y) * locked.Pitch);
        const unsigned char* p = &image.rgba[static_cast<std::size_t>(y) * image.width * 4];
        // Reorders the bytes into a DWORD with alpha on top: 255, 128, 0, 255 becomes 0xFFFF8000.
        for (int x = 0; x < image.width; ++x, p += 4)
            row[x] = (static_cast<DWORD>(p[3]) << 24) | (static_cast<DWORD>(p[0]) << 16) |
                     (static_cast<DWORD>(p[1]) << 8) | p[2];
    }
    texture->UnlockRect(level);
    return S_OK;
}

} // namespace

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR srcFile,
                                   IDirect3DTexture9** texture) {
    // Cleared before the arguments are checked, so a caller sees null after any failure; it is set
    // only once every level is filled.
    if (texture)
        *texture = nullptr;
    if (!device || !srcFile || !texture)
        return Refuse(Refusal::NullPointer);
    std::string bytes;
    std::string error;
    const rd::win32::FileReadResult read =
        rd::win32::ReadRegularFile(srcFile, rd::win32::kMaxMediaFileBytes, &bytes, &error);
    if (read != rd::win32::FileReadResult::Ok) {
        std::fprintf(stderr, "D3DXCreateTextureFromFile: %s: %s\n", srcFile, error.c_str());
        return read == rd::win32::FileReadResult::NotFound
                   ? HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
                   : D3DXERR_INVALIDDATA;
    }
    // stb_image takes the length as an int, so the size must fit one for the casts below.
    if (bytes.empty() || bytes.size() > 0x7FFFFFFF)
        return D3DXERR_INVALIDDATA;

    // The size the file declares, before decoding: a few hundred bytes can
    // declare gigabytes of pixels, and a texture the device cannot hold
    // would be refused after them.
    D3DCAPS9 caps{};
    int declaredWidth = 0, declaredHeight = 0, declaredChannels = 0;
    // When the caps or the header cannot be read, this check is skipped and the decoder below
    // decides.
    if (SUCCEEDED(device->GetDeviceCaps(&caps)) &&
        stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                              static_cast<int>(bytes.size()), &declaredWidth, &declaredHeight,
                              &declaredChannels) &&
        (static_cast<DWORD>(declaredWidth) > caps.MaxTextureWidth ||
         static_cast<DWORD>(declaredHeight) > caps.MaxTextureHeight)) {
        std::fprintf(stderr,
                     "D3DXCreateTextureFromFile: %s: %d x %d texels, more than the device's "
                     "%u x %u\n",
                     srcFile, declaredWidth, declaredHeight,
                     static_cast<unsigned>(caps.MaxTextureWidth),
                     static_cast<unsigned>(caps.MaxTextureHeight));
        return Refuse(Refusal::TextureFileLargerThanCaps);
    }

    Image image;
    int channels = 0;
    // The final argument makes stb_image deliver four channels, while channels still receives the
    // file's own count, which the alpha choice below relies on.
    std::unique_ptr<unsigned char, void (*)(void*)> pixels(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                              static_cast<int>(bytes.size()), &image.width, &image.height,
                              &channels, 4),
        stbi_image_free);
    if (!pixels || image.width <= 0 || image.height <= 0) {
        std::fprintf(stderr, "D3DXCreateTextureFromFile: %s: not an image this loader reads\n",
                     srcFile);
        return D3DXERR_INVALIDDATA;
    }
    try {
        image.rgba.assign(pixels.get(),
                          pixels.get() + static_cast<std::size_t>(image.width) * image.height * 4);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // The decoder's buffer is freed now, so two full-size copies are not held while the mip chain
    // is built.
    pixels.reset();

    // Grey-alpha and RGBA files keep their alpha; the others are opaque.
    const bool alpha = channels == 2 || channels == 4;
    // Counts halvings of the longer side, matching HalfSize: 640 x 480 goes 640, 320, 160, 80, 40,
    // 20, 10, 5, 2, 1, which is 10 levels.
    UINT levels = 1;
    for (int size = std::max(image.width, image.height); size > 1; size /= 2)
        ++levels;
    IDirect3DTexture9* made = nullptr;
    HRESULT hr = device->CreateTexture(
        static_cast<UINT>(image.width), static_cast<UINT>(image.height), levels, 0,
        alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &made, nullptr);
    if (FAILED(hr))
        return hr;
    try {
        for (UINT level = 0; level < levels; ++level) {
            // Level 0 is the decoded image; after that each result replaces its source, so the
            // levels must be made in order.
            if (level > 0)
                image = HalfSize(image);
            if (FAILED(hr = Upload(made, level, image))) {
                made->Release();
                return hr;
            }
        }
    } catch (const std::bad_alloc&) {
        // HalfSize may run out of memory. made is a plain pointer, so each failing path has to
        // release it by hand.
        made->Release();
        return E_OUTOFMEMORY;
    }
    *texture = made;
    // The reference from CreateTexture now belongs to the caller.
    return S_OK;
}
