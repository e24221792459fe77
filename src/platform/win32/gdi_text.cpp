// GDI text: extents, ExtTextOutA and DrawTextA on the DC's target (a
// selected bitmap or a window's client-area image). Glyphs are blended in the
// text colour by their coverage over what is below; the cell background
// (ascent + descent high, the advance sum wide) is filled first in the
// background colour when the DC is opaque or ETO_OPAQUE asks for it.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/win32/gdi_objects.h"

namespace rd::win32::gdi {
namespace {

struct Clip {
    int left, top, right, bottom;
};

Clip Intersect(Clip a, Clip b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

void FillRect(const Surface& s, Clip box, Clip clip, std::uint32_t pixel) {
    const Clip r = Intersect(box, clip);
    for (int y = r.top; y < r.bottom; ++y) {
        std::uint32_t* row = s.Row(y);
        std::fill(row + r.left, row + std::max(r.left, r.right), pixel);
    }
}

std::uint32_t Blend(std::uint32_t below, std::uint32_t ink, unsigned coverage) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned b = (below >> shift) & 0xFFu;
        const unsigned i = (ink >> shift) & 0xFFu;
        const unsigned v = (i * coverage + b * (255u - coverage) + 127u) / 255u;
        out |= v << shift;
    }
    return out;
}

int Advance(Font& font, std::string_view text, const INT* dx, std::size_t i) {
    return dx != nullptr ? dx[i] : font.GlyphOf(static_cast<unsigned char>(text[i])).advance;
}

int TextWidth(Font& font, std::string_view text, const INT* dx = nullptr) {
    int width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        width += Advance(font, text, dx, i);
    }
    return width;
}

// Draws a run with its cell's top-left corner at (left, top).
void DrawRun(Dc& dc, const Surface& s, int left, int top, std::string_view text, const INT* dx,
             Clip clip, bool fillCell) {
    Font& font = *dc.font;
    const Clip bounds = Intersect(clip, {0, 0, s.width, s.height});
    if (fillCell) {
        FillRect(s, {left, top, left + TextWidth(font, text, dx), top + font.ascent + font.descent},
                 bounds, PixelOf(dc.bkColor));
    }
    const std::uint32_t ink = PixelOf(dc.textColor);
    const int baseline = top + font.ascent;
    int pen = left;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph& g = font.GlyphOf(static_cast<unsigned char>(text[i]));
        const int gx = pen + g.left;
        const int gy = baseline - g.top;
        for (int y = std::max(0, bounds.top - gy); y < g.height && gy + y < bounds.bottom; ++y) {
            std::uint32_t* row = s.Row(gy + y);
            const std::uint8_t* cov =
                g.coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width);
            for (int x = std::max(0, bounds.left - gx); x < g.width && gx + x < bounds.right; ++x) {
                if (cov[x] != 0) {
                    row[gx + x] = Blend(row[gx + x], ink, cov[x]);
                }
            }
        }
        pen += Advance(font, text, dx, i);
    }
}

void Drawn(Dc& dc) {
    if (dc.windowDrawn != nullptr) {
        dc.windowDrawn(dc.window);
    }
}

std::string_view TextOf(LPCSTR text, int length) {
    if (text == nullptr) {
        return {};
    }
    return length < 0 ? std::string_view(text)
                      : std::string_view(text, static_cast<std::size_t>(length));
}

// A stock font lets its face go as the text call that made its glyphs ends.
struct StockFaceRelease {
    Font& font;
    ~StockFaceRelease() { font.ReleaseStockFace(); }
};

} // namespace
} // namespace rd::win32::gdi

using namespace rd::win32::gdi;

BOOL GetTextExtentPoint32A(HDC handle, LPCSTR text, int length, SIZE* size) {
    Dc* dc = LookupDc(handle);
    if (dc == nullptr || dc->font == nullptr || size == nullptr || length < 0 ||
        (text == nullptr && length > 0)) {
        return FALSE;
    }
    const StockFaceRelease release{*dc->font};
    size->cx = TextWidth(*dc->font, TextOf(text, length));
    size->cy = dc->font->ascent + dc->font->descent;
    return TRUE;
}

