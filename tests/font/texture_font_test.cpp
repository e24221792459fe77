// TextureFont on this layer's Direct3D 9 device: the atlas build (sizes,
// margin, glyph placement, texels), the vertex stream and draw calls that
// DrawScreenText hands the null renderer, the state it leaves behind, and
// real pixels drawn with OpenGL. Every scenario ends with the device's last
// reference released.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "font/texture_font.h"
#include "platform/d3d9/d3d9_testing.h"
#include "platform/d3d9/machine_description.h"
#include "platform/win32/win32.h"

namespace {

using rd::d3d9::MachineDescription;
using rd::d3d9::NullCallKind;
using rd::d3d9::NullRecord;
using rd::d3d9::RendererKind;

// Device creation, the centring expectations and the pixel readback share this size. Width and
// height differ, so a mix-up of the two axes would show in the centred text and in the copied
// rows.
constexpr UINT kBackBufferWidth = 320;
constexpr UINT kBackBufferHeight = 200;

// Describes a machine with one adapter and one HAL device. maxTextureSize caps both texture
// dimensions, which lets a scenario force a smaller atlas. alphaTextures decides whether A4R4G4B4
// is offered; without it BuildAtlas is expected to fail.
MachineDescription Machine(RendererKind renderer, DWORD maxTextureSize, bool alphaTextures) {
    MachineDescription machine;
    machine.renderer = renderer;
    rd::d3d9::MachineAdapter adapter;
    std::strcpy(adapter.identifier.Description, "Test adapter");
    adapter.desktopMode = {1024, 768, 60, D3DFMT_X8R8G8B8};
    adapter.modes = {adapter.desktopMode};
    rd::d3d9::MachineDevice device;
    device.type = D3DDEVTYPE_HAL;
    device.caps.DeviceType = D3DDEVTYPE_HAL;
    device.caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    device.caps.MaxTextureWidth = maxTextureSize;
    device.caps.MaxTextureHeight = maxTextureSize;
    device.deviceTypes = {{D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true, true}};
    device.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};
    if (alphaTextures) {
        device.textureFormats.push_back(D3DFMT_A4R4G4B4);
    }
    device.renderTargetFormats = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8};
    // The braces copy, so the device must be complete before it goes into the adapter, and the
    // adapter before it goes into the machine. A field set later would not reach the result.
    adapter.devices = {device};
    machine.adapters = {adapter};
    return machine;
}

// A windowed device on a described machine; its last Release must return 0.
class Device {
public:
    // Keeps the result in created instead of asserting, because gtest's fatal assertions cannot be
    // used in a constructor. Scenarios check created themselves, and one of them also reads it to
    // tell a missing renderer from a real failure.
    explicit Device(RendererKind renderer, DWORD maxTextureSize = 4096, bool alphaTextures = true) {
        // Zeroed first, so the fields not set below stay off; in particular no automatic depth
        // buffer is requested.
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = kBackBufferWidth;
        pp.BackBufferHeight = kBackBufferHeight;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        created = rd::d3d9::CreateDeviceOnMachine(
            nullptr, Machine(renderer, maxTextureSize, alphaTextures), 0, D3DDEVTYPE_HAL, nullptr,
            D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device);
    }
    // Expects the count to reach 0, so whatever holds a reference to the device must be gone by
    // now. A font therefore has to be declared after the Device, since C++ destroys in reverse
    // order. A device that was not created leaves the pointer null and skips the check.
    ~Device() {
        if (device != nullptr) {
            EXPECT_EQ(device->Release(), 0u) << "a resource outlived the scenario";
        }
    }
    // For devices made with RendererKind::Null: the pointer is dereferenced without a check. It is
    // a reference to the live record, so clearing it here clears it for the device too.
    NullRecord& Record() { return *rd::d3d9::NullRecordOf(device); }

    IDirect3DDevice9* device = nullptr;
    HRESULT created = E_FAIL;
};

// What GDI itself says of the demo's font: the space's cell height and each
// character's advance.
struct GdiFacts {
    LONG cellHeight = 0;
    // Indexed by character code. FactsFor fills 32 to 126 and the other entries stay 0.
    LONG advance[128] = {};
};

// Measures the font directly through GDI, so the atlas is compared with an independent source. The
// height is passed negated because GDI takes a negative value as the character height and a
// positive one as the cell height; the measured cellHeight can thus differ from pixelHeight. The
// caller must give the same pixel height and weight as the font under test.
GdiFacts FactsFor(const char* face, int pixelHeight, bool bold) {
    GdiFacts facts;
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontA(-pixelHeight, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             ANTIALIASED_QUALITY, VARIABLE_PITCH, face);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, " ", 1, &size);
    facts.cellHeight = size.cy;
    for (int ch = 32; ch < 127; ++ch) {
        const char text[2] = {static_cast<char>(ch), 0};
        GetTextExtentPoint32A(dc, text, 1, &size);
        facts.advance[ch] = size.cx;
    }
    // The font must be out of the device context before it is deleted, so the old object goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return facts;
}

