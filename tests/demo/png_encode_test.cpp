// EncodePng against another reader: stb_image decodes the pixels, and the
// chunks are walked as the PNG format lays them out (length, type, body,
// CRC-32 of type and body), the CRCs and the zlib stream checked with zlib.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <stb_image.h>
#include <zlib.h>

#include "demo/workbench_png.h"

namespace {

// Reads four bytes, most significant first, so the caller must have that many left. Each byte is
// widened before its shift, because a byte promoted to int could overflow at 24 bits.
std::uint32_t BigEndian(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           p[3];
}

// One chunk's four-character type and its body; the length and CRC are checked during the walk and
// not kept.
struct Chunk {
    std::string type;
    std::vector<std::uint8_t> body;
};

// The chunks after the signature; fails the test on a bad length or CRC.
std::vector<Chunk> Chunks(const std::vector<std::uint8_t>& png) {
    std::vector<Chunk> chunks;
    const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(png.size() >= 8 && std::equal(signature, signature + 8, png.begin()));
    size_t at = 8;
    // Twelve bytes are the smallest chunk: length, type and CRC at four each, around an empty
    // body.
    while (at + 12 <= png.size()) {
        const std::uint32_t length = BigEndian(&png[at]);
        // Checked before the body is copied, since the length comes from the data. Breaking leaves
        // the position short of the end, so the last check fails as well.
        if (at + 12 + length > png.size()) {
            ADD_FAILURE() << "a chunk runs past the end";
            break;
        }
        Chunk c;
        c.type.assign(png.begin() + at + 4, png.begin() + at + 8);
        c.body.assign(png.begin() + at + 8, png.begin() + at + 8 + length);
        // The CRC covers the type and body but not the length field, hence the start at offset 4
        // and the count of length + 4.
        EXPECT_EQ(BigEndian(&png[at + 8 + length]), crc32(0L, &png[at + 4], length + 4)) << c.type;
        chunks.push_back(std::move(c));
        at += 12 + length;
    }
    // One to eleven stray bytes after the last chunk end the loop quietly and show up only here.
    EXPECT_EQ(at, png.size());
    return chunks;
}

TEST(EncodePng, DecodesToTheSamePixelsWithItsTextChunks) {
    struct Case {
        int width, height;
        const char* what;
    } cases[] = {
        {1, 1, "one pixel"},
        {2, 3, "fewer bytes in a row than a pixel's neighbourhood"},
        {640, 480, "noise: the last deflate call's output over the encoder's step"},
        {512, 512, "the capture's size, flat areas and edges"},
    };
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const Case& c : cases) {
        std::vector<std::uint8_t> rgb(size_t(c.width) * c.height * 3);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int k = 0; k < 3; ++k) {
                    std::uint8_t& v = rgb[(size_t(y) * c.width + x) * 3 + k];
                    if (c.width == 512) // bands and a diagonal edge, as a frame has
                        v = static_cast<std::uint8_t>(x < y ? 40 + k * 30 : (y / 64) * 20 + k);
                    else
                        v = static_cast<std::uint8_t>(random());
                }
        const std::vector<PngText> text = {{"Roughness", "0.70"}, {"Model", "dog.x"}};
        const std::vector<std::uint8_t> png = EncodePng(rgb.data(), c.width, c.height, text);
        ASSERT_FALSE(png.empty()) << c.what;

        int w = 0, h = 0, channels = 0;
        unsigned char* decoded =
            stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 3);
        ASSERT_NE(decoded, nullptr) << c.what << ": " << stbi_failure_reason();
        EXPECT_EQ(w, c.width) << c.what;
        EXPECT_EQ(h, c.height) << c.what;
        EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), decoded)) << c.what;
        stbi_image_free(decoded);

        const std::vector<Chunk> chunks = Chunks(png);
        // Stops here on a wrong count, as the indexing below needs all five. It also means a
        // single IDAT, so that body alone must hold the whole zlib stream.
        ASSERT_EQ(chunks.size(), 5u) << c.what;
        EXPECT_EQ(chunks[0].type, "IHDR");
        EXPECT_EQ(chunks[1].type, "tEXt");
        // Keyword, NUL, text: 9 + 1 + 4 = 14 bytes, the length given because the NUL would end the
        // string. The literal is split so that the 0 of 0.70 is not read into the octal escape.
        EXPECT_EQ(std::string(chunks[1].body.begin(), chunks[1].body.end()),
                  std::string("Roughness\0"
                              "0.70",
                              14));
        EXPECT_EQ(chunks[2].type, "tEXt");
        EXPECT_EQ(chunks[3].type, "IDAT");
        EXPECT_EQ(chunks[4].type, "IEND");
        // One whole zlib stream: the filtered rows, each its type byte first.
        std::vector<std::uint8_t> rows(size_t(c.width * 3 + 1) * c.height + 1);
        // The buffer has one spare byte and uncompress replaces size with the bytes written: for 2
        // x 3 pixels, 22 offered and (6 + 1) * 3 = 21 expected.
        uLongf size = rows.size();
        EXPECT_EQ(uncompress(rows.data(), &size, chunks[3].body.data(), chunks[3].body.size()),
                  Z_OK)
            << c.what;
        EXPECT_EQ(size, rows.size() - 1) << c.what;
    }
}

TEST(EncodePng, RefusesWhatAPngCannotHold) {
    const std::uint8_t rgb[3] = {1, 2, 3};
    EXPECT_TRUE(EncodePng(nullptr, 1, 1, {}).empty());
    EXPECT_TRUE(EncodePng(rgb, 0, 1, {}).empty());
    EXPECT_TRUE(EncodePng(rgb, 1, 1, {{"", "no keyword"}}).empty());
    // The explicit length keeps the NUL inside the text; without it the string would be a plain
    // "a".
    EXPECT_TRUE(EncodePng(rgb, 1, 1, {{"Key", std::string("a\0b", 3)}}).empty());
    // The same pixel with an ordinary text is accepted, so the refusals above come from the one
    // argument each changes.
    EXPECT_FALSE(EncodePng(rgb, 1, 1, {{"Key", "value"}}).empty());
}

} // namespace
