// The X-file structure check (see x_file_check.h). A lexer reads the file
// as tokens (names, integers, floats, braces; separators dropped), one at a
// time as the reader asks for them; the reader walks the data objects the
// importer interprets, in its order: frames, transforms, meshes with their
// normals, texture coordinates, vertex colours, material lists, materials,
// texture names and skin weights. Anything else is skipped as the importer
// skips it, brace to brace. Counts are already bounded by the file's size
// (x_file_input.cpp).
#include "platform/d3dx/mesh/x_file_check.h"

#include "platform/d3dx/d3dx9.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

using rd::win32::PageString;

namespace rd::d3dx {
namespace {

enum class Kind { Word, Int, Float, Open, Close, End };

struct Token {
    Kind kind;
    std::string_view text;          // words, and numbers in text files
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

constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// What each character is to the text lexer: one that ends a token (and is
// dropped, but for braces), a digit, or one that may be part of a number.
enum : unsigned char { kSeparator = 1, kDigit = 2, kNumberChar = 4 };
struct CharTable {
    unsigned char bits[256];
    constexpr CharTable() : bits() {
        for (unsigned char c : {' ', '\t', '\n', '\r', '\f', '\v', ',', ';', '\0', '{', '}'})
            bits[c] = kSeparator;
        for (unsigned char c = '0'; c <= '9'; ++c)
            bits[c] = kDigit | kNumberChar;
        for (unsigned char c : {'.', '-', '+', 'e', 'E'})
            bits[c] = kNumberChar;
    }
};
constexpr CharTable kChars;

// The file's tokens one at a time, read as the reader asks for them (the
// file is never held as a token list).
class Lexer {
public:
    Lexer(std::string_view s, bool binary, unsigned floatBytes)
        : s_(s), binary_(binary), floatBytes_(floatBytes), at_(16) {
        // A text header line's rest is skipped, as the importer does.
        if (!binary_)
            while (at_ < s_.size() && s_[at_] != '\n' && s_[at_] != '\r')
                ++at_;
    }

    // The next token; Kind::End once the file is read.
    Token Next() { return binary_ ? NextBinary() : NextText(); }

    // Where the importer reads a string (texture names, a skin's frame): in
    // a text file, everything from a quotation mark to the next one, spaces
    // and separators included, which must be followed by a semicolon; the
    // string is a word token. Kind::End when there is no such string.
    bool Binary() const { return binary_; }

    Token NextString() {
        const std::size_t n = s_.size();
        SkipSpaceAndComments();
        if (at_ >= n || s_[at_] != '"')
            return {Kind::End, {}, 0, false};
        const std::size_t close = s_.find('"', at_ + 1);
        if (close == std::string::npos || close + 1 >= n || s_[close + 1] != ';')
            return {Kind::End, {}, 0, false};
        const std::size_t begin = at_;
        at_ = close + 2;
        return {Kind::Word, std::string_view(s_).substr(begin + 1, close - begin - 1),
                0,          false,
                begin,      at_};
    }

private:
    Token NextText() {
        const std::size_t n = s_.size();
        const char* s = s_.data();
        auto bits = [s](std::size_t at) { return kChars.bits[static_cast<unsigned char>(s[at])]; };
        SkipSeparatorsAndComments();
        if (at_ >= n)
            return {Kind::End, {}, 0, false};
        if (s[at_] == '{' || s[at_] == '}') {
            ++at_;
            return {s[at_ - 1] == '{' ? Kind::Open : Kind::Close, {}, 0, false, at_ - 1, at_};
        }
        const std::size_t i = at_;
        unsigned char all = kDigit | kNumberChar; // the bits every character has
        std::size_t j = i;
        for (; j < n && !(bits(j) & kSeparator); ++j)
            all &= bits(j);
        at_ = j;
        const std::string_view word(s + i, j - i);
        if (all & kDigit) {
            std::uint64_t v = 0;
            for (char d : word)
                v = std::min<std::uint64_t>(v * 10 + static_cast<unsigned>(d - '0'), 1ull << 40);
            return {Kind::Int, word, v, false, i, j};
        }
        const bool number = (all & kNumberChar) && (IsDigit(word[0]) || word[0] == '-' ||
                                                    word[0] == '.' || word[0] == '+');
        return {number ? Kind::Float : Kind::Word, word, 0, false, i, j};
    }