// Copies the top level into a tightly packed array, so the texel at x, y is at y * AtlasWidth() +
// x whatever the pitch of the locked texture. One WORD per texel matches the 16-bit A4R4G4B4
// format, with alpha in the top four bits.
std::vector<WORD> AtlasTexels(TextureFont& font) {
    std::vector<WORD> texels(static_cast<std::size_t>(font.AtlasWidth()) * font.AtlasHeight());
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(font.AtlasTexture()->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
    for (DWORD y = 0; y < font.AtlasHeight(); ++y) {
        // Pitch counts bytes and may exceed the row's own size, which is 512 bytes for a 256-texel
        // atlas, so the rows are copied one at a time.
        std::memcpy(&texels[y * font.AtlasWidth()],
                    static_cast<const BYTE*>(locked.pBits) + y * static_cast<DWORD>(locked.Pitch),
                    font.AtlasWidth() * sizeof(WORD));
    }
    font.AtlasTexture()->UnlockRect(0);
    return texels;
}

TEST(TextureFontAtlas, CellMarginRoundsUpThirtyPercentOfTheCellHeight) {
    // For 16 the product is 4.8 and the margin 5. For 10 and 20 the exact products are 3 and 6,
    // yet 4 and 7 are expected, so replacing the calculation with an exact integer round-up would
    // fail here. A height of 0 gives no margin.
    const std::pair<LONG, DWORD> cases[] = {{10, 4}, {20, 7}, {16, 5}, {19, 6}, {1, 1}, {0, 0}};
    for (auto [cellHeight, margin] : cases) {
        EXPECT_EQ(CellMarginFor(cellHeight), margin) << cellHeight;
    }
}

TEST(TextureFontAtlas, DemoFontPlacesEveryGlyphInCellsThatTouch) {
    Device d(RendererKind::Null);
    ASSERT_EQ(d.created, S_OK);
    TextureFont font("Arial", 12, FontBold);
    ASSERT_EQ(font.BuildAtlas(d.device), S_OK);
    EXPECT_EQ(font.Device(), d.device);
    EXPECT_EQ(font.AtlasWidth(), 256u);
    EXPECT_EQ(font.AtlasHeight(), 256u);
    EXPECT_EQ(font.TextScale(), 1.0f);

    // MulDiv(12, 96, 72) = 16 pixels, bold.
    const GdiFacts facts = FactsFor("Arial", 16, true);
    const DWORD margin = CellMarginFor(facts.cellHeight);
    EXPECT_EQ(font.CellMargin(), margin);

    // The loop below repeats the layout with its own pen. x is where the glyph itself starts, one
    // margin inside its cell, so the first cell begins at 0.
    DWORD x = margin, y = 0;
    for (int ch = 32; ch < 127; ++ch) {
        const DWORD cx = static_cast<DWORD>(facts.advance[ch]);
        // A cell that ends exactly at 256 still fits; one texel more starts a new row. Rows are
        // one texel further apart than the cell height.
        if (x + cx + margin > 256) {
            x = margin;
            y += static_cast<DWORD>(facts.cellHeight) + 1;
        }
        // The four values are left, top, right and bottom as fractions of the atlas, with the
        // margin included on both sides. Whole numbers divided by 256 are exact in a float, so the
        // comparisons need no tolerance.
        const float* c = font.GlyphCoords(ch);
        EXPECT_EQ(c[0], static_cast<float>((x - margin) / 256.0)) << ch;
        EXPECT_EQ(c[1], static_cast<float>(y / 256.0)) << ch;
        EXPECT_EQ(c[2], static_cast<float>((x + cx + margin) / 256.0)) << ch;
        EXPECT_EQ(c[3], static_cast<float>((y + static_cast<DWORD>(facts.cellHeight)) / 256.0))
            << ch;
        // Two margins make neighbouring cells touch. With a margin of 6 and an advance of 9, the
        // first cell spans 0 to 21 and the pen moves from 6 to 27; the next cell then starts at 27
        // - 6 = 21.
        x += cx + 2 * margin;
    }
    EXPECT_LE(y + static_cast<DWORD>(facts.cellHeight), 256u) << "the last row fits";

    // Texels are transparent or white with alpha; the 'A' cell has opaque
    // ones, the space's cell none.
    const std::vector<WORD> texels = AtlasTexels(font);
    for (WORD t : texels) {
        ASSERT_TRUE(t == 0 || (t & 0x0FFF) == 0x0FFF) << std::hex << t;
    }
    // Searches one glyph's cell, right and bottom edges excluded, so a neighbour that touches it
    // is not counted. Multiplying by 256 gives back whole texel numbers, which the casts keep
    // unchanged.
    auto cellHas = [&](int ch, WORD value) {
        const float* c = font.GlyphCoords(ch);
        for (int ty = static_cast<int>(c[1] * 256); ty < static_cast<int>(c[3] * 256); ++ty) {
            for (int tx = static_cast<int>(c[0] * 256); tx < static_cast<int>(c[2] * 256); ++tx) {
                if (texels[static_cast<std::size_t>(ty * 256 + tx)] == value) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(cellHas('A', 0xFFFF));
    EXPECT_FALSE(cellHas(' ', 0xFFFF));
    int partial = 0;
    for (WORD t : texels) {
        partial += t != 0 && t != 0xFFFF;
    }
    EXPECT_GT(partial, 100) << "antialiased edges";

    font.ReleaseAtlas();
    EXPECT_EQ(font.AtlasTexture(), nullptr);
    EXPECT_EQ(font.Device(), nullptr);
}

TEST(TextureFontAtlas, SizeFollowsThePointSizeAndTheDeviceLimit) {
    struct Case {
        DWORD pointSize;
        DWORD maxTexture;
        DWORD atlas;
        float scale;
    };
    // The pairs 15 and 16, 30 and 31, 60 and 61 sit on both sides of each step in size. In the
    // last case 72 points would need 2048, the device allows 1024, and the scale becomes 1024 /
    // 2048 = 0.5.
    const Case cases[] = {{15, 4096, 256, 1.0f},  {16, 4096, 512, 1.0f},  {30, 4096, 512, 1.0f},
                          {31, 4096, 1024, 1.0f}, {60, 4096, 1024, 1.0f}, {61, 4096, 2048, 1.0f},
                          {72, 1024, 1024, 0.5f}};
    for (const Case& c : cases) {
        Device d(RendererKind::Null, c.maxTexture);
        ASSERT_EQ(d.created, S_OK);
        TextureFont font("Arial", c.pointSize, 0);
        ASSERT_EQ(font.BuildAtlas(d.device), S_OK) << c.pointSize;
        EXPECT_EQ(font.AtlasWidth(), c.atlas) << c.pointSize;
        EXPECT_EQ(font.AtlasHeight(), c.atlas) << c.pointSize;
        EXPECT_EQ(font.TextScale(), c.scale) << c.pointSize;
        // The pixel height comes from the dpi times the scale: 72 points at
        // half of 96 dpi is 48 pixels.
        const int pixels =
            MulDiv(static_cast<int>(c.pointSize), static_cast<int>(96 * c.scale), 72);
        const GdiFacts facts = FactsFor("Arial", pixels, false);
        const float* space = font.GlyphCoords(' ');
        // The space's vertical span times the atlas size gives the cell height back in texels.
        // Rounding removes the error of the float subtraction.
        EXPECT_EQ(std::lround((space[3] - space[1]) * static_cast<float>(c.atlas)),
                  facts.cellHeight)
            << c.pointSize;
    }
}

TEST(TextureFontAtlas, ConstructionCutsTheNameAndReleasesAreSafeInAnyState) {
    const std::string longName(100, 'x');
    // No device exists in this scenario, so the font has just what its constructor set. Releasing
    // with nothing held counts as success, while drawing, making draw resources and measuring with
    // either pointer null return E_FAIL.
    TextureFont font(longName.c_str(), 12, 0);
    EXPECT_EQ(std::string(font.FaceName()), longName.substr(0, 79));
    EXPECT_EQ(font.ReleaseDrawResources(), S_OK);
    EXPECT_EQ(font.ReleaseAtlas(), S_OK);
    EXPECT_EQ(font.DrawScreenText(0, 0, 0xFFFFFFFF, "A", 0), E_FAIL);
    EXPECT_EQ(font.CreateDrawResources(), E_FAIL);
    SIZE size{};
    EXPECT_EQ(font.MeasureText(nullptr, &size), E_FAIL);
    EXPECT_EQ(font.MeasureText("A", nullptr), E_FAIL);
}

TEST(TextureFontAtlas, AFailedTextureLeavesTheDeviceAndNoAtlasAndARebuildReplacesTheAtlas) {
    {
        // Leaves A4R4G4B4 out of the device's formats, which makes the atlas texture fail. The
        // inner block ends before the second device is made, so this device's reference count is
        // checked on its own.
        Device d(RendererKind::Null, 4096, false);
        ASSERT_EQ(d.created, S_OK);
        TextureFont font("Arial", 12, FontBold);
        EXPECT_LT(font.BuildAtlas(d.device), 0);
        // The font remembers the device even though the build failed, yet CreateDrawResources must
        // still refuse while there is no atlas.
        EXPECT_EQ(font.Device(), d.device);
        EXPECT_EQ(font.AtlasTexture(), nullptr);
        EXPECT_EQ(font.CreateDrawResources(), E_FAIL);
    }
    // Built twice on one device: the first atlas is released, not leaked
    // (the device's last Release checks).
    Device d(RendererKind::Null);
    // Nothing releases this font explicitly: its destructor runs before the device's and has to
    // give up the second atlas, or the reference check fails.
    TextureFont font("Arial", 12, FontBold | FontItalic);
    ASSERT_EQ(font.BuildAtlas(d.device), S_OK);
    ASSERT_EQ(font.BuildAtlas(d.device), S_OK);
    EXPECT_NE(font.AtlasTexture(), nullptr);
}

TEST(TextureFontAtlas, DepthTestFlagTurnsTheDepthTestOn) {
    Device d(RendererKind::Null);
    ASSERT_EQ(d.created, S_OK);
    TextureFont font("Arial", 12, FontDepthTest);
    ASSERT_EQ(font.BuildAtlas(d.device), S_OK);
    ASSERT_EQ(font.CreateDrawResources(), S_OK);
    d.device->BeginScene();
    EXPECT_EQ(font.DrawScreenText(0, 0, 0xFFFFFFFF, "A", 0), S_OK);
    d.device->EndScene();
    ASSERT_EQ(d.Record().calls.size(), 1u);
    // The counterpart of the fixture's font without FontDepthTest, for which the same state is
    // expected to be 0 during the draw.
    EXPECT_EQ(d.Record().calls[0].renderStates[D3DRS_ZENABLE], 1u);
    d.device->SetStreamSource(0, nullptr, 0, 0);
}

// [SECTION] Drawing with the null renderer
class TextureFontDraw : public ::testing::Test {
protected:
    // Each step needs the one before it: the atlas needs the device and the draw resources need
    // the atlas. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        ASSERT_EQ(d.created, S_OK);
        ASSERT_EQ(font.BuildAtlas(d.device), S_OK);
        ASSERT_EQ(font.CreateDrawResources(), S_OK);
        margin = static_cast<float>(font.CellMargin());
        const float* space = font.GlyphCoords(' ');
        // In pixels. The 256 used here and in Width is the atlas size of this 12 point font; from
        // 16 points on the atlas is larger and both would have to follow.
        lineHeight = (space[3] - space[1]) * 256.0f;
    }
    void TearDown() override {
        font.ReleaseDrawResources();
        font.ReleaseAtlas();
    }
    // The vertices of every draw since the last clear of the record.
    std::vector<ScreenVertex> Drawn(std::vector<UINT>* triangleCounts = nullptr) {
        std::vector<ScreenVertex> out;
        for (const auto& call : d.Record().calls) {
            if (call.kind != NullCallKind::Draw) {
                continue;
            }
            EXPECT_EQ(call.primitiveType, D3DPT_TRIANGLELIST);
            // Each draw is expected to start at vertex 0, also when a long text needs several
            // batches.
            EXPECT_EQ(call.startVertex, 0u);
            EXPECT_EQ(call.stride, sizeof(ScreenVertex));
            EXPECT_EQ(call.fvf, ScreenVertexFvf);
            if (triangleCounts != nullptr) {
                triangleCounts->push_back(call.primitiveCount);
            }
            // vertexData is shared by the recorded calls, and vertexOffset says where this call's
            // vertices begin. They are copied into the result, so a test can keep one drawing
            // while the next Draw clears the record.
            const auto* v =
                reinterpret_cast<const ScreenVertex*>(&d.Record().vertexData[call.vertexOffset]);
            out.insert(out.end(), v, v + call.vertexCount);
        }
        return out;
    }
    std::vector<ScreenVertex> Draw(float x, float y, const char* text, DWORD flags = 0,
                                   std::vector<UINT>* counts = nullptr) {
        // Calls and vertex data are cleared together because the calls hold offsets into that
        // data. The returned vertices therefore belong to this one text.
        d.Record().calls.clear();
        d.Record().vertexData.clear();
        EXPECT_EQ(d.device->BeginScene(), S_OK);
        EXPECT_EQ(font.DrawScreenText(x, y, 0xFFFFFF00, text, flags), S_OK);
        d.device->EndScene();
        return Drawn(counts);
    }
    // The width of the whole cell in pixels, margins included, which is the width of the quad
    // drawn for the glyph.
    float Width(int ch) {
        const float* c = font.GlyphCoords(ch);
        return (c[2] - c[0]) * 256.0f;
    }
    // How far the pen moves. Quads are wider than this, so neighbouring quads overlap by two
    // margins: a cell 21 wide with a margin of 6 advances by 9.
    float Advance(int ch) { return Width(ch) - 2 * margin; }

    // Declared before the font so that it is destroyed after it.
    Device d{RendererKind::Null};
    TextureFont font{"Arial", 12, FontBold};
    float margin = 0;
    float lineHeight = 0;
};

TEST_F(TextureFontDraw, SixVerticesPerGlyphShiftedByHalfAPixel) {
    const auto v = Draw(10.0f, 20.0f, "AB");
    ASSERT_EQ(v.size(), 12u);
    const float* a = font.GlyphCoords('A');
    // The quad begins one margin left of the requested position, which puts the glyph itself at
    // 10.
    const float x = 10.0f - margin, w = Width('A'), h = lineHeight;
    // Two triangles: bottom left, top left, bottom right, then top right, bottom right, top left.
    // Both run clockwise on screen, which the font's D3DCULL_CCW state keeps; another order could
    // be culled. The half pixel is there because Direct3D 9 puts pixel centres on whole
    // coordinates. Index 1 is the top left corner, so the tests read 1, 7 and 13 for the first
    // three glyphs.
    const ScreenVertex expected[6] = {
        {x - 0.5f, 20 + h - 0.5f, 0.9f, 1.0f, 0xFFFFFF00, a[0], a[3]},
        {x - 0.5f, 20 - 0.5f, 0.9f, 1.0f, 0xFFFFFF00, a[0], a[1]},
        {x + w - 0.5f, 20 + h - 0.5f, 0.9f, 1.0f, 0xFFFFFF00, a[2], a[3]},
        {x + w - 0.5f, 20 - 0.5f, 0.9f, 1.0f, 0xFFFFFF00, a[2], a[1]},
        {x + w - 0.5f, 20 + h - 0.5f, 0.9f, 1.0f, 0xFFFFFF00, a[2], a[3]},
        {x - 0.5f, 20 - 0.5f, 0.9f, 1.0f, 0xFFFFFF00, a[0], a[1]},
    };
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i].y) << i;
        EXPECT_EQ(v[i].z, 0.9f);
        EXPECT_EQ(v[i].rhw, 1.0f);
        EXPECT_EQ(v[i].colour, 0xFFFFFF00u);
        EXPECT_EQ(v[i].tu, expected[i].tu) << i;
        EXPECT_EQ(v[i].tv, expected[i].tv) << i;
    }
    // B follows at the advance of A.
    EXPECT_FLOAT_EQ(v[7].x, x + Advance('A') - 0.5f);
    EXPECT_EQ(v[7].tu, font.GlyphCoords('B')[0]);
}

