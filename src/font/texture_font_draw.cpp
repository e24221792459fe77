// TextureFont: the per-reset draw resources, screen text and measuring.
//
// Character 127 passes the drawing range check (32..127) but the atlas has no
// glyph for it: it draws nothing and does not advance, in DrawScreenText as
// in MeasureText, like the control characters.
#include "font/texture_font.h"

#include <initializer_list>

namespace {

constexpr UINT kVertexBufferBytes = 9600; // 300 vertices of up to 32 bytes
// A flush happens only once this many triangles are queued, so the buffer must hold three vertices
// for each of them. Raising this limit means raising kVertexBufferBytes with it.
constexpr DWORD kBatchTriangles = 100;    // 50 glyphs, 300 ScreenVertex
constexpr float kDepth = 0.9f;

// Guards every use of glyphCoords[ch - 32]: the codes let through give indices 0 to 94, so 'A'
// (65) reads entry 33.
bool HasGlyph(int ch) {
    return ch >= 32 && ch < 127;
}

} // namespace

float TextureFont::LineHeight() const {
    // The space's cell height in atlas texels, not divided by textScale.
    return (glyphCoords[0][3] - glyphCoords[0][1]) * static_cast<float>(atlasHeight);
}

// Doubles as the list of what is saved: called between BeginStateBlock and EndStateBlock, it
// decides which states savedStateBlock captures and puts back. A state that drawing changes but
// this list lacks would stay changed for the caller.
void SetTextDrawStates(IDirect3DDevice9* device, IDirect3DTexture9* atlas, bool depthTest) {
    device->SetTexture(0, atlas);
    device->SetRenderState(D3DRS_ZENABLE, depthTest ? TRUE : FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // The test sees texture alpha times text alpha. Pixels below 8 of 255 are dropped, so a text
    // colour with alpha 4 draws nothing even where the glyph is opaque.
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, 0x08);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    // Counter-clockwise faces are culled, so both triangles of a glyph quad must run clockwise on
    // screen.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    device->SetRenderState(D3DRS_CLIPPING, TRUE);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
}

// Has to run again after each device reset, since a default-pool buffer and state blocks cannot
// outlive one. The blocks also record the atlas pointer and the depth flag, so a change to either
// needs a new call.
HRESULT TextureFont::CreateDrawResources() {
    if (device == nullptr || atlasTexture == nullptr) {
        return E_FAIL; // no atlas built
    }
    ReleaseDrawResources();
    // D3DUSAGE_DYNAMIC is what permits the D3DLOCK_DISCARD locks in DrawScreenText.
    HRESULT hr =
        device->CreateVertexBuffer(kVertexBufferBytes, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0,
                                   D3DPOOL_DEFAULT, &vertexBuffer, nullptr);
    if (FAILED(hr)) {
        vertexBuffer = nullptr;
        return hr;
    }
    // Both blocks record the same states: the first captures and restores
    // the caller's values, the second applies the text's.
    for (IDirect3DStateBlock9** block : {&savedStateBlock, &drawStateBlock}) {
        // Until EndStateBlock the Set calls are recorded and do not alter the device.
        device->BeginStateBlock();
        SetTextDrawStates(device, atlasTexture, (creationFlags & FontDepthTest) != 0);
        device->EndStateBlock(block);
    }
    return S_OK;
}

