// D3DXFillTexture and D3DXCreateTextureFromFileA on a device (null renderer):
// the texel values each format receives, and textures read from image files.
#include "../../support/temp_folder.h"
#include "../d3d9/refusal_outcome.h"
#include "../d3d9/test_machine.h"
#include "platform/d3dx/d3dx9.h"

#include "hostile_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Fills textures through callbacks or loads them from image files, then reads the texels back and
// compares them with values worked out by hand. A callback receives a texel's centre and size and
// returns a colour, which the fill converts to the texture's format; lockable textures are read
// directly, while a render target is first copied to a system memory surface. Image files come
// from the fixtures or are written byte by byte into temporary folders, and must be closed before
// the loader opens them. The last tests check that bad files give an error code and a null
// texture.
std::string Fixture(const char* name) {
    return std::string(RD_TEST_FIXTURES) + "/" + name;
}

// The texel centre and size, as the fill function saw them.
void CentreAndSize(D3DXVECTOR4* out, const D3DXVECTOR2* coord, const D3DXVECTOR2* size, void*) {
    *out = D3DXVECTOR4(coord->x, coord->y, size->x, size->y);
}

// The rough-diffuse lookup term: sin(alpha) tan(beta) of the two cosines.
void SinTan(D3DXVECTOR4* out, const D3DXVECTOR2* coord, const D3DXVECTOR2*, void* calls) {
    // The user pointer must point to an int. Counting here lets the test check that each texel is
    // asked for once.
    ++*static_cast<int*>(calls);
    // Ordering the coordinates makes the result the same when x and y are swapped. As acos falls
    // while its argument rises, the smaller coordinate gives the larger angle, alpha.
    const float lo = std::min(coord->x, coord->y), hi = std::max(coord->x, coord->y);
    // Maps a coordinate from 0..1 to a cosine from -1..1. Texel centres of an even-sized texture
    // never hit 0.5, so the cosine is never 0 and the tangent below stays finite.
    const float alpha = static_cast<float>(std::acos(2.0f * lo - 1.0f));
    const float beta = static_cast<float>(std::acos(2.0f * hi - 1.0f));
    // Only x is written, which is the one component an R32F texel stores.
    out->x = static_cast<float>(std::sin(double(alpha)) * std::tan(double(beta)));
}

// T must be exactly as wide as one texel of the texture's format, since its size also serves as
// the step along a row.
template <typename T> T Texel(IDirect3DTexture9* texture, UINT level, UINT x, UINT y) {
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    T value;
    // Rows are found through Pitch, which may be larger than the width times the texel size.
    // Copying the bytes avoids reading them through a pointer of another type.
    std::memcpy(&value, static_cast<const char*>(locked.pBits) + y * locked.Pitch + x * sizeof(T),
                sizeof(T));
    texture->UnlockRect(level);
    return value;
}

// A render target's level 0 as floats, read back the platform's way (a
// render target does not lock).
std::vector<float> RenderTargetFloats(IDirect3DDevice9* device, IDirect3DTexture9* texture) {
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    IDirect3DSurface9* level = nullptr;
    IDirect3DSurface9* copy = nullptr;
    texture->GetSurfaceLevel(0, &level);
    // GetRenderTargetData needs a system memory surface of the same size and format as the source,
    // so both are taken from the level's own description.
    EXPECT_EQ(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                  D3DPOOL_SYSTEMMEM, &copy, nullptr),
              D3D_OK);
    EXPECT_EQ(device->GetRenderTargetData(level, copy), D3D_OK);
    // One float per texel, so this only suits formats of a single 32-bit float. If the lock below
    // fails, the texels stay 0.
    std::vector<float> texels(static_cast<std::size_t>(desc.Width) * desc.Height);
    D3DLOCKED_RECT locked{};
    if (copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
        // Copied row by row, because the surface may pad its rows while the vector has none.
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(&texels[static_cast<std::size_t>(y) * desc.Width],
                        static_cast<const char*>(locked.pBits) + y * locked.Pitch,
                        desc.Width * sizeof(float));
        copy->UnlockRect();
    }
    // Both surfaces hold references that must be gone before the device is checked at the end of
    // the test.
    copy->Release();
    level->Release();
    return texels;
}