TEST_F(TextureFontDraw, BatchesOfFiftyGlyphs) {
    struct Case {
        std::string text;
        std::vector<UINT> draws;
    };
    std::string spaced;
    // Fifty glyphs and 49 spaces, 99 characters in total, to show that a batch fills by glyphs and
    // not by characters.
    for (int i = 0; i < 50; ++i) {
        spaced += i == 0 ? "W" : " W";
    }
    // The numbers are triangles per draw, two for each glyph. Fifty glyphs fill one draw of 100,
    // and the 51st goes into a second draw of 2. An exact multiple of fifty must not add an empty
    // draw at the end, and text without visible glyphs makes none.
    const Case cases[] = {
        {"", {}},        {std::string(50, 'W'), {100}},       {std::string(51, 'W'), {100, 2}},
        {spaced, {100}}, {std::string(100, 'W'), {100, 100}}, {"   ", {}}};
    for (const Case& c : cases) {
        std::vector<UINT> counts;
        const auto v = Draw(0, 0, c.text.c_str(), 0, &counts);
        EXPECT_EQ(counts, c.draws) << c.text;
        UINT triangles = 0;
        for (UINT n : c.draws) {
            triangles += n;
        }
        EXPECT_EQ(v.size(), triangles * 3u) << c.text;
    }
    // The spaced text still advances for every space.
    const auto v = Draw(0, 0, spaced.c_str());
    // Vertices 0 and 6 are the same corner of the first two glyphs, so their distance is the pen
    // movement of one W and one space.
    EXPECT_FLOAT_EQ(v[6].x - v[0].x, Advance('W') + Advance(' '));
}

