// A catalogue enumerated from a machine description in the fixtures folder,
// which the test may change before the enumeration.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/device_catalog.h"
#include "platform/d3d9/machine_description.h"

namespace rd::test {

// Returns the description by value, so a test can change its own copy before use. A failed load is
// reported with the loader's message but does not stop the test.
inline rd::d3d9::MachineDescription LoadFixture(const char* name) {
    rd::d3d9::MachineDescription machine;
    std::string error;
    const std::string path = std::string(RD_TEST_FIXTURES) + "/" + name;
    EXPECT_TRUE(rd::d3d9::LoadMachineDescription(path.c_str(), &machine, &error)) << error;
    return machine;
}

// Copies the elements out. The cast is unchecked, so T must be the type the list really holds.
template <typename T> std::vector<T> Values(const ItemList* list) {
    std::vector<T> values;
    for (UINT i = 0; i < list->GetCount(); ++i) {
        values.push_back(*static_cast<T*>(list->GetAt(i)));
    }
    return values;
}

// The pointers lead into the list's own elements and are good only while those exist.
template <typename T> std::vector<T*> Records(const ItemList* list) {
    std::vector<T*> records;
    for (UINT i = 0; i < list->GetCount(); ++i) {
        records.push_back(static_cast<T*>(list->GetAt(i)));
    }
    return records;
}

// Owns the Direct3D object made from the description.
class MachineSession {
public:
    // Direct3DCreate9 takes no description, so it must be in place before the call.
    explicit MachineSession(const rd::d3d9::MachineDescription& machine) {
        rd::d3d9::UseMachineDescription(&machine);
        direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    }
    // The object goes first, while its description is still in place.
    ~MachineSession() {
        if (direct3D != nullptr) {
            direct3D->Release();
        }
        rd::d3d9::UseMachineDescription(nullptr);
    }
    // A copy would release the same reference twice.
    MachineSession(const MachineSession&) = delete;
    MachineSession& operator=(const MachineSession&) = delete;

    IDirect3D9* direct3D = nullptr;
};

} // namespace rd::test
