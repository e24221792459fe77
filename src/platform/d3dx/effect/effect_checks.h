// What an effect must meet before the shader compiler sees it: what a D3D9
// effect compiler refuses and what the target profiles cannot hold, checked
// over the file and the files it includes with fixed limits.
#pragma once

#include "platform/d3dx/effect/effect_syntax.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rd::fx {

struct ExpansionLimits {
    int nesting = 64;                // brackets ( [ { inside one another, after expansion
    std::uint64_t tokens = 1u << 22; // tokens of one file after macro expansion
    int macroDepth = 64;             // macros expanding inside one another
    std::uint64_t work = 5'000'000;  // steps the check may take on one file
    int arrayElements = 256;         // the largest array size or literal index
};

// Checks one file's HLSL (the effect constructs blanked) as the macros of
// the whole effect expand them: sampler and texture types only in
// declarations, bracket nesting, the size of the expansion, and literal array sizes
// (`[N]`, `[NAME]` with NAME defined as a number). The macros of every
// definition of a name count: the largest is taken, so a #if cannot hide one.
bool CheckExpansion(std::string_view source, const std::vector<const MacroDefinition*>& macros,
                    const ExpansionLimits& limits, std::vector<Diagnostic>* errors);

// A global as one file declares it.
struct DeclaredGlobal {
    std::string_view file;
    const Variable* variable = nullptr;
};

// Refuses a global declared twice where both declarations can be compiled
// (a D3D9 compiler refuses the redefinition, whatever the types), a global
// named like a function, and a global larger than the largest constant
// register file of the profiles the effect names (registers: rows or
// columns of a matrix by its packing, times the array size).
bool CheckGlobals(const std::vector<DeclaredGlobal>& globals,
                  const std::vector<std::pair<std::string_view, const EffectSyntax*>>& files,
                  int registers, const std::string& profile, std::vector<std::string>* messages);

// The constant registers a global takes in its stage's register file.
std::uint64_t ConstantRegistersOf(const Variable& variable);

} // namespace rd::fx
