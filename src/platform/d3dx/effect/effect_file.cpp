// D3DXCreateEffectFromFileA: reads the file as named (no media search), a
// regular file of at most kMaxSourceBytes, and
// builds the effect; the compiler's messages become the error buffer.
#include "platform/d3d9/refusal.h"
#include "platform/d3dx/d3dx9.h"
#include "platform/d3dx/effect/effect.h"
#include "platform/d3dx/effect/effect_source.h"

#include <cstring>
#include <string>

using rd::d3d9::Refusal;
using rd::d3d9::Refuse;

namespace {

// The messages as a text buffer, terminated, as the effect compiler hands them out.
void HandOutMessages(const std::string& text, ID3DXBuffer** buffer) {
    if (!buffer) {
        return;
    }
    *buffer = nullptr;
    if (text.empty()) {
        return;
    }
    ID3DXBuffer* made = nullptr;
    if (FAILED(D3DXCreateBuffer(static_cast<DWORD>(text.size() + 1), &made)) || !made) {
        return;
    }
    std::memcpy(made->GetBufferPointer(), text.c_str(), text.size() + 1);
    *buffer = made;
}

} // namespace

HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* device, LPCSTR srcFile,
                                  const D3DXMACRO* defines, ID3DXInclude* include, DWORD flags,
                                  ID3DXEffectPool* pool, ID3DXEffect** effect,
                                  ID3DXBuffer** compilationErrors) {
    // The compile flags (debug information, no validation, no optimisation)
    // change nothing in the GLSL the device is given.
    (void)flags;
    if (compilationErrors) {
        *compilationErrors = nullptr;
    }
    if (!device || !srcFile || !effect) {
        return Refuse(Refusal::NullPointer);
    }
    *effect = nullptr;
    if (defines || include || pool) {
        HandOutMessages(std::string(srcFile) +
                            ": error: macro definitions, include handlers and effect pools "
                            "are not supported\n",
                        compilationErrors);
        return Refuse(Refusal::EffectOptionsUnsupported);
    }
    // A regular file of bounded size, read without waiting on a FIFO or device.
    std::string text, error;
    bool missing = false;
    if (!rd::fx::ReadSourceFile(srcFile, rd::fx::kMaxSourceBytes, &text, &error, &missing)) {
        HandOutMessages(std::string(srcFile) + ": error: cannot " + (missing ? "open" : "read") +
                            " the effect file '" + srcFile + "': " + error + "\n",
                        compilationErrors);
        return missing ? HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) : E_FAIL;
    }
    std::string messages;
    HRESULT hr = rd::fx::CreateEffectFromSource(device, srcFile, text, effect, &messages);
    HandOutMessages(messages, compilationErrors);
    return hr;
}

// D3DXPreloadEffectFromFileA: the file read as D3DXCreateEffectFromFileA
// reads it (no defines, no include handler), its compile sent ahead.
void D3DXPreloadEffectFromFileA(LPCSTR srcFile) {
    if (!srcFile) {
        return;
    }
    std::string text, error;
    bool missing = false;
    if (rd::fx::ReadSourceFile(srcFile, rd::fx::kMaxSourceBytes, &text, &error, &missing)) {
        rd::fx::PrefetchEffectFromSource(srcFile, text);
    }
}
