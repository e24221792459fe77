// A folder of the test's own under the system's temporary folder (a fresh
// name each time, so that tests running at the same time, in this build or
// another, never share a file), removed with everything in it when the
// object goes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

class TempFolder {
public:
    explicit TempFolder(const std::string& name) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("rd_" + name + "_XXXXXX")).string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
        else
            ADD_FAILURE() << "cannot make the temporary folder " << pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Empty when the folder could not be made.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};