    // Past separators (but braces) and comments.
    void SkipSeparatorsAndComments() { Skip(true); }
    // Past white space and comments only, as the importer before a string.
    void SkipSpaceAndComments() { Skip(false); }
    void Skip(bool separators) {
        const std::size_t n = s_.size();
        const char* s = s_.data();
        for (;;) {
            while (at_ < n &&
                   (separators ? (kChars.bits[static_cast<unsigned char>(s[at_])] & kSeparator) &&
                                     s[at_] != '{' && s[at_] != '}'
                               : IsSpace(s[at_])))
                ++at_;
            if (at_ >= n)
                return;
            if (s[at_] == '#' || (s[at_] == '/' && at_ + 1 < n && s[at_ + 1] == '/')) {
                while (at_ < n && s[at_] != '\n')
                    ++at_;
                continue;
            }
            return;
        }
    }
    static bool IsSpace(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    }

    Token NextBinary() {
        const auto* base = reinterpret_cast<const unsigned char*>(s_.data());
        const std::size_t n = s_.size();
        // The numbers of a list, one at a time.
        if (listLeft_ > 0)
            return NextInList();
        while (at_ <= n && n - at_ >= 2) {
            const std::size_t begin = at_;
            const std::uint16_t token = Word16(base + at_);
            at_ += 2;
            const unsigned char* p = base + at_;
            switch (token) {
            case 1:
            case 2: {
                const std::uint32_t length = Word32(p); // lengths checked when prepared
                at_ += 4 + length + (token == 2 ? 2 : 0);
                return {Kind::Word, std::string_view(reinterpret_cast<const char*>(p + 4), length),
                        0,          false,
                        begin,      at_};
            }
            case 3:
                at_ += 4;
                return {Kind::Int, {}, Word32(p), false, begin, at_};
            case 5:
                at_ += 16;
                continue;
            case 6:
            case 7: {
                const std::uint32_t count = Word32(p);
                const std::size_t size = token == 6 ? 4 : floatBytes_;
                at_ += 4;
                if (count == 0)
                    continue;
                listKind_ = token == 6 ? Kind::Int : Kind::Float;
                listBegin_ = begin;
                listEnd_ = at_ + count * size;
                listAt_ = at_;
                listLeft_ = count;
                listSize_ = size;
                at_ = listEnd_;
                return NextInList();
            }
            case 0x0a:
                return {Kind::Open, {}, 0, false, begin, at_};
            case 0x0b:
                return {Kind::Close, {}, 0, false, begin, at_};
            case 0x1f:
                return {Kind::Word, "template", 0, false, begin, at_};
            default: // punctuation and type keywords: only templates use them
                return {Kind::Word, "?", 0, false, begin, at_};
            }
        }
        return {Kind::End, {}, 0, false};
    }

    Token NextInList() {
        const auto* base = reinterpret_cast<const unsigned char*>(s_.data());
        --listLeft_;
        const std::size_t at = listAt_;
        listAt_ += listSize_;
        return {listKind_,     {},         listKind_ == Kind::Int ? Word32(base + at) : 0,
                listLeft_ > 0, listBegin_, listEnd_};
    }

    std::string_view s_;
    bool binary_;
    unsigned floatBytes_;
    std::size_t at_;
    // A binary list being read.
    Kind listKind_ = Kind::Int;
    std::uint64_t listLeft_ = 0;
    std::size_t listAt_ = 0, listSize_ = 0, listBegin_ = 0, listEnd_ = 0;
};

class Reader {
public:
    explicit Reader(Lexer& lexer) : lexer_(lexer) {}