// Nothing the test made may be left holding the device.
class D3dxTexture : public rd::d3d9::test::NullDeviceTest {};

TEST_F(D3dxTexture, FillsTheLookupTermIntoAnR32FRenderTarget) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(256, 256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F,
                                    D3DPOOL_DEFAULT, &texture, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    // Shows why the texels are read through a copy below: this render target refuses a direct
    // lock, so the fill must reach it some other way as well.
    EXPECT_EQ(RD_OUTCOME(texture->LockRect(0, &locked, nullptr, 0)),
              rd::d3d9::test::Refused(rd::d3d9::Refusal::TextureNotLockable));
    int calls = 0;
    ASSERT_EQ(D3DXFillTexture(texture, SinTan, &calls), D3D_OK);
    // One level of 256 × 256 texels, so 65,536 calls.
    EXPECT_EQ(calls, 256 * 256);
    const std::vector<float> texels = RenderTargetFloats(device, texture);
    ASSERT_EQ(texels.size(), 256u * 256u);
    auto at = [&](int x, int y) { return texels[static_cast<std::size_t>(y) * 256 + x]; };
    // On the diagonal both angles are equal and the term becomes (1 - c²) / c for the cosine c.
    // Texel 128 has its centre at 128.5 / 256, so c = 1/256 and the value is about 256. Texel 127
    // mirrors it with c = -1/256.
    EXPECT_NEAR(at(128, 128), 256.0f, 1.0f);
    EXPECT_NEAR(at(127, 127), -256.0f, 1.0f);
    // Here c = 1/256 - 1, about -0.9961, which gives -0.0078. The opposite corner has the same
    // size with a plus sign.
    EXPECT_NEAR(at(0, 0), -0.0078f, 1e-4);
    EXPECT_NEAR(at(255, 255), 0.0078f, 1e-4);
    // The cosines are about 0.5039 for x and -0.4961 for y: sin(alpha) is 0.8683, tan(beta) is
    // 1.7141 and their product 1.488.
    EXPECT_NEAR(at(192, 64), 1.488f, 1e-3);
    // Exact equality is right here, because swapped coordinates run through the very same
    // arithmetic.
    EXPECT_EQ(at(192, 64), at(64, 192));
    texture->Release();
}

