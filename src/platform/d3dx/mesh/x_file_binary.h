// Rewrites a prepared text X file (see x_file_input.h) in the binary form.
// The importer's text reader makes a string of every separator it reads,
// and spends most of a large model's load on that; its binary reader takes
// the same values straight from the bytes. The text is read here the way
// the importer's text reader reads it, step by step and with the importer's
// own number parser, so that each value lands where that reader would have
// put it; what the text reader skips (templates, unknown objects) is left
// out. A file that reader would refuse, or that holds what this rewrite does
// not follow (animation sets, the junk numbers of some exporters), is left
// to be read as text.
#pragma once

#include "platform/win32/page_string.h"

#include <string_view>

namespace rd::d3dx {

// True with out holding the binary form of a prepared text file ("txt ");
// false when it is to be read as text.
bool TextXFileToBinary(std::string_view text, rd::win32::PageString& out);

} // namespace rd::d3dx
