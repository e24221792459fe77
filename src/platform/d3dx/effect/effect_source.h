// Reading an effect file and the files it includes. Each is a regular file
// of bounded size, read without blocking (a FIFO or a device is refused, not
// waited on). `#include "name"` (or <name>) with no include handler opens
// name relative to the folder of the file that includes it, as a D3D9
// effect compiler does, within these rules:
// - name is relative: no leading '/' or '\', no drive letter; '\' separates
//   folders as '/' does;
// - no '..' component: an include never leaves the folder of the file that
//   includes it, so never the effect's folder;
// - the file found, with any symbolic links resolved, lies inside the
//   effect's folder;
// - includes nest at most kMaxIncludeDepth deep, and an effect reads at most
//   kMaxIncludedFiles files.
#pragma once

#include "platform/d3dx/effect/effect_compiler.h"
#include "platform/d3dx/effect/effect_syntax.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rd::fx {

constexpr std::uint64_t kMaxSourceBytes = 4u << 20;
constexpr int kMaxIncludeDepth = 16;
constexpr int kMaxIncludedFiles = 64;

// Reads path, a regular file of at most limit bytes. False with a reason
// ("is not a regular file", strerror's text…) in *error; *missing says
// whether there is no such file.
bool ReadSourceFile(const std::string& path, std::uint64_t limit, std::string* text,
                    std::string* error, bool* missing = nullptr);

// One file of the effect, read and through the effect-syntax reader.
struct EffectFile {
    std::string
        name; // as messages name it: the effect's name, or its folder joined with the include's
    std::string text;
    EffectSyntax syntax;
};

// The effect file and the files it includes, main file first.
struct EffectSources {
    std::vector<EffectFile> files;
    std::vector<IncludedFile> includes; // one per distinct #include of a file
};

// Reads the syntax of source (named fileName) and of every file it
// includes. Messages in the compiler's shape go to *messages.
bool LoadEffectSources(std::string_view fileName, std::string_view source, EffectSources* out,
                       std::vector<std::string>* messages);

} // namespace rd::fx