BOOL ExtTextOutA(HDC handle, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                 const INT* dx) {
    Dc* dc = LookupDc(handle);
    if (dc == nullptr || dc->font == nullptr || (text == nullptr && length > 0)) {
        return FALSE;
    }
    const StockFaceRelease release{*dc->font};
    const Surface s = TargetOf(*dc);
    const std::string_view run = TextOf(text, static_cast<int>(length));
    if (s.top == nullptr) {
        return TRUE; // nothing to draw on (the screen DC)
    }
    Clip clip{0, 0, s.width, s.height};
    if (rect != nullptr && (options & ETO_CLIPPED) != 0) {
        clip = Intersect(clip, {rect->left, rect->top, rect->right, rect->bottom});
    }
    if (rect != nullptr && (options & ETO_OPAQUE) != 0) {
        FillRect(s, {rect->left, rect->top, rect->right, rect->bottom}, clip, PixelOf(dc->bkColor));
    }
    Font& font = *dc->font;
    const int width = TextWidth(font, run, dx);
    int left = x;
    if ((dc->textAlign & TA_CENTER) == TA_CENTER) {
        left = x - width / 2;
    } else if ((dc->textAlign & TA_RIGHT) != 0) {
        left = x - width;
    }
    int top = y;
    if ((dc->textAlign & TA_BASELINE) == TA_BASELINE) {
        top = y - font.ascent;
    } else if ((dc->textAlign & TA_BOTTOM) != 0) {
        top = y - font.ascent - font.descent;
    }
    // With no rectangle, ETO_OPAQUE fills the text's own cell, as an opaque
    // background mode does.
    const bool fillCell = dc->bkMode == OPAQUE || ((options & ETO_OPAQUE) != 0 && rect == nullptr);
    DrawRun(*dc, s, left, top, run, dx, clip, fillCell);
    Drawn(*dc);
    return TRUE;
}

int DrawTextA(HDC handle, LPCSTR text, int length, LPRECT rect, UINT format) {
    Dc* dc = LookupDc(handle);
    if (dc == nullptr || dc->font == nullptr || rect == nullptr || text == nullptr) {
        return 0;
    }
    Font& font = *dc->font;
    const StockFaceRelease release{font};
    const int lineHeight = font.ascent + font.descent;
    const std::string_view all = TextOf(text, length);

    // Lines: one for DT_SINGLELINE (line breaks are then drawn as glyphs, as
    // the platform does), else split at "\n" with "\r\n" taken as one break.
    std::vector<std::string_view> lines;
    if ((format & DT_SINGLELINE) != 0) {
        lines.push_back(all);
    } else {
        std::size_t start = 0;
        for (std::size_t i = 0; i <= all.size(); ++i) {
            if (i == all.size() || all[i] == '\n') {
                std::string_view line = all.substr(start, i - start);
                if (!line.empty() && line.back() == '\r') {
                    line.remove_suffix(1);
                }
                lines.push_back(line);
                start = i + 1;
            }
        }
    }
    int widest = 0;
    for (std::string_view line : lines) {
        widest = std::max(widest, TextWidth(font, line));
    }
    const int totalHeight = lineHeight * static_cast<int>(lines.size());

    if ((format & DT_CALCRECT) != 0) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + totalHeight;
        return totalHeight;
    }

    int top = rect->top;
    if ((format & DT_SINGLELINE) != 0) {
        if ((format & DT_VCENTER) != 0) {
            top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        } else if ((format & DT_BOTTOM) != 0) {
            top = rect->bottom - lineHeight;
        }
    }
    const Surface s = TargetOf(*dc);
    if (s.top != nullptr) {
        Clip clip{0, 0, s.width, s.height};
        if ((format & DT_NOCLIP) == 0) {
            clip = Intersect(clip, {rect->left, rect->top, rect->right, rect->bottom});
        }
        int lineTop = top;
        for (std::string_view line : lines) {
            const int width = TextWidth(font, line);
            int left = rect->left;
            if ((format & DT_CENTER) != 0) {
                left = rect->left + (rect->right - rect->left - width) / 2;
            } else if ((format & DT_RIGHT) != 0) {
                left = rect->right - width;
            }
            DrawRun(*dc, s, left, lineTop, line, nullptr, clip, dc->bkMode == OPAQUE);
            lineTop += lineHeight;
        }
        Drawn(*dc);
    }
    // The height of the text; drawn lower than the rectangle's top, the
    // offset from the top to the text's bottom.
    return top - rect->top + totalHeight;
}
