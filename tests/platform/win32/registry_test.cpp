/*
 * Exercises the registry calls against a key whose presence and string value follow the
 * ROUGHDIFFUSE_SDK_PATH environment variable. A test sets the variable, opens the key under
 * HKEY_LOCAL_MACHINE, queries the value and closes the handle. The fixture unsets the variable
 * after each test, so one test's path does not reach the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/win32/win32.h"

namespace {

constexpr LONG Success = static_cast<LONG>(ERROR_SUCCESS);
constexpr LONG NotFound = static_cast<LONG>(ERROR_FILE_NOT_FOUND);

class RegistryTest : public ::testing::Test {
protected:
    void TearDown() override { unsetenv("ROUGHDIFFUSE_SDK_PATH"); }
};

TEST_F(RegistryTest, KeyExistsOnlyWhileTheVariableIsSet) {
    unsetenv("ROUGHDIFFUSE_SDK_PATH");
    // Starts non-null so that the null check below proves the failed open wrote to it.
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX SDK", 0, KEY_READ, &key),
        NotFound);
    EXPECT_EQ(key, nullptr);

    setenv("ROUGHDIFFUSE_SDK_PATH", "/opt/sdk", 1);
    // With the variable set, the right path under the wrong root still fails, and so does another
    // path under the right root.
    EXPECT_EQ(
        RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\DirectX SDK", 0, KEY_READ, &key),
        NotFound);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Other", 0, KEY_READ, &key),
              NotFound);
    // Names compare without regard to case.
    ASSERT_EQ(
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\microsoft\\directx sdk", 0, KEY_READ, &key),
        Success);
    EXPECT_EQ(RegCloseKey(key), Success);
}

TEST_F(RegistryTest, SamplesPathValue) {
    setenv("ROUGHDIFFUSE_SDK_PATH", "/opt/dx9 sdk", 1);
    HKEY key = nullptr;
    ASSERT_EQ(
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX SDK", 0, KEY_READ, &key),
        Success);

    DWORD type = 0;
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExA(key, "DX9SDK Samples Path", nullptr, &type, nullptr, &size),
              Success);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 13u); // with the terminator

    BYTE data[32];
    std::memset(data, 'z', sizeof data);
    // One byte short: the 12 characters fit but their terminator does not. The call reports the 13
    // bytes needed and leaves the buffer as it was.
    size = 12;
    EXPECT_EQ(RegQueryValueExA(key, "DX9SDK Samples Path", nullptr, nullptr, data, &size),
              static_cast<LONG>(ERROR_MORE_DATA));
    EXPECT_EQ(size, 13u);
    EXPECT_EQ(data[0], 'z');

    // The size is both input and output, so the capacity is restored before the next query.
    size = sizeof data;
    ASSERT_EQ(RegQueryValueExA(key, "dx9sdk samples path", nullptr, nullptr, data, &size), Success);
    EXPECT_STREQ(reinterpret_cast<char*>(data), "/opt/dx9 sdk");
    EXPECT_EQ(size, 13u);

    EXPECT_EQ(RegQueryValueExA(key, "Other Value", nullptr, nullptr, data, &size), NotFound);
    EXPECT_EQ(
        RegQueryValueExA(HKEY_LOCAL_MACHINE, "DX9SDK Samples Path", nullptr, nullptr, data, &size),
        static_cast<LONG>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(RegCloseKey(key), Success);
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), static_cast<LONG>(ERROR_INVALID_HANDLE));
}

} // namespace