TEST_F(D3dxTexture, FillVisitsEveryLevelWithItsTexelCentresAndSizes) {
    IDirect3DTexture9* texture = nullptr;
    // Three levels are the full chain for 4 × 2: 4 × 2, 2 × 1 and 1 × 1.
    ASSERT_EQ(
        device->CreateTexture(4, 2, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
        D3D_OK);
    // Components are scaled by 255 and rounded to the nearest: 0.375 gives 95.6, so 0x60, and 0.25
    // gives 63.75, so 0x40. The DWORD holds alpha in its top byte, then red, green and blue.
    ASSERT_EQ(D3DXFillTexture(texture, CentreAndSize, nullptr), D3D_OK);
    // Level 0 (4 × 2): texel (1, 1) has centre (0.375, 0.75), size (0.25, 0.5):
    // r, g, b, a = 0.375, 0.75, 0.25, 0.5 in 8 bits each.
    EXPECT_EQ(Texel<DWORD>(texture, 0, 1, 1), 0x8060BF40u);
    // Level 1 (2 × 1): texel (0, 0) centre (0.25, 0.5), size (0.5, 1).
    EXPECT_EQ(Texel<DWORD>(texture, 1, 0, 0), 0xFF408080u);
    // Level 2 (1 × 1): centre (0.5, 0.5), size (1, 1).
    EXPECT_EQ(Texel<DWORD>(texture, 2, 0, 0), 0xFF8080FFu);
    texture->Release();
}

TEST_F(D3dxTexture, FillWritesEachFormatsOwnLayout) {
    struct Case {
        D3DFORMAT format;
        std::uint32_t expected; // texel (0, 0) of a 2 × 2 level: (0.25, 0.25, 0.5, 0.5)
    };
    // Each channel is rounded at its own width. In 4 bits 0.25 × 15 = 3.75 gives 4 and 0.5 × 15 =
    // 7.5 gives 8, hence 0x8448. X8 reads as 0xFF whatever alpha the callback returned. L8 is
    // 0x40, plain 0.25, so the blue of 0.5 adds nothing to it.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 0x80404080u},
        {D3DFMT_X8R8G8B8, 0xFF404080u},
        {D3DFMT_A4R4G4B4, 0x8448u},
        {D3DFMT_R5G6B5, 0x4210u}, // r 8/31, g 16/63, b 16/31
        {D3DFMT_L8, 0x40u},
    };
    for (const Case& c : cases) {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, c.format, D3DPOOL_MANAGED, &texture, nullptr),
                  D3D_OK)
            << c.format;
        ASSERT_EQ(D3DXFillTexture(texture, CentreAndSize, nullptr), D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Zeroed first, because the copy fills only 1, 2 or 4 bytes and the comparison reads all
        // four. The short texels land in the low bytes on a little-endian machine.
        std::uint32_t value = 0;
        std::memcpy(&value, locked.pBits,
                    c.format == D3DFMT_L8                                        ? 1
                    : (c.format == D3DFMT_A4R4G4B4 || c.format == D3DFMT_R5G6B5) ? 2
                                                                                 : 4);
        texture->UnlockRect(0);
        EXPECT_EQ(value, c.expected) << "format " << c.format;
        texture->Release();
    }
    EXPECT_EQ(RD_OUTCOME(D3DXFillTexture(nullptr, CentreAndSize, nullptr)),
              rd::d3d9::test::Refused(rd::d3d9::Refusal::NullPointer));
}

// A 24-bit BMP of the given size, each texel's colour from the callback.
template <typename Colour> void WriteBmp(const std::string& path, int w, int h, Colour colour) {
    // BMP rows are padded to a multiple of 4 bytes: 3 texels need 9 bytes and take 12, while 4
    // texels need exactly 12.
    const int rowBytes = (w * 3 + 3) & ~3;
    // The pixels follow 54 bytes of headers: 14 for the file and 40 for the image. Filling with 0
    // also sets the padding and the header fields not written below.
    std::vector<unsigned char> file(54 + static_cast<std::size_t>(rowBytes) * h, 0);
    // Copies the value in the machine's byte order, which matches the file's little-endian fields
    // only on a little-endian machine.
    auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&file[at], &v, 4); };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w));
    put32(22, static_cast<std::uint32_t>(h));
    // Planes and bits per pixel are 16-bit fields. Their values fit the low byte, and the high
    // byte is already 0.
    file[26] = 1;
    file[28] = 24;
    for (int y = 0; y < h; ++y) // bottom row first
        for (int x = 0; x < w; ++x) {
            // A positive height means the bottom row is stored first, so row y of the file is row
            // h - 1 - y of the picture. The callback therefore sees 0 as the top row.
            const std::uint32_t rgb = colour(x, h - 1 - y);
            unsigned char* p = &file[54 + static_cast<std::size_t>(y) * rowBytes + x * 3];
            // Stored as blue, green, red, the reverse of how 0xRRGGBB is written.
            p[0] = rgb & 0xFF;
            p[1] = (rgb >> 8) & 0xFF;
            p[2] = (rgb >> 16) & 0xFF;
        }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

