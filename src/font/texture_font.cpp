// TextureFont: construction, the atlas build and the two release steps.
// Drawing and measuring are in texture_font_draw.cpp.
#include "font/texture_font.h"

#include <cmath>

#include "platform/win32/win32.h"

namespace {

// The GDI objects of one atlas build, released on every path in reverse
// order of making: the previous selections go back before the DIB section,
// the font and the memory context are deleted.
struct GdiCanvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HFONT font = nullptr;
    HGDIOBJ previousBitmap = nullptr;
    HGDIOBJ previousFont = nullptr;
    const DWORD* pixels = nullptr;

    ~GdiCanvas() {
        if (dc != nullptr) {
            if (previousBitmap != nullptr) {
                SelectObject(dc, previousBitmap);
            }
            if (previousFont != nullptr) {
                SelectObject(dc, previousFont);
            }
        }
        if (bitmap != nullptr) {
            DeleteObject(bitmap);
        }
        if (font != nullptr) {
            DeleteObject(font);
        }
        if (dc != nullptr) {
            DeleteDC(dc);
        }
    }
};

DWORD AtlasSizeFor(DWORD pointSize) {
    if (pointSize > 60) {
        return 2048;
    }
    if (pointSize > 30) {
        return 1024;
    }
    if (pointSize > 15) {
        return 512;
    }
    return 256;
}

// Texel coordinates as quotients of unsigned integers, computed in double
// precision and stored as float.
float Quotient(DWORD numerator, DWORD denominator) {
    return static_cast<float>(static_cast<double>(numerator) / static_cast<double>(denominator));
}

} // namespace

TextureFont::TextureFont(const char* name, DWORD size, DWORD flags)
    : pointSize(size), creationFlags(flags) {
    faceName[0] = '\0';
    if (name != nullptr) {
        lstrcpynA(faceName, name, static_cast<int>(sizeof faceName));
    }
    faceName[sizeof faceName - 1] = '\0';
}

TextureFont::~TextureFont() {
    ReleaseDrawResources();
    ReleaseAtlas();
}

