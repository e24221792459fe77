// The effect object behind ID3DXEffect: techniques and passes compiled to
// device shaders, parameters over one shadow copy of the constant registers.
//
// The constant registers of both stages have one layout: each stage is
// compiled from the whole file, so its globals block ($Global) lists every
// global at the same std140 offsets, and byte offset o of that block is
// register o / 16. A parameter set while a pass is active goes to the device
// at once, because the device reads its registers at draw time.
#pragma once

#include "platform/d3dx/d3dx9.h"

#include <string>
#include <string_view>
#include <vector>

namespace rd::fx {

// Builds an effect from an effect file's text. On failure returns the
// failure's code, holds nothing, and leaves the compiler's messages (one per
// line) in *messages; on success *messages holds any warnings.
HRESULT CreateEffectFromSource(IDirect3DDevice9* device, std::string_view fileName,
                               std::string_view source, ID3DXEffect** effect,
                               std::string* messages);

// Reads and checks an effect file's text as CreateEffectFromSource does and
// sends its compile ahead to the compile server (PrefetchStagesIsolated),
// without a device: a later CreateEffectFromSource of the same text takes
// the compile's reply. Nothing without a server, and nothing for a file that
// does not reach the compile.
void PrefetchEffectFromSource(std::string_view fileName, std::string_view source);

} // namespace rd::fx