TEST_F(D3dxTexture, FileTexturesTakeSizeFormatAndAFullBoxFilteredMipChain) {
    IDirect3DTexture9* texture = nullptr;
    // The committed fixtures: an opaque 4 × 2 BMP and a 2 × 2 PNG with alpha.
    ASSERT_EQ(D3DXCreateTextureFromFileA(device, Fixture("red.bmp").c_str(), &texture), D3D_OK);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Height, 2u);
    // The BMP has no alpha, so the texture gets a format without it, and its unused byte reads as
    // 0xFF in the texels below.
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(texture->GetLevelCount(), 3u);
    EXPECT_EQ(Texel<DWORD>(texture, 0, 3, 1), 0xFFFF0000u);
    // A picture of one colour must keep that colour through both reductions down to 1 × 1.
    EXPECT_EQ(Texel<DWORD>(texture, 2, 0, 0), 0xFFFF0000u);
    texture->Release();

    ASSERT_EQ(D3DXCreateTextureFromFileA(device, Fixture("blue.png").c_str(), &texture), D3D_OK);
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(texture->GetLevelCount(), 2u);
    EXPECT_EQ(Texel<DWORD>(texture, 0, 1, 1), 0x800000FFu);
    texture->Release();

    // A chequer of black and white averages to grey one level down; the
    // rows stay in file order (top row first).
    const TempFolder chequerFolder("d3dx_chequer");
    const std::string path = chequerFolder.Path() + "/d3dx_chequer.bmp";
    // The corner that would be black is red instead. It sits at the top left only, so a loader
    // that flipped the rows or the columns would put it elsewhere.
    WriteBmp(path, 4, 4, [](int x, int y) {
        return y == 0 && x == 0 ? 0xFF0000u : ((x + y) % 2 ? 0xFFFFFFu : 0x000000u);
    });
    ASSERT_EQ(D3DXCreateTextureFromFileA(device, path.c_str(), &texture), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 3u);
    EXPECT_EQ(Texel<DWORD>(texture, 0, 0, 0), 0xFFFF0000u);
    // Two white and two black texels average 510 / 4 = 127.5, rounded up to 0x80. In the top-left
    // block red sums to 765 / 4 = 191.25, so 0xBF, while green and blue again give 0x80.
    EXPECT_EQ(Texel<DWORD>(texture, 1, 1, 1), 0xFF808080u);
    // Top-left 2 × 2 block: red, white, white, black.
    EXPECT_EQ(Texel<DWORD>(texture, 1, 0, 0), 0xFFBF8080u);
    texture->Release();
    std::remove(path.c_str());

    // An uncompressed 32-bit TGA, rows from the top: keeps its alpha.
    const TempFolder pixelFolder("d3dx_pixel");
    const std::string tga = pixelFolder.Path() + "/d3dx_pixel.tga";
    {
        // Type 2 is uncompressed true colour, followed by width 2, height 1 and 32 bits per texel.
        // The last byte, 0x28, says 8 alpha bits and rows from the top.
        const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 32, 0x28};
        const unsigned char pixels[8] = {0x10, 0x20, 0x30, 0x40, 0xFF, 0xFF, 0xFF, 0xFF}; // BGRA
        // The enclosing block closes the stream before the loader opens the file. Without it the
        // bytes could still sit in the buffer.
        std::ofstream out(tga, std::ios::binary);
        out.write(reinterpret_cast<const char*>(header), sizeof header);
        out.write(reinterpret_cast<const char*>(pixels), sizeof pixels);
    }
    ASSERT_EQ(D3DXCreateTextureFromFileA(device, tga.c_str(), &texture), D3D_OK);
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Width, 2u);
    // The file bytes 10 20 30 40 are blue, green, red and alpha, which is also the order of the
    // texel in memory, so the DWORD reads 0x40302010.
    EXPECT_EQ(Texel<DWORD>(texture, 0, 0, 0), 0x40302010u);
    texture->Release();
    std::remove(tga.c_str());
}

