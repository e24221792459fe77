// Files that are not media, for the tables of hostile inputs: a FIFO nobody
// writes, a link to /dev/zero, a sparse file past a size limit and a folder,
// made in a temporary folder of the test's own; and a bounded call for the
// FIFO, so that a reader that blocks on it fails the test instead of hanging
// the run.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace rdtest {

class HostileFiles {
public:
    // sparseBytes: the size of the sparse file (no disk behind it).
    explicit HostileFiles(const std::string& tag, std::uint64_t sparseBytes) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::temp_directory_path() /
                  ("rd_" + tag + "_" + (info ? std::string(info->name()) : std::string("files")) +
                   "_" + std::to_string(static_cast<long>(getpid())));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        fifo = (folder_ / ("fifo." + tag)).string();
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
        zero = (folder_ / ("zero." + tag)).string();
        std::filesystem::create_symlink("/dev/zero", zero);
        sparse = (folder_ / ("sparse." + tag)).string();
        std::ofstream(sparse).put('x');
        std::filesystem::resize_file(sparse, sparseBytes);
        folder = (folder_ / "folder").string();
        std::filesystem::create_directories(folder);
        missing = (folder_ / ("missing." + tag)).string();
    }
    ~HostileFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    HostileFiles(const HostileFiles&) = delete;
    HostileFiles& operator=(const HostileFiles&) = delete;

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    std::string fifo, zero, sparse, folder, missing;

private:
    std::filesystem::path folder_;
};

// Runs read(path), which may open path; if it has not returned within 10 s,
// the FIFO at path is opened for writing and closed, which ends a blocked
// open or read with end of file, and the test fails.
inline void CallBounded(const std::string& fifoPath, const std::function<void()>& read) {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::atomic<bool> timedOut{false};
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        while (!done) {
            if (finished.wait_for(lock, std::chrono::seconds(10)) == std::cv_status::timeout &&
                !done) {
                timedOut = true;
                const int writer = open(fifoPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0)
                    close(writer);
            }
        }
    });
    read();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
    EXPECT_FALSE(timedOut.load()) << fifoPath << " blocked the reader";
}

} // namespace rdtest
