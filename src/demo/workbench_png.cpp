#include "demo/workbench_png.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <zlib.h>

namespace {

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// One chunk: length, type, body, CRC of type and body.
void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* body,
              size_t size) {
    PutBigEndian(out, static_cast<std::uint32_t>(size));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body, body + size);
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(size + 4));
    PutBigEndian(out, static_cast<std::uint32_t>(crc));
}

bool ValidKeyword(const std::string& keyword) {
    if (keyword.empty() || keyword.size() > 79)
        return false;
    for (unsigned char c : keyword)
        if (c < 32 || c == 127)
            return false;
    return true;
}

int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// A row with the filter whose bytes, read as signed, sum to the least in
// magnitude (PNG's usual choice), its type byte first, into out (stride + 1
// bytes); up is the row above (zeros for the first). Each filter is a loop
// of its own, which the compiler vectorises (the file is built with -O3,
// src/demo/CMakeLists.txt); candidate holds five rows of scratch.
void FilterRow(const std::uint8_t* row, const std::uint8_t* up, size_t stride,
               std::vector<std::uint8_t> (&candidate)[5], std::uint8_t* out) {
    auto cost = [stride](const std::uint8_t* c) {
        long sum = 0;
        for (size_t i = 0; i < stride; ++i)
            sum += std::abs(static_cast<int>(static_cast<std::int8_t>(c[i])));
        return sum;
    };
    std::uint8_t* none = candidate[0].data();
    std::uint8_t* sub = candidate[1].data();
    std::uint8_t* upF = candidate[2].data();
    std::uint8_t* average = candidate[3].data();
    std::uint8_t* paeth = candidate[4].data();
    for (size_t i = 0; i < stride; ++i) {
        none[i] = row[i];
        upF[i] = static_cast<std::uint8_t>(row[i] - up[i]);
    }
    for (size_t i = 0; i < 3 && i < stride; ++i) {
        sub[i] = row[i];
        average[i] = static_cast<std::uint8_t>(row[i] - up[i] / 2);
        paeth[i] = static_cast<std::uint8_t>(row[i] - up[i]); // Paeth of (0, b, 0) is b
    }
    for (size_t i = 3; i < stride; ++i) {
        sub[i] = static_cast<std::uint8_t>(row[i] - row[i - 3]);
        average[i] = static_cast<std::uint8_t>(row[i] - (row[i - 3] + up[i]) / 2);
        paeth[i] = static_cast<std::uint8_t>(row[i] - Paeth(row[i - 3], up[i], up[i - 3]));
    }
    int chosen = 0;
    long best = cost(none);
    for (int f = 1; f < 5; ++f) {
        const long sum = cost(candidate[f].data());
        if (sum < best) {
            best = sum;
            chosen = f;
        }
    }
    out[0] = static_cast<std::uint8_t>(chosen);
    std::copy(candidate[chosen].begin(), candidate[chosen].end(), out + 1);
}

// The filtered rows deflated as one zlib stream, appended to png: each row
// is filtered and handed to deflate in turn, so neither the filtered image
// nor a worst-case output buffer is ever held whole (the same stream as
// deflating the whole at once). False when zlib fails or the stream passes
// a chunk's 31-bit length.
bool AppendDeflatedRows(const std::uint8_t* rgb, int width, int height, int level,
                        std::vector<std::uint8_t>& png) {
    const size_t stride = size_t(width) * 3;
    std::vector<std::uint8_t> candidate[5];
    for (auto& c : candidate)
        c.resize(stride);
    const std::vector<std::uint8_t> zeros(stride, 0);
    std::vector<std::uint8_t> line(stride + 1);
    z_stream z{};
    if (deflateInit(&z, level) != Z_OK)
        return false;
    struct End { // the stream's memory, also when a row's bytes find none
        z_stream& z;
        ~End() { deflateEnd(&z); }
    } end{z};
    const size_t start = png.size();
    std::uint8_t out[16 * 1024];
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        const std::uint8_t* row = rgb + stride * y;
        FilterRow(row, y > 0 ? row - stride : zeros.data(), stride, candidate, line.data());
        z.next_in = line.data();
        z.avail_in = static_cast<uInt>(line.size());
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        int status = Z_OK;
        do { // until deflate has taken the row (and, at the end, ended the stream)
            z.next_out = out;
            z.avail_out = sizeof out;
            status = deflate(&z, flush);
            png.insert(png.end(), out, out + (sizeof out - z.avail_out));
        } while (status == Z_OK && (z.avail_out == 0 || flush == Z_FINISH));
        ok = flush == Z_FINISH ? status == Z_STREAM_END : status != Z_STREAM_ERROR;
        ok = ok && png.size() - start <= 0x7FFFFFFFu; // a chunk's length has 31 bits
    }
    return ok;
}

std::vector<std::uint8_t> EncodeWithZlib(const std::uint8_t* rgb, int width, int height,
                                         const std::vector<PngText>& text) {
    if (!rgb || width < 1 || height < 1 || width > (1 << 24) / 3 || height > (1 << 24))
        return {};
    for (const PngText& t : text)
        if (!ValidKeyword(t.first) || t.second.find('\0') != std::string::npos)
            return {};
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutBigEndian(header, static_cast<std::uint32_t>(width));
    PutBigEndian(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, deflate, PNG filters, no interlace
    PutChunk(png, "IHDR", header.data(), header.size());
    for (const PngText& t : text) {
        std::vector<std::uint8_t> body(t.first.begin(), t.first.end());
        body.push_back(0);
        body.insert(body.end(), t.second.begin(), t.second.end());
        PutChunk(png, "tEXt", body.data(), body.size());
    }
    // The IDAT chunk written in place: its length once the stream is known.
    const size_t lengthAt = png.size();
    PutBigEndian(png, 0);
    const size_t typeAt = png.size();
    png.insert(png.end(), {'I', 'D', 'A', 'T'});
    constexpr int kLevel = 3;
    if (!AppendDeflatedRows(rgb, width, height, kLevel, png))
        return {};
    const size_t packedSize = png.size() - typeAt - 4;
    for (int k = 0; k < 4; ++k)
        png[lengthAt + k] = static_cast<std::uint8_t>(packedSize >> (24 - 8 * k));
    const uLong crc = crc32(0L, png.data() + typeAt, static_cast<uInt>(packedSize + 4));
    PutBigEndian(png, static_cast<std::uint32_t>(crc));
    PutChunk(png, "IEND", nullptr, 0);
    return png;
}

} // namespace

// zlib's deflate at level 3 (its fast matcher): the picture as stb's
// encoder makes it, pixel for pixel, in less than half the time (the dog's
// 512 x 512 frame: 15-16 ms against 35-39 ms) and a smaller file.
std::vector<std::uint8_t> EncodePng(const std::uint8_t* rgb, int width, int height,
                                    const std::vector<PngText>& text) {
    try {
        return EncodeWithZlib(rgb, width, height, text);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

bool WriteBytesToFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                      std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        *error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int writeErrno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        *error = "cannot write " + path + ": " + std::strerror(written ? errno : writeErrno);
        std::remove(path.c_str());
        return false;
    }
    return true;
}