TEST_F(D3dxTexture, MissingOrUnreadableFilesFailAndCreateNothing) {
    // A non-null start value shows that a failing call sets the output to null itself.
    IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(0x1);
    EXPECT_EQ(D3DXCreateTextureFromFileA(device, Fixture("no-such.png").c_str(), &texture),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(texture, nullptr);
    // The file exists but is no image, so the error differs from that of a missing file.
    EXPECT_EQ(D3DXCreateTextureFromFileA(device, Fixture("materials.x").c_str(), &texture),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(texture, nullptr);
    // A PNG cut short.
    const TempFolder cutFolder("d3dx_cut");
    const std::string path = cutFolder.Path() + "/d3dx_cut.png";
    {
        std::ifstream in(Fixture("blue.png"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The temporary stream is closed at the end of the statement, so the half file is complete
        // on disk before the load.
        std::ofstream(path, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    EXPECT_EQ(D3DXCreateTextureFromFileA(device, path.c_str(), &texture), D3DXERR_INVALIDDATA);
    EXPECT_EQ(texture, nullptr);
    std::remove(path.c_str());
}

// Hostile texture files: each is refused before its pixels are decoded or
// its bytes read without end, with a line naming the file.
TEST_F(D3dxTexture, HostileTextureFilesAreRefused) {
    const rdtest::HostileFiles files("png", (std::uint64_t{1} << 30) + 1);
    // A PNG whose header declares 16000 x 16000 texels (1 GB decoded) in
    // 45 bytes: signature, IHDR (the CRC is not checked before decoding), an
    // empty IDAT. stb_image itself refuses more than 1 GiB of pixels.
    const std::string huge = files.Path("huge.png");
    {
        std::string png = "\x89PNG\r\n\x1a\n";
        // The pieces are built with explicit lengths, because they contain zero bytes and a plain
        // literal would end at the first one. 0x0d is the length of the IHDR data, 13 bytes.
        png += std::string("\0\0\0\x0dIHDR", 8);
        // 0x3e80 is 16000, for width and height, followed by 8 bits per channel and colour type 6,
        // RGBA. Decoded that is 16000 × 16000 × 4 = 1,024,000,000 bytes, just under 1 GiB, so the
        // limit in stb_image does not catch it.
        png += std::string("\0\0\x3e\x80\0\0\x3e\x80\x08\x06\0\0\0", 13);
        png += std::string("\0\0\0\0", 4);
        png += std::string("\0\0\0\0IDAT\0\0\0\0", 12);
        std::ofstream(huge, std::ios::binary) << png;
    }
    struct Case {
        std::string path;
        HRESULT expected;
    };
    // The oversized picture has a code of its own: its header is well formed and the size is what
    // gets refused. The other four give the code for unreadable data.
    const Case cases[] = {
        {files.fifo, D3DXERR_INVALIDDATA},   {files.zero, D3DXERR_INVALIDDATA},
        {files.folder, D3DXERR_INVALIDDATA}, {files.sparse, D3DXERR_INVALIDDATA},
        {huge, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(0x1);
        // Starts as success, so the test cannot pass unless the call really stored an error.
        HRESULT hr = S_OK;
        ::testing::internal::CaptureStderr();
        // Opening or reading a FIFO that nobody writes to can block for ever, so the load is run
        // through CallBounded, which is given the FIFO's path, and not called directly.
        rdtest::CallBounded(
            files.fifo, [&] { hr = D3DXCreateTextureFromFileA(device, c.path.c_str(), &texture); });
        // Ends the capture before the checks, so that what they print goes to the real stderr and
        // the next round can start a new capture.
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(hr, c.expected) << c.path;
        EXPECT_EQ(texture, nullptr);
        EXPECT_NE(said.find(c.path + ": "), std::string::npos) << said;
    }
}

} // namespace
