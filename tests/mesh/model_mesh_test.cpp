// ModelMesh through the device's life: load, device copy, resets, device
// change, destroy and load again, failures; the device's final reference
// count is 0 after each.
#include "../platform/d3d9/test_machine.h"
#include "mesh/model_mesh.h"
#include "platform/d3d9/d3d9_testing.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

using rd::d3d9::RendererKind;
using rd::d3d9::test::MakeDevice;
using rd::d3d9::test::WindowedParameters;

// The media search looks in the current folder: run in the fixtures folder.
class ModelMeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        previous = here;
        ASSERT_EQ(chdir(RD_TEST_FIXTURES), 0);
        device = MakeDevice(RendererKind::Null);
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override {
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        EXPECT_EQ(chdir(previous.c_str()), 0);
    }

    // What the demo does around a reset: drop the device copy, reset, make it again.
    void ResetAround(ModelMesh& mesh) {
        EXPECT_EQ(mesh.ReleaseDeviceMesh(), S_OK);
        D3DPRESENT_PARAMETERS p = WindowedParameters(64, 64);
        ASSERT_EQ(device->Reset(&p), D3D_OK); // refused if a default-pool object lived on
        ASSERT_EQ(mesh.CreateDeviceMesh(device), S_OK);
    }

    void ExpectLoadedModel(const ModelMesh& mesh) {
        ASSERT_NE(mesh.systemMesh, nullptr);
        EXPECT_EQ(mesh.deviceMesh, nullptr);
        ASSERT_EQ(mesh.materialCount, 3u);
        ASSERT_NE(mesh.materials, nullptr);
        ASSERT_NE(mesh.textures, nullptr);
        // Materials as the file gives them, colours untouched.
        EXPECT_EQ(mesh.materials[0].Diffuse.r, 1.0f);
        EXPECT_EQ(mesh.materials[0].Diffuse.a, 0.5f);
        EXPECT_EQ(mesh.materials[0].Power, 12.5f);
        EXPECT_EQ(mesh.materials[0].Ambient.r, 0.0f);
        EXPECT_EQ(mesh.materials[1].Diffuse.g, 1.0f);
        EXPECT_EQ(mesh.materials[2].Diffuse.b, 1.0f);
        // Two textures found; the missing one leaves its entry empty.
        EXPECT_NE(mesh.textures[0], nullptr);
        EXPECT_EQ(mesh.textures[1], nullptr);
        EXPECT_NE(mesh.textures[2], nullptr);
        // Optimised: one attribute range per material.
        DWORD ranges = 0;
        mesh.systemMesh->GetAttributeTable(nullptr, &ranges);
        EXPECT_EQ(ranges, 3u);
    }

    std::string previous;
    IDirect3DDevice9* device = nullptr;
};

TEST_F(ModelMeshTest, FollowsTwoResetsAndADeviceChange) {
    ModelMesh mesh("CD3DFile_Mesh");
    EXPECT_STREQ(mesh.name, "CD3DFile_Mesh");
    ASSERT_EQ(mesh.LoadFromFile(device, "model.x"), S_OK);
    ExpectLoadedModel(mesh);
    ASSERT_EQ(mesh.CreateDeviceMesh(device), S_OK);
    ASSERT_NE(mesh.deviceMesh, nullptr);
    EXPECT_EQ(mesh.deviceMesh->GetFVF(), mesh.systemMesh->GetFVF());

    ResetAround(mesh);
    ResetAround(mesh);

    // Each subset is one draw of the device copy.
    rd::d3d9::NullRecord* record = rd::d3d9::NullRecordOf(device);
    ASSERT_NE(record, nullptr);
    record->calls.clear();
    device->BeginScene();
    for (DWORD i = 0; i < mesh.materialCount; ++i)
        mesh.deviceMesh->DrawSubset(i);
    device->EndScene();
    EXPECT_EQ(record->calls.size(), 3u);

    // Device change: lost, destroyed, the device released; then a new one.
    mesh.ReleaseDeviceMesh();
    mesh.Destroy();
    EXPECT_EQ(device->Release(), 0u);
    device = MakeDevice(RendererKind::Null);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(mesh.LoadFromFile(device, "model.x"), S_OK);
    ExpectLoadedModel(mesh);
    ASSERT_EQ(mesh.CreateDeviceMesh(device), S_OK);
    mesh.ReleaseDeviceMesh();
    mesh.Destroy();
}

TEST_F(ModelMeshTest, DestroyLeavesNothingAndANewLoadWorks) {
    ModelMesh mesh("m");
    ASSERT_EQ(mesh.LoadFromFile(device, "model.x"), S_OK);
    ASSERT_EQ(mesh.CreateDeviceMesh(device), S_OK);
    EXPECT_EQ(mesh.Destroy(), S_OK); // drops the device copy too
    EXPECT_EQ(mesh.systemMesh, nullptr);
    EXPECT_EQ(mesh.deviceMesh, nullptr);
    EXPECT_EQ(mesh.materials, nullptr);
    EXPECT_EQ(mesh.textures, nullptr);
    EXPECT_EQ(mesh.materialCount, 0u);
    ASSERT_EQ(mesh.LoadFromFile(device, "model.x"), S_OK);
    ExpectLoadedModel(mesh);
    // Loading again without Destroy lets go of the first load.
    ASSERT_EQ(mesh.LoadFromFile(device, "model.x"), S_OK);
    ExpectLoadedModel(mesh);
    // The destructor releases what is still held (the fixture checks the count).
}

TEST_F(ModelMeshTest, AModelWithoutTexturesLeavesEveryEntryEmpty) {
    ModelMesh mesh("m");
    ASSERT_EQ(mesh.LoadFromFile(device, "plain.x"), S_OK);
    ASSERT_EQ(mesh.materialCount, 2u);
    EXPECT_EQ(mesh.textures[0], nullptr);
    EXPECT_EQ(mesh.textures[1], nullptr);
}

TEST_F(ModelMeshTest, FailuresHoldNothing) {
    ModelMesh mesh("m");
    // Harmless on an empty object.
    EXPECT_EQ(mesh.CreateDeviceMesh(device), E_FAIL);
    EXPECT_EQ(mesh.ReleaseDeviceMesh(), S_OK);
    EXPECT_EQ(mesh.ReleaseDeviceMesh(), S_OK);
    EXPECT_EQ(mesh.Destroy(), S_OK);

    // A missing model: the load's code, nothing held.
    EXPECT_EQ(mesh.LoadFromFile(device, "no-such-model.x"), static_cast<HRESULT>(0x80070002u));
    EXPECT_EQ(mesh.systemMesh, nullptr);
    EXPECT_EQ(mesh.materialCount, 0u);
    EXPECT_EQ(mesh.materials, nullptr);
    EXPECT_EQ(mesh.CreateDeviceMesh(device), E_FAIL);
    // A file that is not a model: an error code, nothing held.
    EXPECT_TRUE(FAILED(mesh.LoadFromFile(device, "red.bmp")));
    EXPECT_EQ(mesh.systemMesh, nullptr);
    EXPECT_EQ(mesh.materialCount, 0u);
}

TEST(ModelMeshName, KeepsTheFirst511Characters) {
    const std::string longName(600, 'n');
    ModelMesh mesh(longName.c_str());
    EXPECT_EQ(std::string(mesh.name), longName.substr(0, 511));
}

} // namespace
