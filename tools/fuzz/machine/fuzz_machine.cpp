// libFuzzer target: any bytes as a machine description. Besides not
// crashing, hanging or leaking (an exception out of the reader would end the
// run), a refusal must say why with a path ("adapters[0].modes: …" or
// "(top level): …"), and a description that reads must hold what the format
// promises: at most one device of each type per adapter, each device's caps
// naming its type and adapter.
#include "platform/d3d9/machine_description.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    rd::d3d9::MachineDescription machine;
    std::string error;
    if (!rd::d3d9::ParseMachineDescription(text, &machine, &error)) {
        // The path comes first and is never empty: "(top level)" stands for none.
        const std::size_t colon = error.find(": ");
        if (colon == std::string::npos || colon == 0 || !machine.adapters.empty())
            std::abort();
        return 0;
    }
    if (!error.empty())
        std::abort();
    for (std::size_t a = 0; a < machine.adapters.size(); ++a) {
        const auto& devices = machine.adapters[a].devices;
        for (std::size_t i = 0; i < devices.size(); ++i) {
            if (devices[i].caps.DeviceType != devices[i].type ||
                devices[i].caps.AdapterOrdinal != a)
                std::abort();
            for (std::size_t j = 0; j < i; ++j)
                if (devices[j].type == devices[i].type)
                    std::abort();
        }
    }
    return 0;
}
