// The names an effect's state assignments use: render states in a pass and
// sampler states in a sampler_state block, with the names of their values.
#pragma once

#include "platform/d3d9/d3d9_types.h"

#include <optional>
#include <string_view>
#include <vector>

namespace rd::fx {

// A state's value as written: identifiers and numbers joined by '|'
// ("RED | GREEN"), or one number or name.
struct StateValueTerm {
    bool isNumber = false;
    std::string_view name;
    double number = 0.0;
};

enum class StateKind { Render, Sampler };

// The state called name (case-insensitive), or nothing for an unknown name.
std::optional<DWORD> FindRenderState(std::string_view name);
std::optional<DWORD> FindSamplerState(std::string_view name);

// The DWORD that the terms stand for as a value of state, or nothing when a
// name is not one of that state's values.
std::optional<DWORD> ResolveStateValue(StateKind kind, DWORD state,
                                       const std::vector<StateValueTerm>& terms);

} // namespace rd::fx
