// PageString: a large buffer's storage is a mapping of its own, which glibc
// never serves or frees (so its thresholds never move), and which is gone
// from the process when the buffer is released; small storage comes from
// the heap as a std::string's does. Judged by glibc's own count of its heap
// and mappings (mallinfo2) and the kernel's map of the process (mincore).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/file_contents.h"
#include "platform/win32/page_string.h"
#include "platform/win32/sanitized.h"
#include "temp_folder.h"

namespace {

using rd::win32::PageString;

const std::size_t PageBytes = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));

// How many of the pages of [p, p + bytes) are resident; -1 when part of the
// range is not mapped at all.
long ResidentPages(const void* p, std::size_t bytes) {
    const auto start = reinterpret_cast<std::uintptr_t>(p) & ~(PageBytes - 1);
    const std::size_t length = reinterpret_cast<std::uintptr_t>(p) + bytes - start;
    std::vector<unsigned char> pages((length + PageBytes - 1) / PageBytes);
    if (mincore(reinterpret_cast<void*>(start), length, pages.data()) != 0)
        return errno == ENOMEM ? -1 : -2;
    long resident = 0;
    for (unsigned char page : pages)
        resident += page & 1;
    return resident;
}

TEST(PageString, LargeStorageIsAMappingOfItsOwnAndGoesWithTheBuffer) {
#ifdef RD_SANITIZED
    GTEST_SKIP() << "under the sanitizer operator new serves every size";
#endif
    constexpr std::size_t Bytes = std::size_t{8} << 20;
    const struct mallinfo2 before = mallinfo2();
    const char* storage = nullptr;
    {
        PageString large(Bytes, 'x');
        storage = large.data();
        const struct mallinfo2 held = mallinfo2();
        // Neither a block of glibc's heap nor one of its own mappings.
        EXPECT_LT(held.uordblks, before.uordblks + (std::size_t{64} << 10));
        EXPECT_EQ(held.hblkhd, before.hblkhd);
        EXPECT_EQ(ResidentPages(storage, Bytes), static_cast<long>(Bytes / PageBytes));
    }
    // Released: the pages are no longer the process's at all.
    EXPECT_EQ(ResidentPages(storage, Bytes), -1);
}

TEST(PageString, SmallStorageComesFromTheHeap) {
#ifdef RD_SANITIZED
    GTEST_SKIP() << "the sanitizer's allocator keeps glibc's count empty";
#endif
    const struct mallinfo2 before = mallinfo2();
    PageString small(rd::win32::kPageStringFloor / 4, 'x');
    EXPECT_GE(mallinfo2().uordblks, before.uordblks + small.size());
    EXPECT_EQ(std::string_view(small), std::string(rd::win32::kPageStringFloor / 4, 'x'));
}

// A file read into a PageString is the file as another writer wrote it,
// and what is no regular file is refused as it is for a std::string.
TEST(PageString, ReadRegularFileFillsIt) {
    TempFolder folder("page_string");
    ASSERT_FALSE(folder.Path().empty());
    std::string written(std::size_t{3} << 20, '\0');
    std::mt19937 random(7);
    for (char& c : written)
        c = static_cast<char>(random());
    const std::string path = folder.Path() + "/model.bin";
    std::ofstream(path, std::ios::binary).write(written.data(), std::streamsize(written.size()));

    PageString bytes;
    std::string why;
    ASSERT_EQ(rd::win32::ReadRegularFile(path.c_str(), rd::win32::kMaxMediaFileBytes, &bytes, &why),
              rd::win32::FileReadResult::Ok)
        << why;
    EXPECT_TRUE(std::string_view(bytes) == std::string_view(written));

    EXPECT_EQ(rd::win32::ReadRegularFile(path.c_str(), 1u << 20, &bytes, &why),
              rd::win32::FileReadResult::TooLarge);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(rd::win32::ReadRegularFile(folder.Path().c_str(), rd::win32::kMaxMediaFileBytes,
                                         &bytes, &why),
              rd::win32::FileReadResult::NotRegular);
    EXPECT_EQ(why, "not a regular file (a folder)");
}

} // namespace