TEST_F(TextureFontDraw, SkippedCharactersNeitherDrawNorAdvance) {
    const auto plain = Draw(5, 5, "AB");
    // The literals are split before the B because it is a hexadecimal digit and would otherwise
    // become part of the escape. The bytes 0x80 and 0xff are negative where char is signed, so
    // they must be skipped before being used as a glyph index.
    for (const char* text : {"A\tB", "A\rB",
                             "A\x7f"
                             "B",
                             "A\x01\x80\xff"
                             "B"}) {
        const auto v = Draw(5, 5, text);
        ASSERT_EQ(v.size(), plain.size()) << text;
        for (std::size_t i = 0; i < v.size(); ++i) {
            EXPECT_EQ(v[i].x, plain[i].x);
            EXPECT_EQ(v[i].y, plain[i].y);
        }
    }
    SIZE a{}, b{};
    font.MeasureText("AB", &a);
    font.MeasureText("A\t\x7f"
                     "B",
                     &b);
    // Measuring has to skip the same characters as drawing, or centred text would be off.
    EXPECT_EQ(a.cx, b.cx);
}

TEST_F(TextureFontDraw, NewlineReturnsToTheLineStartOneLineLower) {
    const auto v = Draw(30, 40, "A\nB");
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[7].x, v[1].x);
    EXPECT_FLOAT_EQ(v[7].y, v[1].y + lineHeight);

    // Centred: only the first line is measured, the second starts below it.
    const auto centred = Draw(0, 0, "AB\nB", DrawCenteredX);
    ASSERT_EQ(centred.size(), 18u);
    // The second line's B starts at this same x; it is not centred by its own width.
    const float expectedX = (kBackBufferWidth - (Advance('A') + Advance('B'))) / 2.0f;
    EXPECT_FLOAT_EQ(centred[1].x, expectedX - margin - 0.5f);
    EXPECT_EQ(centred[13].x, centred[1].x);

    // Vertically, one line height is centred whatever the line count.
    const auto middle = Draw(0, 0, "A\nB\nC", DrawCenteredY);
    ASSERT_EQ(middle.size(), 18u);
    // With a line height of 19 this is (200 - 19) / 2 - 0.5 = 90, although three lines are drawn.
    // The x check below shows that vertical centring leaves the horizontal position alone.
    EXPECT_FLOAT_EQ(middle[1].y, (kBackBufferHeight - lineHeight) / 2.0f - 0.5f);
    EXPECT_FLOAT_EQ(middle[1].x, -margin - 0.5f);
}

