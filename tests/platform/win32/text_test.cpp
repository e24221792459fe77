/*
 * Pins down the string helpers, wsprintfA and MulDiv by exact results, including null arguments,
 * buffer limits and rounding. The formatting and MulDiv tests run tables of cases; the others call
 * the functions directly on local buffers.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "platform/win32/win32.h"

namespace {

TEST(Text, CopyJoinMeasureCompare) {
    char buffer[16];
    EXPECT_EQ(lstrcpyA(buffer, "abc"), buffer);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(lstrcatA(buffer, "def"), buffer);
    EXPECT_STREQ(buffer, "abcdef");
    EXPECT_EQ(lstrlenA(buffer), 6);
    EXPECT_EQ(lstrlenA(nullptr), 0);
    EXPECT_EQ(lstrcpyA(nullptr, "x"), nullptr);
    EXPECT_EQ(lstrcatA(buffer, nullptr), nullptr);

    EXPECT_EQ(lstrcmpA("abc", "abc"), 0);
    // The results are exactly -1, 0 or 1, not just a sign. Null sorts before a string and equals
    // null.
    EXPECT_EQ(lstrcmpA("abc", "abd"), -1);
    EXPECT_EQ(lstrcmpA("abd", "abc"), 1);
    EXPECT_EQ(lstrcmpA("ab", "abc"), -1);
    EXPECT_EQ(lstrcmpA(nullptr, "a"), -1);
    EXPECT_EQ(lstrcmpA("a", nullptr), 1);
    EXPECT_EQ(lstrcmpA(nullptr, nullptr), 0);
}

TEST(Text, BoundedCopyCutsAndTerminates) {
    char buffer[8];
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(lstrcpynA(buffer, "abcdefghij", 8), buffer);
    EXPECT_STREQ(buffer, "abcdefg");
    lstrcpynA(buffer, "abc", 8);
    EXPECT_STREQ(buffer, "abc");
    std::memset(buffer, 'z', sizeof buffer);
    // The count includes the terminator: 8 kept seven characters above, and 1 leaves room for the
    // terminator alone, so the second byte stays untouched.
    lstrcpynA(buffer, "abc", 1);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'z');
    std::memset(buffer, 'z', sizeof buffer);
    lstrcpynA(buffer, "abc", 0); // no room even for the terminator: nothing written
    EXPECT_EQ(buffer[0], 'z');
}

TEST(Text, FormatSubset) {
    struct Case {
        std::string expected;
        std::string actual;
    };
    char b[1100];
    // Returns a copy because each call overwrites b, and the whole table is built before the first
    // comparison.
    auto f = [&b](auto... args) {
        wsprintfA(b, args...);
        return std::string(b);
    };
    // The h prefix keeps the low 16 bits: 0xFFFF reads as -1 signed, and 0xFFFFF as 65535
    // unsigned. An unknown conversion such as %q is copied as text and takes no argument, so the
    // %d after it still gets 5.
    const Case cases[] = {
        {"-42 17 4294967295", f("%d %u %u", -42, 17u, 0xFFFFFFFFu)},
        {"[   42][42   ][00042][-0042]", f("[%5d][%-5d][%05d][%05d]", 42, 42, 42, -42)},
        {"ff FF 0xff 0XFF 00ff", f("%x %X %#x %#X %04x", 255u, 255u, 255u, 255u, 255u)},
        {"-7 7", f("%ld %lu", -7, 7u)},
        {"x [  y] 100%", f("%c [%3c] 100%%", 'x', 'y')},
        {"abc|  abc|abc  |ab", f("%s|%5s|%-5s|%.2s", "abc", "abc", "abc", "abc")},
        {"(null)", f("%s", static_cast<const char*>(nullptr))},
        {"-1 65535", f("%hd %hu", 0xFFFF, 0xFFFFFu)},
        {"007", f("%.3d", 7)},
        {"%q stays, 5", f("%q stays, %d", 5)},
        {"end %", f("end %")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST(Text, FormatStopsAt1023Characters) {
    std::string longText(2000, 'a');
    // Large enough for all 2000 characters, so a missing limit would show as a wrong length, not
    // as an overrun.
    char buffer[2100];
    EXPECT_EQ(wsprintfA(buffer, "%s", longText.c_str()), 1023);
    EXPECT_EQ(std::strlen(buffer), 1023u);
    EXPECT_EQ(wsprintfA(buffer, "%2000d", 1), 1023);
    EXPECT_EQ(wsprintfA(buffer, "short %d", 12), 8);
}

TEST(Text, MulDivRoundsAndRefuses) {
    struct Case {
        int number, numerator, denominator, expected;
    };
    // The product needs more than 32 bits before the division: INT_MAX * INT_MAX / INT_MAX must
    // still give INT_MAX. Rounding goes to the nearest, so 7 / 3 gives 2 and 8 / 3 gives 3. A
    // refusal returns -1.
    const Case cases[] = {
        {10, 3, 4, 8}, // 7.5 rounds away from zero
        {-10, 3, 4, -8},
        {10, -3, 4, -8},
        {10, 3, -4, -8},
        {-10, -3, -4, -8},
        {7, 1, 3, 2},
        {8, 1, 3, 3},
        {12, 96, 72, 16},    // a point size in pixels
        {1, 1, 0, -1},       // no denominator
        {INT_MAX, 2, 1, -1}, // does not fit
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN, 1, 1, -1}, // the platform keeps results within +-INT_MAX
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
    }
}

} // namespace