// Builds one textured quad per visible glyph in the shared vertex buffer and draws them in
// batches, between saving and restoring the caller's states. Null text counts as empty and still
// returns S_OK.
HRESULT TextureFont::DrawScreenText(float x, float y, D3DCOLOR colour, const char* text,
                                    DWORD flags) {
    if (device == nullptr) {
        return E_FAIL;
    }
    // Between ReleaseDrawResources and CreateDrawResources nothing can draw.
    if (vertexBuffer == nullptr || savedStateBlock == nullptr || drawStateBlock == nullptr) {
        return E_FAIL;
    }
    if (text == nullptr) {
        text = "";
    }

    // Capture must come before Apply. The other way round it would store the text's own states,
    // and the closing Apply would hand those to the caller.
    savedStateBlock->Capture();
    drawStateBlock->Apply();
    device->SetFVF(ScreenVertexFvf);
    // A bound pixel shader would replace the texture stage operations that tint the glyphs.
    device->SetPixelShader(nullptr);
    device->SetStreamSource(0, vertexBuffer, 0, sizeof(ScreenVertex));
    // Comes after drawStateBlock's Apply, which would set the filters back to point. Both filters
    // are in the recorded list, so the caller's values return at the end.
    if (flags & DrawFiltered) {
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    }

    // Each cell carries this margin on both sides, and the advance leaves it out. With a 256-texel
    // atlas, a cell 0.125 wide, scale 1 and margin 4, the quad is 32 wide but the pen moves 24, so
    // neighbouring quads overlap by 8.
    const float margin = static_cast<float>(cellMargin);
    const float widthTexels = static_cast<float>(atlasWidth);
    const float heightTexels = static_cast<float>(atlasHeight);
    if (flags & (DrawCenteredX | DrawCenteredY)) {
        D3DVIEWPORT9 viewport{};
        device->GetViewport(&viewport);
        if (flags & DrawCenteredX) {
            // Only the first line is measured.
            float lineWidth = 0.0f;
            // Must add up the same advances as the drawing loop below, or the line would sit off
            // centre.
            for (const char* p = text; *p != '\0' && *p != '\n'; ++p) {
                const int ch = static_cast<signed char>(*p);
                if (!HasGlyph(ch)) {
                    continue;
                }
                const float* c = glyphCoords[ch - 32];
                lineWidth += (c[2] - c[0]) * widthTexels / textScale - 2.0f * margin;
            }
            x = (static_cast<float>(viewport.Width) - lineWidth) / 2.0f;
        }
        if (flags & DrawCenteredY) {
            y = (static_cast<float>(viewport.Height) - LineHeight()) / 2.0f;
        }
    }

    // Moves the first cell's left margin outside the requested x. lineStart is taken after this
    // shift so that later lines align with the first.
    x -= margin;
    const float lineStart = x;
    const float lineHeight = LineHeight();

    ScreenVertex* v = nullptr;
    // Discarding gives fresh memory, so filling need not wait for a draw that still reads the
    // previous batch. If the lock leaves v null, the loop writes no vertices.
    vertexBuffer->Lock(0, 0, reinterpret_cast<void**>(&v), D3DLOCK_DISCARD);
    DWORD triangles = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        // The cast makes bytes from 128 up negative whether or not plain char is signed: 233
        // becomes -23 and fails HasGlyph.
        const int ch = static_cast<signed char>(*p);
        // No continue is needed here, because HasGlyph rejects the newline just below.
        if (ch == '\n') {
            x = lineStart;
            y += lineHeight;
        }
        if (!HasGlyph(ch)) {
            continue; // control characters, bytes 128..255 and 127: no quad, no advance
        }
        const float* c = glyphCoords[ch - 32];
        const float tu1 = c[0], tv1 = c[1], tu2 = c[2], tv2 = c[3];
        const float w = (tu2 - tu1) * widthTexels / textScale;
        const float h = (tv2 - tv1) * heightTexels / textScale;
        if (ch != ' ' && v != nullptr) {
            // Direct3D samples pixel centres at integer coordinates: the
            // half-pixel shift puts each texel exactly on a pixel.
            const float left = x - 0.5f, top = y - 0.5f, right = x + w - 0.5f,
                        bottom = y + h - 0.5f;
            *v++ = {left, bottom, kDepth, 1.0f, colour, tu1, tv2};
            *v++ = {left, top, kDepth, 1.0f, colour, tu1, tv1};
            *v++ = {right, bottom, kDepth, 1.0f, colour, tu2, tv2};
            *v++ = {right, top, kDepth, 1.0f, colour, tu2, tv1};
            *v++ = {right, bottom, kDepth, 1.0f, colour, tu2, tv2};
            *v++ = {left, top, kDepth, 1.0f, colour, tu1, tv1};
            triangles += 2;
            // The buffer must be unlocked before it is drawn from. For 120 visible glyphs this
            // flushes twice at 50, and the last 20 are drawn after the loop.
            if (triangles >= kBatchTriangles) {
                vertexBuffer->Unlock();
                device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
                v = nullptr;
                vertexBuffer->Lock(0, 0, reinterpret_cast<void**>(&v), D3DLOCK_DISCARD);
                triangles = 0;
            }
        }
        x += w - 2.0f * margin; // spaces advance too
    }
    vertexBuffer->Unlock();
    // Zero when the text had no visible glyph or when the last one completed a batch.
    if (triangles > 0) {
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
    }

    savedStateBlock->Apply();
    return S_OK;
}

// Reports the widest line and the summed line heights. Empty text measures 0 by one line height,
// and a trailing newline adds a further line.
HRESULT TextureFont::MeasureText(const char* text, SIZE* size) const {
    if (text == nullptr || size == nullptr) {
        return E_FAIL;
    }
    const float lineHeight = LineHeight();
    float rowWidth = 0.0f;
    float width = 0.0f;
    float height = lineHeight;
    for (const char* p = text; *p != '\0'; ++p) {
        const int ch = static_cast<signed char>(*p);
        if (ch == '\n') {
            rowWidth = 0.0f;
            height += lineHeight;
        }
        if (!HasGlyph(ch)) {
            continue;
        }
        const float* c = glyphCoords[ch - 32];
        rowWidth +=
            (c[2] - c[0]) * static_cast<float>(atlasWidth) - 2.0f * static_cast<float>(cellMargin);
        // Updating the maximum at each glyph means the last line needs no handling after the loop.
        if (rowWidth > width) {
            width = rowWidth;
        }
    }
    // The casts drop the fraction, so 47.9 becomes 47.
    size->cx = static_cast<LONG>(width);
    size->cy = static_cast<LONG>(height);
    return S_OK;
}
