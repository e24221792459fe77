// Checks a prepared X file (uncompressed, see x_file_input.h) the way the
// importer will read it, for what the importer trusts without checking:
// indices within their arrays, per-face lists that match the faces, a
// material for every material index, and values of the kind each place
// needs. Assimp 5.2's X importer reads out of bounds on such files; those
// are refused here before it sees them.
#pragma once

#include "platform/win32/page_string.h"
#include "platform/win32/win32_types.h"

#include <string_view>

namespace rd::d3dx {

// S_OK, or D3DXERR_INVALIDDATA for a file the importer must not be given.
// On S_OK each material reference ("{ Name }" in a mesh's material list) has
// been replaced by a copy of the top-level material it names, and the
// top-level materials removed: the importer resolves references by their
// place in the list rather than by name, and a mesh's materials are the
// ones its list names, in its order.
HRESULT CheckXFileStructure(rd::win32::PageString& prepared);

// The same check leaving prepared as it is: on S_OK resolved holds the file
// with its references resolved, or stays empty when it has none to resolve
// (prepared is then the file to read). prepared is only read, so other
// passes may read it at the same time.
HRESULT CheckXFileStructure(std::string_view prepared, rd::win32::PageString& resolved);

} // namespace rd::d3dx