TEST_F(TextureFontDraw, DrawsWithTheFontStateAndRestoresTheCallers) {
    IDirect3DDevice9* dev = d.device;
    // The caller's values are mostly chosen to differ from those the text needs, so that both a
    // state the font forgets to set and one it forgets to restore would show.
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    dev->SetTexture(0, nullptr);

    // The caller's states are not set again between the two rounds, so the second one starts from
    // what the first restored.
    for (DWORD flags : {DWORD{0}, DrawFiltered}) {
        Draw(0, 0, "A", flags);
        ASSERT_EQ(d.Record().calls.size(), 1u);
        const auto& call = d.Record().calls[0];
        EXPECT_EQ(call.texture0, font.AtlasTexture());
        EXPECT_EQ(call.pixelShader, nullptr);
        EXPECT_EQ(call.renderStates[D3DRS_ZENABLE], 0u);
        EXPECT_EQ(call.renderStates[D3DRS_ALPHABLENDENABLE], 1u);
        EXPECT_EQ(call.renderStates[D3DRS_SRCBLEND], DWORD{D3DBLEND_SRCALPHA});
        EXPECT_EQ(call.renderStates[D3DRS_DESTBLEND], DWORD{D3DBLEND_INVSRCALPHA});
        EXPECT_EQ(call.renderStates[D3DRS_ALPHATESTENABLE], 1u);
        EXPECT_EQ(call.renderStates[D3DRS_ALPHAREF], 8u);
        EXPECT_EQ(call.renderStates[D3DRS_ALPHAFUNC], DWORD{D3DCMP_GREATEREQUAL});
        EXPECT_EQ(call.renderStates[D3DRS_CULLMODE], DWORD{D3DCULL_CCW});
        EXPECT_EQ(call.renderStates[D3DRS_COLORWRITEENABLE], 15u);
        EXPECT_EQ(call.stageStates[0][D3DTSS_COLOROP], DWORD{D3DTOP_MODULATE});
        EXPECT_EQ(call.stageStates[0][D3DTSS_ALPHAARG1], DWORD{D3DTA_TEXTURE});
        EXPECT_EQ(call.stageStates[1][D3DTSS_COLOROP], DWORD{D3DTOP_DISABLE});
        const DWORD filter = flags == DrawFiltered ? D3DTEXF_LINEAR : D3DTEXF_POINT;
        EXPECT_EQ(call.samplerStates[D3DSAMP_MINFILTER], filter);
        EXPECT_EQ(call.samplerStates[D3DSAMP_MAGFILTER], filter);
        EXPECT_EQ(call.samplerStates[D3DSAMP_MIPFILTER], DWORD{D3DTEXF_NONE});

        DWORD value = 0;
        dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
        EXPECT_EQ(value, 0u);
        dev->GetRenderState(D3DRS_ZENABLE, &value);
        EXPECT_EQ(value, 1u);
        dev->GetRenderState(D3DRS_CULLMODE, &value);
        EXPECT_EQ(value, DWORD{D3DCULL_NONE});
        dev->GetTextureStageState(0, D3DTSS_COLOROP, &value);
        EXPECT_EQ(value, DWORD{D3DTOP_SELECTARG1});
        dev->GetTextureStageState(1, D3DTSS_COLOROP, &value);
        EXPECT_EQ(value, DWORD{D3DTOP_MODULATE});
        dev->GetSamplerState(0, D3DSAMP_MINFILTER, &value);
        EXPECT_EQ(value, DWORD{D3DTEXF_LINEAR});
        // Starts as a dummy non-null pointer, so a GetTexture that wrote nothing would fail the
        // check instead of passing by accident. offset and stride below start with wrong values
        // for the same reason.
        IDirect3DBaseTexture9* texture = reinterpret_cast<IDirect3DBaseTexture9*>(1);
        dev->GetTexture(0, &texture);
        EXPECT_EQ(texture, nullptr);
        // What stays as the text set it.
        dev->GetFVF(&value);
        EXPECT_EQ(value, ScreenVertexFvf);
        IDirect3DVertexBuffer9* stream = nullptr;
        UINT offset = 1, stride = 0;
        dev->GetStreamSource(0, &stream, &offset, &stride);
        EXPECT_NE(stream, nullptr);
        EXPECT_EQ(offset, 0u);
        EXPECT_EQ(stride, sizeof(ScreenVertex));
        if (stream != nullptr) {
            // GetStreamSource adds a reference, which would keep the buffer, and with it the
            // device, alive.
            stream->Release();
        }
    }
    // The stream keeps a reference to the font's buffer: unbind it before
    // the device goes.
    dev->SetStreamSource(0, nullptr, 0, 0);
}

