// The X-file structure check (see x_file_check.h). The file becomes a token
// stream (names, integers, floats, braces; separators dropped), then a
// reader walks the data objects the importer interprets, in its order:
// frames, transforms, meshes with their normals, texture coordinates,
// vertex colours, material lists, materials, texture names and skin
// weights. Anything else is skipped as the importer skips it, brace to
// brace. Counts are already bounded by the file's size (x_file_input.cpp).
#include "platform/d3dx/mesh/x_file_check.h"

#include "platform/d3dx/d3dx9.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace rd::d3dx {
namespace {

enum class Kind { Word, Int, Float, Open, Close, End };

struct Token {
    Kind kind;
    std::string_view text;          // words
    std::uint64_t value;            // integers
    bool moreInList;                // binary: more numbers of the same list follow
    std::size_t begin = 0, end = 0; // bytes of the file the token spans
};

std::uint16_t Word16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Word32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

constexpr bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool TokeniseText(const std::string& s, std::vector<Token>& out) {
    out.reserve(s.size() / 4);
    std::size_t i = 16;
    const std::size_t n = s.size();
    // The header line's rest is skipped, as the importer does.
    while (i < n && s[i] != '\n' && s[i] != '\r')
        ++i;
    while (i < n) {
        const char c = s[i];
        if (IsSpace(c) || c == ',' || c == ';' || c == '\0') {
            ++i;
            continue;
        }
        if (c == '#' || (c == '/' && i + 1 < n && s[i + 1] == '/')) {
            while (i < n && s[i] != '\n')
                ++i;
            continue;
        }
        if (c == '{' || c == '}') {
            out.push_back({c == '{' ? Kind::Open : Kind::Close, {}, 0, false, i, i + 1});
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < n && !IsSpace(s[j]) && s[j] != ',' && s[j] != ';' && s[j] != '{' &&
               s[j] != '}' && s[j] != '\0')
            ++j;
        const std::string_view word(s.data() + i, j - i);
        bool digits = true, number = true;
        for (char d : word) {
            digits = digits && IsDigit(d);
            number =
                number && (IsDigit(d) || d == '.' || d == '-' || d == '+' || d == 'e' || d == 'E');
        }
        number = number && (IsDigit(word[0]) || word[0] == '-' || word[0] == '.' || word[0] == '+');
        if (digits) {
            std::uint64_t v = 0;
            for (char d : word)
                v = std::min<std::uint64_t>(v * 10 + static_cast<unsigned>(d - '0'), 1ull << 40);
            out.push_back({Kind::Int, word, v, false, i, j});
        } else {
            out.push_back({number ? Kind::Float : Kind::Word, word, 0, false, i, j});
        }
        i = j;
    }
    return true;
}

bool TokeniseBinary(const std::string& s, unsigned floatBytes, std::vector<Token>& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + 16;
    const auto* end = reinterpret_cast<const unsigned char*>(s.data()) + s.size();
    const auto* base = reinterpret_cast<const unsigned char*>(s.data());
    while (end - p >= 2) {
        const unsigned char* tokenStart = p;
        const std::size_t before = out.size();
        const std::uint16_t token = Word16(p);
        p += 2;
        switch (token) {
        case 1:
        case 2: {
            const std::uint32_t length = Word32(p); // lengths checked when prepared
            out.push_back({Kind::Word,
                           std::string_view(reinterpret_cast<const char*>(p + 4), length), 0,
                           false});
            p += 4 + length + (token == 2 ? 2 : 0);
            break;
        }
        case 3:
            out.push_back({Kind::Int, {}, Word32(p), false});
            p += 4;
            break;
        case 5:
            p += 16;
            break;
        case 6:
        case 7: {
            const std::uint32_t count = Word32(p);
            p += 4;
            for (std::uint32_t k = 0; k < count; ++k) {
                out.push_back({token == 6 ? Kind::Int : Kind::Float,
                               {},
                               token == 6 ? Word32(p) : 0,
                               k + 1 < count});
                p += token == 6 ? 4 : floatBytes;
            }
            break;
        }
        case 0x0a:
            out.push_back({Kind::Open, {}, 0, false});
            break;
        case 0x0b:
            out.push_back({Kind::Close, {}, 0, false});
            break;
        case 0x1f:
            out.push_back({Kind::Word, "template", 0, false});
            break;
        default: // punctuation and type keywords: only templates use them
            out.push_back({Kind::Word, "?", 0, false});
            break;
        }
        for (std::size_t k = before; k < out.size(); ++k) {
            out[k].begin = static_cast<std::size_t>(tokenStart - base);
            out[k].end = static_cast<std::size_t>(p - base);
        }
    }
    return true;
}

class Reader {
public:
    explicit Reader(const std::vector<Token>& tokens) : tokens_(tokens) {}

