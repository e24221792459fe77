/*
 * Checks how a media file name becomes a path: the order of the places searched, the exact buffer
 * sizes, the result codes and what a failure leaves in the output. The fixture builds a temporary
 * current folder and samples folder, then points the working directory and the environment
 * variable at them. Cases place files with Touch, call the lookup on the fixture's buffer and
 * compare both code and text. Those two settings belong to the whole process, so cases must not
 * run in parallel threads and TearDown has to undo them. The CopyTextBounded cases need no
 * folders.
 */
#include "util/media_search.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr HRESULT FileNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// A current folder and an SDK samples folder of their own for every case;
// the registry's samples path is ROUGHDIFFUSE_SDK_PATH.
class MediaSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/rd_media_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The cases compare whole path strings, so symbolic links in the temporary path are
        // resolved here; otherwise the expected text could differ from a path built from the
        // working directory.
        root = fs::canonical(pattern);
        current = root / "current";
        sdk = root / "sdk";
        fs::create_directories(current);
        fs::create_directories(sdk / "Media");
        previous = fs::current_path();
        fs::current_path(current);
        UseSdk(sdk.string());
    }
    void TearDown() override {
        // The process leaves the temporary folder before it is deleted; otherwise the next SetUp
        // would ask for a working directory that no longer exists.
        fs::current_path(previous);
        fs::remove_all(root);
        unsetenv("ROUGHDIFFUSE_SDK_PATH");
    }

    static void UseSdk(const std::string& path) {
        setenv("ROUGHDIFFUSE_SDK_PATH", path.c_str(), 1);
    }
    static void NoSdk() { unsetenv("ROUGHDIFFUSE_SDK_PATH"); }
    static void Touch(const fs::path& path) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    }

    fs::path root, current, sdk, previous;
    char out[MAX_PATH] = {};
};

TEST_F(MediaSearchTest, FileInTheCurrentFolderIsFoundAsAFullPath) {
    Touch(current / "dog.x");
    Touch(sdk / "Media" / "dog.x"); // the current folder comes first
    EXPECT_EQ(LocateMediaFile(out, MAX_PATH, "dog.x"), S_OK);
    EXPECT_EQ(std::string(out), (current / "dog.x").string());
}

// Backslashes count as separators and dot segments are collapsed, so the three spellings give one
// and the same full path.
TEST_F(MediaSearchTest, RelativeNameWithFoldersIsFoundUnderTheCurrentFolder) {
    Touch(current / "textures" / "dog.bmp");
    Touch(current / "dog.bmp"); // the bare name comes only second
    for (const char* name :
         {"textures\\dog.bmp", "textures/dog.bmp", ".\\textures\\..\\textures\\dog.bmp"}) {
        EXPECT_EQ(LocateMediaFile(out, MAX_PATH, name), S_OK) << name;
        EXPECT_EQ(std::string(out), (current / "textures" / "dog.bmp").string()) << name;
    }
}

// This fallback returns the bare name and not a full path, so the result holds only while the
// working directory stays the same.
TEST_F(MediaSearchTest, MissingFolderFallsBackToTheBareNameInTheCurrentFolder) {
    Touch(current / "model.x");
    EXPECT_EQ(LocateMediaFile(out, MAX_PATH, "sub\\model.x"), S_OK);
    EXPECT_STREQ(out, "model.x");
}

TEST_F(MediaSearchTest, BareNameIsFoundInTheSdkMediaFolder) {
    Touch(sdk / "Media" / "model.x");
    EXPECT_EQ(LocateMediaFile(out, MAX_PATH, "sub\\model.x"), S_OK);
    EXPECT_EQ(std::string(out), sdk.string() + "/Media/model.x");
}

TEST_F(MediaSearchTest, FolderOfTheNameIsNotAFile) {
    fs::create_directories(current / "model.x");
    EXPECT_EQ(LocateMediaFile(out, MAX_PATH, "model.x"), FileNotFound);
    EXPECT_STREQ(out, "model.x");
}

TEST_F(MediaSearchTest, NotFoundAnywhereGivesTheNameBack) {
    EXPECT_EQ(LocateMediaFile(out, MAX_PATH, "sub\\missing.x"), FileNotFound);
    EXPECT_STREQ(out, "sub\\missing.x");
}

// Without a samples path the code is E_FAIL instead of file not found, and the name is not handed
// back.
TEST_F(MediaSearchTest, NoSdkAndNoFileFailsWithAnEmptyPath) {
    NoSdk();
    EXPECT_EQ(LocateMediaFile(out, MAX_PATH, "dog.x"), E_FAIL);
    EXPECT_STREQ(out, "");
}