TEST_F(TextureFontDraw, MeasureCountsLinesAndTheWidestRow) {
    SIZE size{};
    ASSERT_EQ(font.MeasureText("", &size), S_OK);
    EXPECT_EQ(size.cx, 0);
    // Empty text still measures one line high.
    EXPECT_EQ(size.cy, static_cast<LONG>(lineHeight));
    ASSERT_EQ(font.MeasureText("AB\nD", &size), S_OK);
    EXPECT_EQ(size.cx, static_cast<LONG>(std::max(Advance('A') + Advance('B'), Advance('D'))));
    EXPECT_EQ(size.cy, static_cast<LONG>(2 * lineHeight));
    // Here the second row is the widest, the other way round from a text whose first row decides,
    // so measuring just the first or the last row would not do.
    ASSERT_EQ(font.MeasureText("i\nWWW", &size), S_OK);
    EXPECT_EQ(size.cx, static_cast<LONG>(3 * Advance('W')));
}

TEST_F(TextureFontDraw, ResetCycleRemakesOnlyTheDrawResources) {
    IDirect3DTexture9* atlas = font.AtlasTexture();
    EXPECT_EQ(font.ReleaseDrawResources(), S_OK);
    // Without its draw resources the font refuses to draw even though the atlas is still there.
    // The second release below finds nothing to do and still succeeds.
    EXPECT_EQ(font.DrawScreenText(0, 0, 0xFFFFFFFF, "A", 0), E_FAIL);
    EXPECT_EQ(font.ReleaseDrawResources(), S_OK);
    EXPECT_EQ(font.CreateDrawResources(), S_OK);
    // The same pointer shows that the atlas was kept and not rebuilt.
    EXPECT_EQ(font.AtlasTexture(), atlas);
    EXPECT_EQ(Draw(0, 0, "A").size(), 6u);
    d.device->SetStreamSource(0, nullptr, 0, 0);
}