    bool File() {
        for (;;) {
            const Token& t = Next();
            if (t.kind == Kind::End)
                return ok_;
            if (t.kind == Kind::Close)
                continue; // the importer warns and goes on
            if (t.kind != Kind::Word)
                return false;
            if (Is(t, "Frame"))
                Frame(0);
            else if (Is(t, "Mesh"))
                Mesh();
            else if (Is(t, "Material"))
                topMaterials_.push_back({Material(), t.begin, End()});
            else if (Is(t, "template"))
                Template();
            else
                SkipObject();
            if (!ok_)
                return false;
        }
    }

    // A material declared at the top level: its name and its bytes.
    struct Span {
        std::string_view name;
        std::size_t begin, end;
    };
    const std::vector<Span>& TopMaterials() const { return topMaterials_; }
    const std::vector<Span>& References() const { return references_; }

private:
    // The end of the last token read.
    std::size_t End() const { return at_ > 0 ? tokens_[at_ - 1].end : 0; }

    static bool Is(const Token& t, const char* word) {
        return t.kind == Kind::Word && t.text == word;
    }

    const Token& Next() {
        static const Token end{Kind::End, {}, 0, false};
        if (at_ >= tokens_.size())
            return end;
        const Token& t = tokens_[at_++];
        // A structural token read while a binary list still has numbers:
        // the importer would read it out of the list's data.
        if (t.kind != Kind::Int && t.kind != Kind::Float && pendingList_)
            ok_ = false;
        if (t.kind == Kind::Int || t.kind == Kind::Float)
            pendingList_ = t.moreInList;
        return t;
    }

    std::uint64_t Int() {
        const Token& t = Next();
        if (t.kind != Kind::Int)
            ok_ = false;
        return ok_ ? t.value : 0;
    }
    void Floats(std::uint64_t count) {
        for (std::uint64_t k = 0; k < count && ok_; ++k) {
            const Token& t = Next();
            // A float may be written as an integer in text files.
            if (t.kind != Kind::Float && !(t.kind == Kind::Int && !t.text.empty()))
                ok_ = false;
        }
    }
    void Expect(Kind kind) {
        if (Next().kind != kind)
            ok_ = false;
    }
    // An optional name, then the opening brace.
    void Head() {
        const Token& t = Next();
        if (t.kind == Kind::Open)
            return;
        if (t.kind != Kind::Word && t.kind != Kind::Int && t.kind != Kind::Float)
            ok_ = false;
        Expect(Kind::Open);
    }
    // Up to the opening brace, then to its closing brace.
    void SkipObject() {
        for (;;) {
            const Kind k = Next().kind;
            if (k == Kind::End)
                ok_ = false;
            if (!ok_ || k == Kind::Open)
                break;
        }
        for (int depth = 1; ok_ && depth > 0;) {
            const Kind k = Next().kind;
            if (k == Kind::End)
                ok_ = false;
            depth += k == Kind::Open ? 1 : k == Kind::Close ? -1 : 0;
        }
    }
    void Template() {
        Head();
        for (;;) {
            const Kind k = Next().kind;
            if (k == Kind::End)
                ok_ = false;
            if (!ok_ || k == Kind::Close)
                return;
        }
    }