TEST_F(MediaSearchTest, BadArgumentsLeaveTheOutputAlone) {
    std::strcpy(out, "untouched");
    EXPECT_EQ(LocateMediaFile(out, MAX_PATH, nullptr), E_INVALIDARG);
    EXPECT_EQ(LocateMediaFile(nullptr, MAX_PATH, "dog.x"), E_INVALIDARG);
    EXPECT_EQ(LocateMediaFile(out, 0, "dog.x"), E_INVALIDARG);
    EXPECT_STREQ(out, "untouched");
}

TEST_F(MediaSearchTest, FullPathThatDoesNotFitFailsWithAnEmptyPath) {
    Touch(current / "dog.x");
    const int fullLength = static_cast<int>((current / "dog.x").string().size());
    // The marker proves that the failing call itself empties the buffer. For a path of 40
    // characters, a capacity of 40 fails and 41 succeeds.
    std::strcpy(out, "untouched");
    // The full path needs its length plus the terminator.
    EXPECT_EQ(LocateMediaFile(out, fullLength, "dog.x"), E_FAIL);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(LocateMediaFile(out, fullLength + 1, "dog.x"), S_OK);
}

TEST_F(MediaSearchTest, SdkFolderPlusBareNameThatDoesNotFitIsRefused) {
    // A samples path much longer than the current folder, so the full path
    // fits where the SDK candidate does not.
    const fs::path longSdk = root / std::string(120, 's');
    fs::create_directories(longSdk / "Media");
    Touch(longSdk / "Media" / "model.x");
    UseSdk(longSdk.string());
    const std::string mediaFolder = longSdk.string() + "/Media/";
    // With a root of 20 characters the samples path has 141, the media folder 148 and the whole
    // candidate 155, so a capacity of 155 lacks just the terminator.
    const int exact = static_cast<int>(mediaFolder.size() + std::strlen("model.x"));
    ASSERT_LT((current / "model.x").string().size() + 1, static_cast<size_t>(exact));

    EXPECT_EQ(LocateMediaFile(out, exact, "model.x"), E_INVALIDARG);
    // The refused call leaves the folder part in the buffer, so only the result code tells that no
    // file was found.
    EXPECT_EQ(std::string(out), mediaFolder);
    EXPECT_EQ(LocateMediaFile(out, exact + 1, "model.x"), S_OK);
    EXPECT_EQ(std::string(out), mediaFolder + "model.x");
}

TEST_F(MediaSearchTest, SdkMediaFolderNeedsRoomForTheSuffix) {
    const std::string samples = sdk.string();
    // Seven characters for "/Media/" and one for the terminator: a samples path of 24 characters
    // needs 32. At 31 the path comes back without the suffix, and at 24 the path's own terminator
    // has no room.
    const int needed = static_cast<int>(samples.size() + 7 + 1);
    EXPECT_EQ(GetSdkMediaFolder(out, needed), S_OK);
    EXPECT_EQ(std::string(out), samples + "/Media/");
    EXPECT_EQ(GetSdkMediaFolder(out, needed - 1), E_INVALIDARG);
    EXPECT_EQ(std::string(out), samples);
    // No room for the value itself.
    EXPECT_EQ(GetSdkMediaFolder(out, static_cast<int>(samples.size())), E_FAIL);
}

TEST_F(MediaSearchTest, SdkMediaFolderFailures) {
    std::strcpy(out, "untouched");
    EXPECT_EQ(GetSdkMediaFolder(nullptr, MAX_PATH), E_INVALIDARG);
    EXPECT_EQ(GetSdkMediaFolder(out, 0), E_INVALIDARG);
    EXPECT_STREQ(out, "untouched");
    NoSdk();
    EXPECT_EQ(GetSdkMediaFolder(out, MAX_PATH), E_FAIL);
    EXPECT_STREQ(out, "");
}

TEST(CopyTextBounded, CopiesCutsAndTerminates) {
    char buffer[8];
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(CopyTextBounded(buffer, "abc", 8), S_OK);
    // The rest of the capacity is terminators.
    EXPECT_EQ(std::string(buffer, 8), std::string("abc\0\0\0\0\0", 8));

    // Cutting is not reported as a failure: 13 characters become the first seven plus a
    // terminator, and the result is still S_OK.
    EXPECT_EQ(CopyTextBounded(buffer, "a longer text", 8), S_OK);
    EXPECT_STREQ(buffer, "a longe");

    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(CopyTextBounded(buffer, "abc", 1), S_OK);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(buffer[1], 'z'); // nothing past the capacity
}

TEST(CopyTextBounded, BadArgumentsLeaveTheDestinationAlone) {
    char buffer[8] = "keep";
    EXPECT_EQ(CopyTextBounded(nullptr, "abc", 8), E_INVALIDARG);
    EXPECT_EQ(CopyTextBounded(buffer, nullptr, 8), E_INVALIDARG);
    EXPECT_EQ(CopyTextBounded(buffer, "abc", 0), E_INVALIDARG);
    EXPECT_STREQ(buffer, "keep");
}

} // namespace