// [SECTION] Pixels with OpenGL
class TextureFontPixels : public ::testing::Test {
protected:
    // Draws the text over a black scene and reads the back buffer back.
    std::vector<DWORD> Render(TextureFont& font, float x, float y, D3DCOLOR colour,
                              const char* text) {
        IDirect3DDevice9* dev = d.device;
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        EXPECT_EQ(dev->BeginScene(), S_OK);
        EXPECT_EQ(font.DrawScreenText(x, y, colour, text, 0), S_OK);
        dev->EndScene();
        dev->SetStreamSource(0, nullptr, 0, 0);

        IDirect3DSurface9* backBuffer = nullptr;
        IDirect3DSurface9* copy = nullptr;
        EXPECT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), S_OK);
        // GetRenderTargetData needs a system memory surface of the back buffer's size and format,
        // so this must match the parameters given in Device.
        EXPECT_EQ(dev->CreateOffscreenPlainSurface(kBackBufferWidth, kBackBufferHeight,
                                                   D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                                   nullptr),
                  S_OK);
        EXPECT_EQ(dev->GetRenderTargetData(backBuffer, copy), S_OK);
        std::vector<DWORD> pixels(kBackBufferWidth * kBackBufferHeight);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
        for (UINT row = 0; row < kBackBufferHeight; ++row) {
            std::memcpy(&pixels[row * kBackBufferWidth],
                        static_cast<const BYTE*>(locked.pBits) +
                            row * static_cast<UINT>(locked.Pitch),
                        kBackBufferWidth * 4);
        }
        copy->UnlockRect();
        // Both surfaces are owned here, the back buffer through the reference that GetBackBuffer
        // adds. Keeping either would show in the device's final count.
        copy->Release();
        backBuffer->Release();
        return pixels;
    }

    // Each glyph's cell lands texel on pixel: the expected image blends, cell
    // after cell, yellow at the texel's alpha times the vertex alpha over
    // black, where that alpha reaches 8 (the alpha test). Red and green carry
    // the blend, blue stays 0; pixels outside every cell stay black.
    void ExpectCrispGlyphs(TextureFont& font, const std::vector<DWORD>& pixels, float x0, int y0,
                           const char* text, unsigned vertexAlpha) {
        const std::vector<WORD> texels = AtlasTexels(font);
        const int margin = static_cast<int>(font.CellMargin());
        std::vector<double> expected(pixels.size(), 0.0);
        // x0 must be a whole number, since the fraction is cut off. With x0 at 2 and a margin of 6
        // the first cell starts at -4.
        int penX = static_cast<int>(x0) - margin;
        for (const char* p = text; *p != '\0'; ++p) {
            const float* c = font.GlyphCoords(*p);
            const int tx0 = static_cast<int>(std::lround(c[0] * 256));
            const int ty0 = static_cast<int>(std::lround(c[1] * 256));
            const int w = static_cast<int>(std::lround((c[2] - c[0]) * 256));
            const int h = static_cast<int>(std::lround((c[3] - c[1]) * 256));
            for (int dy = 0; dy < h; ++dy) {
                for (int dx = 0; dx < w; ++dx) {
                    const int px = penX + dx, py = y0 + dy;
                    // Columns left of the screen and rows above it are clipped, as the renderer
                    // does. The right and bottom edges are not checked, so the caller has to
                    // choose a text and position that stay inside them.
                    if (px < 0 || py < 0) {
                        continue;
                    }
                    const unsigned a4 =
                        texels[static_cast<std::size_t>(ty0 + dy) * 256 + tx0 + dx] >> 12;
                    // A four-bit alpha becomes eight bits by multiplying by 17: 15 gives 255 and 8
                    // gives 136.
                    const double alpha = (a4 * 17.0 / 255.0) * (vertexAlpha / 255.0);
                    // The lowest non-zero texel alpha gives 17, or about 8.5 with a vertex alpha
                    // of 0x80, so both still pass; what drops out in these tests is the fully
                    // transparent texels.
                    if (alpha * 255.0 < 8.0) {
                        continue;
                    }
                    double& e = expected[static_cast<std::size_t>(py) * kBackBufferWidth + px];
                    // The old value matters because neighbouring cells overlap by their margins.
                    // At vertex alpha 0x80 an opaque texel over black gives 128, and a second one
                    // on top gives about 192.
                    e = 255.0 * alpha + e * (1.0 - alpha);
                }
            }
            penX += w - 2 * margin;
        }
        int mismatches = 0, lit = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const int red = static_cast<int>((pixels[i] >> 16) & 0xFF);
            const int green = static_cast<int>((pixels[i] >> 8) & 0xFF);
            const int blue = static_cast<int>(pixels[i] & 0xFF);
            // A difference of 2 allows for rounding in the renderer's blending. The loop visits
            // the whole back buffer, so stray pixels outside the text count as mismatches too.
            if (std::abs(red - static_cast<int>(std::lround(expected[i]))) > 2 || red != green ||
                blue != 0) {
                // Reports the first five mismatches and counts the rest, so a shifted image does
                // not flood the log.
                if (++mismatches <= 5) {
                    ADD_FAILURE() << "pixel " << i % kBackBufferWidth << "," << i / kBackBufferWidth
                                  << ": " << std::hex << pixels[i] << " expected red " << std::dec
                                  << expected[i];
                }
            }
            lit += red > 0;
        }
        EXPECT_EQ(mismatches, 0);
        // An empty atlas would give a black image and a black expectation that agree; this makes
        // sure something was drawn.
        EXPECT_GT(lit, 20);
    }

    Device d{RendererKind::OpenGL};
};

TEST_F(TextureFontPixels, YellowTextLandsTexelOnPixelAndHalfAlphaHalvesIt) {
    // This one code means the test cannot run here and is skipped; another failure code still
    // fails the assertion below.
    if (d.created == D3DERR_NOTAVAILABLE) {
        GTEST_SKIP() << "no OpenGL renderer on this build";
    }
    ASSERT_EQ(d.created, S_OK);
    {
        TextureFont font("Arial", 12, FontBold);
        ASSERT_EQ(font.BuildAtlas(d.device), S_OK);
        ASSERT_EQ(font.CreateDrawResources(), S_OK);
        const auto opaque = Render(font, 2.0f, 10.0f, 0xFFFFFF00, "Hello");
        ExpectCrispGlyphs(font, opaque, 2.0f, 10, "Hello", 255);
        // The same font draws again after Render has cleared the scene. Only the vertex alpha
        // changes, so a fully opaque texel now gives 128 in red and green instead of 255.
        const auto half = Render(font, 2.0f, 10.0f, 0x80FFFF00, "Hello");
        ExpectCrispGlyphs(font, half, 2.0f, 10, "Hello", 0x80);
    }
}

} // namespace