    void Frame(int depth) {
        Head();
        while (ok_) {
            const Token& t = Next();
            if (t.kind == Kind::Close)
                return;
            if (t.kind != Kind::Word) {
                ok_ = false;
            } else if (Is(t, "Frame")) {
                if (depth > 512)
                    ok_ = false;
                else
                    Frame(depth + 1);
            } else if (Is(t, "FrameTransformMatrix")) {
                Head();
                Floats(16);
                Expect(Kind::Close);
            } else if (Is(t, "Mesh")) {
                Mesh();
            } else {
                SkipObject();
            }
        }
    }

    void Mesh() {
        Head();
        const std::uint64_t vertices = Int();
        Floats(vertices * 3);
        const std::uint64_t faces = Int();
        std::vector<std::uint64_t> corners;
        for (std::uint64_t f = 0; f < faces && ok_; ++f) {
            const std::uint64_t n = Int();
            corners.push_back(n);
            for (std::uint64_t k = 0; k < n && ok_; ++k)
                if (Int() >= vertices)
                    ok_ = false;
        }
        int textureSets = 0, colourSets = 0;
        while (ok_) {
            const Token& t = Next();
            if (t.kind == Kind::Close)
                return;
            if (t.kind != Kind::Word) {
                ok_ = false;
            } else if (Is(t, "MeshNormals")) {
                Head();
                const std::uint64_t normals = Int();
                Floats(normals * 3);
                // One normal index per corner of every face.
                if (Int() != faces)
                    ok_ = false;
                for (std::uint64_t f = 0; f < faces && ok_; ++f) {
                    if (Int() != corners[f])
                        ok_ = false;
                    for (std::uint64_t k = 0; k < corners[f] && ok_; ++k)
                        if (Int() >= normals)
                            ok_ = false;
                }
                Expect(Kind::Close);
            } else if (Is(t, "MeshTextureCoords")) {
                Head();
                if (++textureSets > 8 || Int() != vertices)
                    ok_ = false;
                Floats(vertices * 2);
                Expect(Kind::Close);
            } else if (Is(t, "MeshVertexColors")) {
                Head();
                const std::uint64_t colours = Int();
                if (++colourSets > 8 || colours != vertices)
                    ok_ = false;
                for (std::uint64_t k = 0; k < colours && ok_; ++k) {
                    if (Int() >= vertices)
                        ok_ = false;
                    Floats(4);
                }
                Expect(Kind::Close);
            } else if (Is(t, "MeshMaterialList")) {
                MaterialList(faces);
            } else if (Is(t, "XSkinMeshHeader")) {
                Head();
                Int();
                Int();
                Int();
                Expect(Kind::Close);
            } else if (Is(t, "SkinWeights")) {
                Head();
                if (Next().kind != Kind::Word) // the frame's name, as a string
                    ok_ = false;
                const std::uint64_t weights = Int();
                for (std::uint64_t k = 0; k < weights && ok_; ++k)
                    if (Int() >= vertices)
                        ok_ = false;
                Floats(weights + 16);
                Expect(Kind::Close);
            } else {
                SkipObject();
            }
        }
    }