HRESULT TextureFont::BuildAtlas(IDirect3DDevice9* newDevice) {
    // Built again on a new device: the old atlas goes first.
    if (atlasTexture != nullptr) {
        atlasTexture->Release();
        atlasTexture = nullptr;
    }
    device = newDevice;
    textScale = 1.0f;
    if (device == nullptr) {
        return E_FAIL;
    }

    atlasWidth = atlasHeight = AtlasSizeFor(pointSize);
    D3DCAPS9 caps{};
    device->GetDeviceCaps(&caps);
    if (caps.MaxTextureWidth != 0 && caps.MaxTextureWidth < atlasWidth) {
        textScale = static_cast<float>(static_cast<double>(caps.MaxTextureWidth) /
                                       static_cast<double>(atlasWidth));
        atlasWidth = atlasHeight = caps.MaxTextureWidth;
    }

    HRESULT hr = device->CreateTexture(atlasWidth, atlasHeight, 1, 0, D3DFMT_A4R4G4B4,
                                       D3DPOOL_MANAGED, &atlasTexture, nullptr);
    if (FAILED(hr)) {
        atlasTexture = nullptr;
        return hr;
    }

    // The drawing surface: 32-bit pixels, top row first.
    GdiCanvas canvas;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(atlasWidth);
    info.bmiHeader.biHeight = -static_cast<LONG>(atlasHeight);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    canvas.dc = CreateCompatibleDC(nullptr);
    if (canvas.dc == nullptr) {
        return E_FAIL;
    }
    void* bits = nullptr;
    canvas.bitmap = CreateDIBSection(canvas.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (canvas.bitmap == nullptr || bits == nullptr) {
        return E_FAIL;
    }
    canvas.pixels = static_cast<const DWORD*>(bits);
    SetMapMode(canvas.dc, MM_TEXT);

    // A character height (negative), not a cell height; the dpi shrinks with
    // the atlas when the device limits its size.
    const int dpi =
        static_cast<int>(static_cast<float>(GetDeviceCaps(canvas.dc, LOGPIXELSY)) * textScale);
    const int pixelHeight = MulDiv(static_cast<int>(pointSize), dpi, 72);
    canvas.font = CreateFontA(
        -pixelHeight, 0, 0, 0, (creationFlags & FontBold) ? FW_BOLD : FW_NORMAL,
        (creationFlags & FontItalic) ? TRUE : FALSE, FALSE, FALSE, DEFAULT_CHARSET,
        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, faceName);
    if (canvas.font == nullptr) {
        return E_FAIL;
    }

    canvas.previousBitmap = SelectObject(canvas.dc, canvas.bitmap);
    canvas.previousFont = SelectObject(canvas.dc, canvas.font);
    SetTextColor(canvas.dc, RGB(255, 255, 255));
    SetBkColor(canvas.dc, 0x00000000);
    SetTextAlign(canvas.dc, TA_LEFT | TA_TOP);

    // The margin keeps filtered sampling and glyph overhangs inside a cell.
    SIZE size{};
    GetTextExtentPoint32A(canvas.dc, " ", 1, &size);
    cellMargin = CellMarginFor(size.cy);

    DWORD x = cellMargin;
    DWORD y = 0;
    for (int ch = 32; ch < 127; ++ch) {
        const char text[2] = {static_cast<char>(ch), '\0'};
        GetTextExtentPoint32A(canvas.dc, text, 1, &size);
        const DWORD cx = static_cast<DWORD>(size.cx);
        const DWORD cy = static_cast<DWORD>(size.cy);
        if (x + cx + cellMargin > atlasWidth) {
            x = cellMargin;
            y += cy + 1; // one empty texel row between rows
        }
        ExtTextOutA(canvas.dc, static_cast<int>(x), static_cast<int>(y), ETO_OPAQUE, nullptr, text,
                    1, nullptr);
        float* coords = glyphCoords[ch - 32];
        coords[0] = Quotient(x - cellMargin, atlasWidth);
        coords[1] = Quotient(y, atlasHeight);
        coords[2] = Quotient(x + cx + cellMargin, atlasWidth);
        coords[3] = Quotient(y + cy, atlasHeight);
        x += cx + 2 * cellMargin;
    }

    // The blue byte's top four bits become the texel's alpha over white.
    D3DLOCKED_RECT locked{};
    hr = atlasTexture->LockRect(0, &locked, nullptr, 0);
    if (FAILED(hr) || locked.pBits == nullptr) {
        return FAILED(hr) ? hr : E_FAIL;
    }
    auto* rowStart = static_cast<BYTE*>(locked.pBits);
    for (DWORD row = 0; row < atlasHeight; ++row) {
        auto* texels =
            reinterpret_cast<WORD*>(rowStart + static_cast<std::ptrdiff_t>(row) * locked.Pitch);
        const DWORD* pixels = canvas.pixels + static_cast<std::size_t>(row) * atlasWidth;
        for (DWORD column = 0; column < atlasWidth; ++column) {
            const DWORD a = (pixels[column] & 0xFF) >> 4;
            texels[column] = a > 0 ? static_cast<WORD>((a << 12) | 0x0FFF) : WORD{0};
        }
    }
    atlasTexture->UnlockRect(0);
    return S_OK;
}

DWORD CellMarginFor(LONG cellHeight) {
    // The single-precision 0.3 is a little above 0.3 and the product is
    // taken in double precision, so a cell height that is a multiple of ten
    // gets one texel more (10 gives 4, 20 gives 7).
    return static_cast<DWORD>(
        std::ceil(static_cast<double>(cellHeight) * static_cast<double>(0.3f)));
}

HRESULT TextureFont::ReleaseDrawResources() {
    if (vertexBuffer != nullptr) {
        vertexBuffer->Release();
        vertexBuffer = nullptr;
    }
    if (savedStateBlock != nullptr) {
        savedStateBlock->Release();
        savedStateBlock = nullptr;
    }
    if (drawStateBlock != nullptr) {
        drawStateBlock->Release();
        drawStateBlock = nullptr;
    }
    return S_OK;
}

HRESULT TextureFont::ReleaseAtlas() {
    if (atlasTexture != nullptr) {
        atlasTexture->Release();
        atlasTexture = nullptr;
    }
    device = nullptr;
    return S_OK;
}
