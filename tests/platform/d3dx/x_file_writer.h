// Test helpers that write X files in the binary and the compressed form, so
// that every form the loader reads is tried on the same geometry.
#pragma once

#include <zlib.h>

#include <cmath>
#include <cstdio>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace xtest {

// Binary X tokens.
class BinaryXWriter {
public:
    BinaryXWriter() { out_ = "xof 0303bin 0032"; }
    BinaryXWriter& Name(const std::string& name) {
        Word(1);
        Dword(static_cast<std::uint32_t>(name.size()));
        out_ += name;
        return *this;
    }
    BinaryXWriter& Open() { return Word(0x0a); }
    BinaryXWriter& Close() { return Word(0x0b); }
    BinaryXWriter& Ints(const std::vector<std::uint32_t>& values) {
        Word(6);
        Dword(static_cast<std::uint32_t>(values.size()));
        for (std::uint32_t v : values)
            Dword(v);
        return *this;
    }
    BinaryXWriter& Floats(const std::vector<float>& values) {
        Word(7);
        Dword(static_cast<std::uint32_t>(values.size()));
        for (float f : values) {
            std::uint32_t bits;
            std::memcpy(&bits, &f, 4);
            Dword(bits);
        }
        return *this;
    }
    const std::string& Bytes() const { return out_; }

private:
    BinaryXWriter& Word(std::uint16_t w) {
        out_.push_back(static_cast<char>(w & 0xff));
        out_.push_back(static_cast<char>(w >> 8));
        return *this;
    }
    void Dword(std::uint32_t d) {
        for (int i = 0; i < 4; ++i)
            out_.push_back(static_cast<char>((d >> (8 * i)) & 0xff));
    }
    std::string out_;
};

// The compressed form of a text or binary X file: after the header, the
// size of the whole file inflated (DWORD, header included), then its body
// deflated in MSZIP blocks of [WORD inflated size][WORD size of the rest of
// the block]["CK"][raw deflate], each block with the previous block's data
// as its dictionary.
inline std::string CompressX(const std::string& plain, std::size_t blockBytes = 32768) {
    const bool binary = plain.compare(8, 4, "bin ") == 0;
    std::string out = plain.substr(0, 16);
    out.replace(8, 4, binary ? "bzip" : "tzip");
    const std::string body = plain.substr(16);
    auto word = [&out](std::size_t w) {
        out.push_back(static_cast<char>(w & 0xff));
        out.push_back(static_cast<char>((w >> 8) & 0xff));
    };
    word(plain.size() & 0xffff);
    word(plain.size() >> 16);
    std::string previous;
    for (std::size_t at = 0; at < body.size(); at += blockBytes) {
        const std::string block = body.substr(at, blockBytes);
        z_stream s{};
        deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        if (!previous.empty())
            deflateSetDictionary(&s, reinterpret_cast<const Bytef*>(previous.data()),
                                 static_cast<uInt>(previous.size()));
        std::string packed(deflateBound(&s, static_cast<uLong>(block.size())) + 16, '\0');
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
        s.avail_in = static_cast<uInt>(block.size());
        s.next_out = reinterpret_cast<Bytef*>(packed.data());
        s.avail_out = static_cast<uInt>(packed.size());
        deflate(&s, Z_FINISH);
        packed.resize(packed.size() - s.avail_out);
        deflateEnd(&s);
        word(block.size());
        word(packed.size() + 2);
        out += "CK";
        out += packed;
        previous = block;
    }
    return out;
}

// A UV sphere of rings × segments × 2 triangles with normals and texture
// coordinates, its quads alternating between `materials` materials (1 or
// 2), written as a text X file; returns the path.
inline std::string WriteSphere(const std::string& path, int rings, int segments,
                               int materials = 2) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    const int vertices = (rings + 1) * (segments + 1);
    const int faces = rings * segments * 2;
    // A unit sphere's points are its normals: positions and normals are the
    // same vectors and the same faces.
    auto unitVectorsAndFaces = [&] {
        for (int r = 0; r <= rings; ++r)
            for (int s = 0; s <= segments; ++s) {
                const double theta = M_PI * r / rings, phi = 2 * M_PI * s / segments;
                std::fprintf(f, " %f;%f;%f;%s\n", std::sin(theta) * std::cos(phi), std::cos(theta),
                             std::sin(theta) * std::sin(phi),
                             r == rings && s == segments ? ";" : ",");
            }
        std::fprintf(f, " %d;\n", faces);
        auto at = [&](int r, int s) { return r * (segments + 1) + s; };
        int written = 0;
        for (int r = 0; r < rings; ++r)
            for (int s = 0; s < segments; ++s) {
                std::fprintf(f, " 3;%d,%d,%d;,\n", at(r, s), at(r + 1, s), at(r + 1, s + 1));
                written += 2;
                std::fprintf(f, " 3;%d,%d,%d;%s\n", at(r, s), at(r + 1, s + 1), at(r, s + 1),
                             written == faces ? ";" : ",");
            }
    };
    std::fprintf(f, "xof 0303txt 0032\nMesh Sphere {\n %d;\n", vertices);
    unitVectorsAndFaces();
    std::fprintf(f, " MeshNormals {\n %d;\n", vertices);
    unitVectorsAndFaces();
    std::fprintf(f, " }\n MeshTextureCoords {\n %d;\n", vertices);
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s)
            std::fprintf(f, " %f;%f;%s\n", double(s) / segments, double(r) / rings,
                         r == rings && s == segments ? ";" : ",");
    std::fprintf(f, " }\n MeshMaterialList {\n %d;\n %d;\n", materials, faces);
    for (int i = 0; i < faces; ++i)
        std::fprintf(f, " %d%s\n", (i / 2) % materials, i + 1 == faces ? ";" : ",");
    for (int m = 0; m < materials; ++m)
        std::fprintf(f, "  Material { %.1f;%.1f;%.1f;1.0;; 8.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n",
                     1.0 - 0.5 * m, 1.0 - 0.5 * m, 1.0 - 0.5 * m);
    std::fprintf(f, " }\n}\n");
    std::fclose(f);
    return path;
}

} // namespace xtest
