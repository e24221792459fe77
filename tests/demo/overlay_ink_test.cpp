// The overlay's text by its ink. The capture tool draws the demo (with the
// sphere fixture, which stays clear of the text) and prints the four lines;
// the test builds the same font's atlas on a device of its own and lays each
// line out as the screen-text rules say: the pen starts at x = 2 less the
// cell margin, each glyph's cell is drawn texel for pixel at the pen, the pen
// moves by the cell width less two margins, and the lines' tops are 20, 40,
// 60 and 80 pixels above the bottom edge. Each atlas texel's alpha blends
// the glyph colour, opaque yellow, over the background.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "capture_runner.h"
#include "font/texture_font.h"
#include "sphere_model.h"
#include "test_machine.h"

namespace {

struct Atlas {
    int width = 0, height = 0;
    std::vector<int> alpha; // 0..255 per texel
    const TextureFont* font = nullptr;
};

// The demo's font, Arial 12 points bold, on a device of the test's own.
bool ReadAtlas(TextureFont& font, IDirect3DDevice9* device, Atlas* atlas) {
    if (FAILED(font.BuildAtlas(device)))
        return false;
    IDirect3DTexture9* texture = font.AtlasTexture();
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return false;
    atlas->width = static_cast<int>(desc.Width);
    atlas->height = static_cast<int>(desc.Height);
    atlas->alpha.resize(size_t(atlas->width) * atlas->height);
    for (int y = 0; y < atlas->height; ++y) {
        const auto* row = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(locked.pBits) +
                                                        size_t(y) * locked.Pitch);
        for (int x = 0; x < atlas->width; ++x)
            atlas->alpha[size_t(y) * atlas->width + x] = ((row[x] >> 12) & 0xF) * 17;
    }
    texture->UnlockRect(0);
    atlas->font = &font;
    return true;
}

struct Ink {
    std::vector<int> rgb;   // the expected picture's rows [top, bottom), 3 per pixel
    std::vector<int> alpha; // the last glyph texel's alpha per pixel, 0 where none
};

// The expected picture of the overlay's rows: background, then every glyph
// in drawing order blended over what is there.
Ink LayOut(const Atlas& atlas, const std::vector<std::string>& linesTopFirst, int width,
           int height) {
    Ink ink;
    ink.rgb.resize(size_t(width) * height * 3);
    ink.alpha.assign(size_t(width) * height, 0);
    for (size_t i = 0; i < ink.alpha.size(); ++i) {
        ink.rgb[3 * i] = 0x20;
        ink.rgb[3 * i + 1] = 0x20;
        ink.rgb[3 * i + 2] = 0x40;
    }
    const int margin = static_cast<int>(atlas.font->CellMargin());
    // Lowest line first, as the overlay draws them.
    for (int line = 0; line < 4; ++line) {
        const std::string& text = linesTopFirst[3 - line];
        const int top = height - 20 * (line + 1);
        int pen = 2 - margin;
        for (unsigned char ch : text) {
            if (ch < 32 || ch > 126)
                continue;
            const float* c = atlas.font->GlyphCoords(ch);
            const int tx = static_cast<int>(c[0] * atlas.width + 0.5f);
            const int ty = static_cast<int>(c[1] * atlas.height + 0.5f);
            const int w = static_cast<int>((c[2] - c[0]) * atlas.width + 0.5f);
            const int h = static_cast<int>((c[3] - c[1]) * atlas.height + 0.5f);
            for (int j = 0; j < h && ch != ' '; ++j)
                for (int i = 0; i < w; ++i) {
                    const int x = pen + i, y = top + j;
                    if (x < 0 || x >= width || y < 0 || y >= height)
                        continue;
                    const int a = atlas.alpha[size_t(ty + j) * atlas.width + tx + i];
                    if (a < 8)
                        continue; // the alpha test drops it
                    const size_t p = size_t(y) * width + x;
                    const int yellow[3] = {255, 255, 0};
                    for (int k = 0; k < 3; ++k)
                        ink.rgb[3 * p + k] = (yellow[k] * a + ink.rgb[3 * p + k] * (255 - a)) / 255;
                    ink.alpha[p] = a;
                }
            pen += w - 2 * margin;
        }
    }
    return ink;
}

TEST(OverlayInk, LinesMatchTheAtlasPixelForPixel) {
    MediaFolder folder("overlay_ink");
    folder.WriteFile("dog.x", SphereModel().XFileText());
    folder.LinkMedia("hlsl.fx");
    const ToolRun run =
        RunIn(folder.Path(), RD_CAPTURE_TOOL, {"--frames", "2", "--print-overlay", "out.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Picture pic;
    ASSERT_TRUE(LoadPicture(folder.Path() + "/out.png", &pic));
    std::vector<std::string> lines;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u) << run.out;

    IDirect3DDevice9* device = rd::d3d9::test::MakeDevice(rd::d3d9::RendererKind::Null);
    ASSERT_NE(device, nullptr);
    Atlas atlas;
    {
        TextureFont font("Arial", 12, FontBold);
        ASSERT_TRUE(ReadAtlas(font, device, &atlas));
        const Ink ink = LayOut(atlas, lines, pic.width, pic.height);

        // Left of the lookup view, from well above the highest line.
        const int left = 0, right = pic.width - 128, top = pic.height - 100;
        int firstRow[4] = {-1, -1, -1, -1}, expectedFirstRow[4] = {-1, -1, -1, -1};
        int worst = 0, off = 0, opaque = 0;
        std::string firstOff;
        for (int y = top; y < pic.height; ++y)
            for (int x = left; x < right; ++x) {
                const size_t p = size_t(y) * pic.width + x;
                const std::uint8_t* drawn = pic.At(x, y);
                const bool inked = !(drawn[0] == 0x20 && drawn[1] == 0x20 && drawn[2] == 0x40);
                const int line = (pic.height - 1 - y) / 20; // 0 for the lowest line
                if (line < 4 && inked && firstRow[line] < 0)
                    firstRow[line] = y;
                if (line < 4 && ink.alpha[p] > 0 && expectedFirstRow[line] < 0)
                    expectedFirstRow[line] = y;
                int diff = 0;
                for (int k = 0; k < 3; ++k)
                    diff = std::max(diff, std::abs(drawn[k] - ink.rgb[3 * p + k]));
                worst = std::max(worst, diff);
                if (diff > 2 && off++ == 0) {
                    std::ostringstream s;
                    s << "(" << x << ", " << y << ") drawn " << int(drawn[0]) << " "
                      << int(drawn[1]) << " " << int(drawn[2]) << ", expected " << ink.rgb[3 * p]
                      << " " << ink.rgb[3 * p + 1] << " " << ink.rgb[3 * p + 2];
                    firstOff = s.str();
                }
                // A fully covering texel shows the glyph colour itself.
                if (ink.alpha[p] == 255) {
                    ++opaque;
                    EXPECT_TRUE(drawn[0] == 255 && drawn[1] == 255 && drawn[2] == 0)
                        << "glyph colour at " << x << ", " << y;
                }
            }
        for (int line = 0; line < 4; ++line) {
            EXPECT_GE(expectedFirstRow[line], 0) << "line " << line << " has no ink";
            EXPECT_EQ(firstRow[line], expectedFirstRow[line])
                << "first row of ink of line " << line << " (0 the lowest)";
        }
        EXPECT_GT(opaque, 500);
        EXPECT_EQ(off, 0) << "pixels more than 2 levels off, first " << firstOff;
        EXPECT_LE(worst, 2);
    }
    EXPECT_EQ(device->Release(), 0u);
}

} // namespace
