// TextureFont: text drawn with Direct3D from a glyph atlas. At device
// creation the printable ASCII characters 32..126 of a system font are
// rasterised with GDI into one 16-bit alpha texture (white with the glyph's
// coverage as alpha) and each character's cell is recorded in texture
// coordinates; text is then drawn as screen-space quads, up to 50 glyphs per
// draw call, with the font's own device state applied from a state block and
// the caller's state restored from another.
//
// Life over a device: construct; BuildAtlas; CreateDrawResources; draw; on
// every reset ReleaseDrawResources, then CreateDrawResources after it; at
// teardown ReleaseDrawResources, ReleaseAtlas; destroy. The atlas lives in
// the managed pool and survives resets, so a reset only remakes the vertex
// buffer and the state blocks.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/win32/win32_types.h"

// Creation flags.
constexpr DWORD FontBold = 1;
constexpr DWORD FontItalic = 2;
constexpr DWORD FontDepthTest = 4;

// Draw flags of DrawScreenText.
constexpr DWORD DrawCenteredX = 1; // the first line centred in the viewport
constexpr DWORD DrawCenteredY = 2; // one line height centred in the viewport
constexpr DWORD DrawFiltered = 8;  // linear sampling instead of point sampling

// A transformed, lit vertex: screen pixels, depth, 1/w, colour, atlas
// coordinates (D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1).
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float tu, tv;
};
static_assert(sizeof(ScreenVertex) == 28);
constexpr DWORD ScreenVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// The empty texels on each side of a glyph cell for the space's cell height.
DWORD CellMarginFor(LONG cellHeight);

// Sets the device state text draws with: the atlas modulated by the vertex
// colour, alpha-blended and alpha-tested, point-sampled, depth test only when
// asked. The font records these into its state blocks; the device benchmark
// records the same.
void SetTextDrawStates(IDirect3DDevice9* device, IDirect3DTexture9* atlas, bool depthTest);

class TextureFont {
public:
    // Copies the face name (cut to 79 characters), stores the size in points
    // and the creation flags; creates nothing.
    TextureFont(const char* faceName, DWORD pointSize, DWORD creationFlags = 0);
    ~TextureFont();
    TextureFont(const TextureFont&) = delete;
    TextureFont& operator=(const TextureFont&) = delete;

    // Rasterises the atlas on the device (which is kept, not referenced).
    HRESULT BuildAtlas(IDirect3DDevice9* device);
    // The vertex buffer and the two state blocks; after every reset.
    HRESULT CreateDrawResources();
    // Draws text with the top of its first line's cells at y; between
    // BeginScene and EndScene. E_FAIL without a device or draw resources.
    HRESULT DrawScreenText(float x, float y, D3DCOLOR colour, const char* text, DWORD flags = 0);
    // The text's extent in atlas texels: the widest line, the line count
    // times the line height.
    HRESULT MeasureText(const char* text, SIZE* size) const;
    // Both release only what exists and return S_OK.
    HRESULT ReleaseDrawResources();
    HRESULT ReleaseAtlas();

    // What the atlas build produced.
    const char* FaceName() const { return faceName; }
    DWORD AtlasWidth() const { return atlasWidth; }
    DWORD AtlasHeight() const { return atlasHeight; }
    float TextScale() const { return textScale; }
    DWORD CellMargin() const { return cellMargin; }
    // Left, top, right, bottom of the cell of character ch (32..126).
    const float* GlyphCoords(int ch) const { return glyphCoords[ch - 32]; }
    IDirect3DTexture9* AtlasTexture() const { return atlasTexture; }
    IDirect3DDevice9* Device() const { return device; }

private:
    float LineHeight() const;

    char faceName[80];
    DWORD pointSize;
    DWORD creationFlags;
    IDirect3DDevice9* device = nullptr;
    IDirect3DTexture9* atlasTexture = nullptr;
    IDirect3DVertexBuffer9* vertexBuffer = nullptr;
    DWORD atlasWidth = 0;
    DWORD atlasHeight = 0;
    float textScale = 1.0f;
    float glyphCoords[96][4] = {};
    DWORD cellMargin = 0;
    IDirect3DStateBlock9* savedStateBlock = nullptr;
    IDirect3DStateBlock9* drawStateBlock = nullptr;
};
