#include "demo/workbench_png.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <stb_image_write.h>

namespace {

std::uint32_t Crc32(const std::uint8_t* data, size_t size, std::uint32_t crc = 0) {
    static const auto table = [] {
        std::vector<std::uint32_t> t(256);
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

bool ValidKeyword(const std::string& keyword) {
    if (keyword.empty() || keyword.size() > 79)
        return false;
    for (unsigned char c : keyword)
        if (c < 32 || c == 127)
            return false;
    return true;
}

} // namespace

std::vector<std::uint8_t> EncodePng(const std::uint8_t* rgb, int width, int height,
                                    const std::vector<PngText>& text) {
    std::vector<std::uint8_t> png;
    if (!rgb || width < 1 || height < 1 ||
        !stbi_write_png_to_func(AppendBytes, &png, width, height, 3, rgb, width * 3))
        return {};
    // Signature (8) and IHDR (4 + 4 + 13 + 4) come first; the text follows.
    constexpr size_t HeaderEnd = 8 + 25;
    if (png.size() < HeaderEnd || std::memcmp(&png[12], "IHDR", 4) != 0)
        return {};
    std::vector<std::uint8_t> chunks;
    for (const PngText& t : text) {
        if (!ValidKeyword(t.first) || t.second.find('\0') != std::string::npos)
            return {};
        std::vector<std::uint8_t> body = {'t', 'E', 'X', 't'};
        body.insert(body.end(), t.first.begin(), t.first.end());
        body.push_back(0);
        body.insert(body.end(), t.second.begin(), t.second.end());
        PutBigEndian(chunks, static_cast<std::uint32_t>(body.size() - 4));
        chunks.insert(chunks.end(), body.begin(), body.end());
        PutBigEndian(chunks, Crc32(body.data(), body.size()));
    }
    png.insert(png.begin() + HeaderEnd, chunks.begin(), chunks.end());
    return png;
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
