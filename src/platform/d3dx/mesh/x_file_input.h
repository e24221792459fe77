// Prepares the bytes of an X file for the importer: checks the header,
// inflates the compressed forms into their plain text or binary form, bounds
// the element counts the file can declare, so that a broken or hostile file
// cannot make the importer allocate far beyond its own size, and puts each
// top-level mesh in a frame, where the importer cannot lose it.
#pragma once

#include "platform/win32/page_string.h"
#include "platform/win32/win32_types.h"

#include <cstddef>
#include <string>

namespace rd::d3dx {

// The largest inflated X file accepted (a model far beyond any this system draws).
constexpr std::size_t kMaxInflatedXFileBytes = 256u << 20;

// S_OK with out holding an uncompressed text ("txt ") or binary ("bin ") X
// file whose integer tokens are bounded and whose meshes sit in frames;
// D3DXERR_INVALIDDATA when the data
// is not an X file, its compressed blocks are broken, or it declares a count
// that its size cannot hold.
HRESULT PrepareXFileInput(const unsigned char* data, std::size_t size, rd::win32::PageString& out);

} // namespace rd::d3dx