    bool File() {
        for (;;) {
            const Token t = Next();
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
    std::size_t End() const { return lastEnd_; }

    static bool Is(const Token& t, std::string_view word) {
        return t.kind == Kind::Word && t.text == word;
    }

    Token Next() {
        const Token t = lexer_.Next();
        if (t.kind == Kind::End)
            return t;
        lastEnd_ = t.end;
        // A structural token read while a binary list still has numbers:
        // the importer would read it out of the list's data.
        if (t.kind != Kind::Int && t.kind != Kind::Float && pendingList_)
            ok_ = false;
        if (t.kind == Kind::Int || t.kind == Kind::Float)
            pendingList_ = t.moreInList;
        return t;
    }

    // A string where the importer reads one; in binary files any token
    // but a brace (the importer takes what comes).
    void NextString() {
        const Token t = lexer_.Binary() ? Next() : lexer_.NextString();
        if (t.kind == Kind::Open || t.kind == Kind::Close || t.kind == Kind::End || pendingList_)
            ok_ = false;
        else
            lastEnd_ = t.end;
    }

    std::uint64_t Int() {
        const Token t = Next();
        if (t.kind != Kind::Int)
            ok_ = false;
        return ok_ ? t.value : 0;
    }
    void Floats(std::uint64_t count) {
        for (std::uint64_t k = 0; k < count && ok_; ++k) {
            const Token t = Next();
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
        const Token t = Next();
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
            const Token t = Next();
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
        // One entry a face: as large as a quarter of a big model's text, and
        // gone with the check (storage of its own, see page_string.h).
        std::vector<std::uint64_t, rd::win32::PageAllocator<std::uint64_t>> corners;
        for (std::uint64_t f = 0; f < faces && ok_; ++f) {
            const std::uint64_t n = Int();
            corners.push_back(n);
            for (std::uint64_t k = 0; k < n && ok_; ++k)
                if (Int() >= vertices)
                    ok_ = false;
        }
        int textureSets = 0, colourSets = 0;
        bool materialList = false;
        while (ok_) {
            const Token t = Next();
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
                // The importer appends a second list's face materials to the
                // first's, so a mesh with two has more face materials than
                // faces, and its converter reads the faces past their end
                // for their corner counts: garbage sizes its vertex arrays.
                // A mesh has one material list.
                if (materialList)
                    ok_ = false;
                else
                    MaterialList(faces);
                materialList = true;
            } else if (Is(t, "XSkinMeshHeader")) {
                Head();
                Int();
                Int();
                Int();
                Expect(Kind::Close);
            } else if (Is(t, "SkinWeights")) {
                Head();
                NextString(); // the frame's name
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
            const Token t = Next();
            if (t.kind == Kind::Close)
                break;
            if (t.kind == Kind::Open) { // a reference: { Name }
                ++materials;
                const Token name = Next();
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
        const Token head = Next();
        if (head.kind != Kind::Open) {
            name = head.text;
            if (head.kind != Kind::Word)
                ok_ = false;
            Expect(Kind::Open);
        }
        Floats(4 + 1 + 3 + 3);
        while (ok_) {
            const Token t = Next();
            if (t.kind == Kind::Close)
                return name;
            if (Is(t, "TextureFilename") || Is(t, "TextureFileName") ||
                Is(t, "NormalmapFilename") || Is(t, "NormalmapFileName")) {
                Head();
                NextString();
                Expect(Kind::Close);
            } else if (t.kind == Kind::Word) {
                SkipObject();
            } else {
                ok_ = false;
            }
        }
        return name;
    }

    Lexer& lexer_;
    std::vector<Span> topMaterials_;
    std::vector<Span> references_;
    std::size_t lastEnd_ = 0;
    bool ok_ = true;
    bool pendingList_ = false;
};

} // namespace

HRESULT CheckXFileStructure(PageString& prepared) {
    PageString resolved;
    const HRESULT hr = CheckXFileStructure(prepared, resolved);
    if (SUCCEEDED(hr) && !resolved.empty())
        prepared.swap(resolved);
    return hr;
}

HRESULT CheckXFileStructure(std::string_view prepared, PageString& resolved) {
    resolved.clear();
    if (prepared.size() < 16)
        return D3DXERR_INVALIDDATA;
    const bool binary = prepared.compare(8, 4, "bin ") == 0;
    const unsigned floatBytes = prepared.compare(12, 4, "0064") == 0 ? 8 : 4;
    Lexer lexer(prepared, binary, floatBytes);
    Reader reader(lexer);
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
    PageString out;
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
    resolved.swap(out);
    return S_OK;
}

} // namespace rd::d3dx
