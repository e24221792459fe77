/*
 * Exercises the Win32 file calls against real files on a POSIX file system: resolving paths,
 * reporting the current directory, opening, reading, sizing and closing. Before each test the
 * fixture makes an empty temporary folder and moves the process into it, so relative names resolve
 * there; afterwards it moves back and deletes the folder. The current directory belongs to the
 * whole process, so these tests must not run on parallel threads of one process. Failure cases
 * check both the returned value and the last error.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/win32/win32.h"

namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/rd_files_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // Expected paths are built by joining strings to root, so symbolic links in it must be
        // resolved first; otherwise they would differ from the path the system reports for the
        // current directory.
        root = fs::canonical(pattern);
        previous = fs::current_path();
        fs::current_path(root);
    }
    void TearDown() override {
        // Move out before deleting, or the process would be left in a folder that no longer
        // exists.
        fs::current_path(previous);
        fs::remove_all(root);
    }
    void Write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        // Binary mode keeps the byte count exact. The temporary stream closes at the end of the
        // statement, so the text is on disk before the test opens the file.
        std::ofstream(path, std::ios::binary) << text;
    }
    static HANDLE Open(const char* name) {
        return CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    }

    fs::path root, previous;
};

TEST_F(FilesTest, FullPathResolvesAgainstTheCurrentFolder) {
    struct Case {
        const char* name;
        std::string expected;
        const char* lastComponent; // nullptr: none
    };
    const std::string r = root.string();
    // Backslashes and slashes both separate, and empty, "." and ".." parts are folded:
    // ".\\a\\..\\b//c.x" drops "a" and gives root/b/c.x. A trailing separator is kept and leaves
    // no last component, and ".." at the top stays at "/".
    const Case cases[] = {
        {"dog.x", r + "/dog.x", "dog.x"},
        {"textures\\dog.bmp", r + "/textures/dog.bmp", "dog.bmp"},
        {".\\a\\..\\b//c.x", r + "/b/c.x", "c.x"},
        {"/abs/olute.x", "/abs/olute.x", "olute.x"},
        {"\\abs\\olute.x", "/abs/olute.x", "olute.x"},
        {"folder\\", r + "/folder/", nullptr},
        {"/../..", "/", nullptr},
    };
    for (const Case& c : cases) {
        char buffer[MAX_PATH];
        char* last = buffer; // must be overwritten
        const DWORD length = GetFullPathNameA(c.name, MAX_PATH, buffer, &last);
        EXPECT_EQ(length, c.expected.size()) << c.name;
        EXPECT_EQ(std::string(buffer), c.expected) << c.name;
        if (c.lastComponent == nullptr) {
            EXPECT_EQ(last, nullptr) << c.name;
        } else {
            ASSERT_NE(last, nullptr) << c.name;
            EXPECT_STREQ(last, c.lastComponent) << c.name;
        }
    }
}

TEST_F(FilesTest, FullPathThatDoesNotFitAsksForTheSizeWithTheTerminator) {
    const std::string expected = root.string() + "/dog.x";
    char buffer[MAX_PATH] = "untouched";
    // A buffer as long as the path has no room for the terminator, so the result is the length
    // plus one and the buffer keeps its text. On success the terminator is not counted.
    EXPECT_EQ(GetFullPathNameA("dog.x", static_cast<DWORD>(expected.size()), buffer, nullptr),
              expected.size() + 1);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(GetFullPathNameA("", MAX_PATH, buffer, nullptr), 0u);
    EXPECT_EQ(GetFullPathNameA(nullptr, MAX_PATH, buffer, nullptr), 0u);
}

TEST_F(FilesTest, CurrentDirectory) {
    const std::string expected = root.string();
    char buffer[MAX_PATH];
    EXPECT_EQ(GetCurrentDirectoryA(MAX_PATH, buffer), expected.size());
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_EQ(GetCurrentDirectoryA(static_cast<DWORD>(expected.size()), buffer),
              expected.size() + 1);
}

TEST_F(FilesTest, OpenReadSizeAndClose) {
    Write(root / "sub" / "data.bin", "hello, world");
    HANDLE file = Open("sub\\data.bin");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Starts nonzero so that the check below proves the call writes the high half.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(file, &high), 12u);
    EXPECT_EQ(high, 0u);

    char buffer[32] = {};
    DWORD read = 0;
    // Reads continue where the last one stopped: the 12 bytes arrive as 5, then 7, then 0.
    ASSERT_TRUE(ReadFile(file, buffer, 5, &read, nullptr));
    EXPECT_EQ(read, 5u);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    // Past the end: a short read that succeeds, then an empty one.
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(read, 7u);
    EXPECT_EQ(std::string(buffer, 7), ", world");
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(read, 0u);

    EXPECT_TRUE(CloseHandle(file));
    // Cleared so that the error checked below can only come from the second close.
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReadFile(file, buffer, 1, &read, nullptr));
    EXPECT_EQ(GetFileSize(file, nullptr), 0xFFFFFFFFu);
}

TEST_F(FilesTest, WhatDoesNotOpen) {
    fs::create_directories(root / "folder");
    Write(root / "present.txt", "x");
    struct Case {
        const char* name;
        DWORD access;
        DWORD disposition;
        DWORD error;
    };
    // A missing folder counts as a missing file, while a path that runs through a regular file is
    // a bad path. Write access and CREATE_ALWAYS are denied even for a file that exists.
    const Case cases[] = {
        {"missing.txt", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {"nofolder\\missing.txt", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {"present.txt\\below", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {"folder", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"present.txt", GENERIC_WRITE, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"present.txt", GENERIC_READ, CREATE_ALWAYS, ERROR_ACCESS_DENIED},
        {"", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(
            CreateFileA(c.name, c.access, FILE_SHARE_READ, nullptr, c.disposition, 0, nullptr),
            INVALID_HANDLE_VALUE)
            << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    // The file is still there and opens for reading.
    HANDLE file = Open("present.txt");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
}

} // namespace