    void MaterialList(std::uint64_t faces) {
        Head();
        Int(); // the declared count, which the importer does not use
        const std::uint64_t indices = Int();
        if (indices != faces && indices != 1)
            ok_ = false;
        std::uint64_t highest = 0;
        for (std::uint64_t k = 0; k < indices && ok_; ++k)
            highest = std::max(highest, Int());
        std::uint64_t materials = 0;
        while (ok_) {
            const Token& t = Next();
            if (t.kind == Kind::Close)
                break;
            if (t.kind == Kind::Open) { // a reference: { Name }
                ++materials;
                const Token& name = Next();
                if (name.kind != Kind::Word)
                    ok_ = false;
                const std::string_view referenced = name.text;
                Expect(Kind::Close);
                references_.push_back({referenced, t.begin, End()});
            } else if (Is(t, "Material")) {
                ++materials;
                (void)Material();
            } else if (t.kind == Kind::Word) {
                SkipObject();
            } else {
                ok_ = false;
            }
        }
        // Every face's material must be there.
        if (indices > 0 && highest >= materials)
            ok_ = false;
    }

    // Returns the material's name (empty when it has none).
    std::string_view Material() {
        std::string_view name;
        const Token& head = Next();
        if (head.kind != Kind::Open) {
            name = head.text;
            if (head.kind != Kind::Word)
                ok_ = false;
            Expect(Kind::Open);
        }
        Floats(4 + 1 + 3 + 3);
        while (ok_) {
            const Token& t = Next();
            if (t.kind == Kind::Close)
                return name;
            if (Is(t, "TextureFilename") || Is(t, "TextureFileName") ||
                Is(t, "NormalmapFilename") || Is(t, "NormalmapFileName")) {
                Head();
                const Kind k = Next().kind;
                if (k == Kind::Open || k == Kind::Close || k == Kind::End)
                    ok_ = false;
                Expect(Kind::Close);
            } else if (t.kind == Kind::Word) {
                SkipObject();
            } else {
                ok_ = false;
            }
        }
        return name;
    }

    const std::vector<Token>& tokens_;
    std::vector<Span> topMaterials_;
    std::vector<Span> references_;
    std::size_t at_ = 0;
    bool ok_ = true;
    bool pendingList_ = false;
};

} // namespace

HRESULT CheckXFileStructure(std::string& prepared) {
    if (prepared.size() < 16)
        return D3DXERR_INVALIDDATA;
    std::vector<Token> tokens;
    const bool binary = prepared.compare(8, 4, "bin ") == 0;
    const unsigned floatBytes = prepared.compare(12, 4, "0064") == 0 ? 8 : 4;
    if (binary ? !TokeniseBinary(prepared, floatBytes, tokens) : !TokeniseText(prepared, tokens))
        return D3DXERR_INVALIDDATA;
    Reader reader(tokens);
    if (!reader.File())
        return D3DXERR_INVALIDDATA;
    if (reader.References().empty() && reader.TopMaterials().empty())
        return S_OK;

    // Each mesh's material list in full: a reference becomes a copy of the
    // material it names, and the top-level declarations go (a mesh's
    // materials are its own list; unreferenced declarations are no
    // material of any mesh).
    struct Edit {
        std::size_t begin, end;
        std::string_view replacement;
    };
    std::vector<Edit> edits;
    for (const Reader::Span& declared : reader.TopMaterials())
        edits.push_back({declared.begin, declared.end, {}});
    for (const Reader::Span& reference : reader.References()) {
        const Reader::Span* found = nullptr;
        for (const Reader::Span& declared : reader.TopMaterials())
            if (!declared.name.empty() && declared.name == reference.name)
                found = &declared;
        if (!found)
            return D3DXERR_INVALIDDATA; // names no material of the file
        edits.push_back(
            {reference.begin, reference.end,
             std::string_view(prepared).substr(found->begin, found->end - found->begin)});
    }
    std::sort(edits.begin(), edits.end(),
              [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
    std::string out;
    out.reserve(prepared.size() + prepared.size() / 4);
    std::size_t at = 0;
    for (const Edit& edit : edits) {
        if (edit.begin < at)
            return D3DXERR_INVALIDDATA;
        out.append(prepared, at, edit.begin - at);
        out.append(edit.replacement);
        at = edit.end;
    }
    out.append(prepared, at, std::string::npos);
    prepared.swap(out);
    return S_OK;
}

} // namespace rd::d3dx
