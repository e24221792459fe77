// Fixed-function programs generated from the state: the key says everything
// that changes the generated code; programs are cached by it, so a steady
// frame compiles nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/d3d9/device_state.h"

namespace rd::d3d9 {

struct FfKey {
    std::array<std::uint8_t, 112> bytes{};
    bool operator==(const FfKey& other) const { return bytes == other.bytes; }
};

struct FfKeyHash {
    std::size_t operator()(const FfKey& key) const;
};

FfKey MakeFfKey(const DeviceState& state);
// The key of the draw's state, with the stages that sample a texture.
void GenerateFfProgram(const FfKey& key, std::string* vertexSource, std::string* fragmentSource);

} // namespace rd::d3d9
