// Text X files in the binary form (see x_file_binary.h). The reading steps
// below are those of the importer's text reader, each named for what it
// does there: skipping white space and comments, a token (a run up to white
// space, or one of ; , { }), an integer or a float followed by its
// separator, an optional separator, a quoted string followed by ';'. Each
// object the importer interprets is read as it reads it, and its values are
// written as binary tokens in the order its binary reader will ask for them:
// names, strings, braces, and lists of integers or floats, one list for
// each run of values of one kind.
#include "platform/d3dx/mesh/x_file_binary.h"

#include <assimp/fast_atof.h>

#include <cstdint>
#include <cstring>
#include <string_view>

using rd::win32::PageString;

namespace rd::d3dx {
namespace {

static_assert(sizeof(ai_real) == 4, "the binary form is written with 32-bit floats");

// Where the text reader would stop with an error, or where this rewrite
// does not follow it.
struct Unfollowed {};

// The number parser's error type.
struct NumberError {
    template <class... Parts> explicit NumberError(Parts&&...) {}
};

// The importer's text reader, as far as it reads text.
class TextReader {
public:
    TextReader(std::string_view text, PageString& out)
        : p_(text.data()), end_(text.data() + text.size()), out_(out) {
        out_.assign(text, 0, 8);
        out_.append("bin 0032");
        p_ += 16;
        ReadUntilEndOfLine(); // the header line's rest
    }

    void File() {
        for (;;) {
            const std::string_view name = Token();
            if (name.empty())
                break;
            if (name == "template") {
                Template();
            } else if (name == "Frame") {
                Name(name);
                Frame();
            } else if (name == "Mesh") {
                Name(name);
                Mesh();
            } else if (name == "AnimTicksPerSecond") {
                Name(name);
                Head();
                Int();
                ClosingBrace();
            } else if (name == "Material") {
                Name(name);
                Material();
            } else if (name == "AnimationSet") {
                throw Unfollowed{};
            } else if (name != "}") { // a stray brace is only warned about
                UnknownObject();
            }
        }
        Flush();
    }

private:
    // Text steps.
    static bool IsSpace(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    // The character at q; the text ends in a NUL, as the importer's copy does.
    char At(const char* q) const { return q < end_ ? *q : '\0'; }

    void ReadUntilEndOfLine() {
        while (p_ < end_) {
            const char c = *p_++;
            if (c == '\n' || c == '\r')
                return;
        }
    }
    // (The loops work on a copy of the position: the text's characters
    // could alias it, and it would be stored at every step.)
    void SkipSpace() {
        const char* p = p_;
        for (;;) {
            while (p < end_ && IsSpace(*p))
                ++p;
            if (p < end_ && ((p[0] == '/' && At(p + 1) == '/') || p[0] == '#')) {
                p_ = p;
                ReadUntilEndOfLine();
                p = p_;
                continue;
            }
            p_ = p;
            return;
        }
    }
    // Empty at the end of the text.
    std::string_view Token() {
        SkipSpace();
        const char* start = p_;
        const char* p = p_;
        while (p < end_ && !IsSpace(*p)) {
            const char c = *p;
            if (c == ';' || c == '}' || c == '{' || c == ',') {
                if (p == start)
                    ++p;
                break;
            }
            ++p;
        }
        p_ = p;
        return {start, static_cast<std::size_t>(p - start)};
    }
    void Separator() {
        const std::string_view t = Token();
        if (t != "," && t != ";")
            throw Unfollowed{};
    }
    void OptionalSeparator() {
        SkipSpace();
        if (p_ < end_ && (*p_ == ';' || *p_ == ','))
            ++p_;
    }
    void Semicolon() {
        if (Token() != ";")
            throw Unfollowed{};
    }
    void ClosingBrace() {
        if (Token() != "}")
            throw Unfollowed{};
        Structure(0x0b);
    }
    // An object's optional name and its opening brace.
    void Head() {
        const std::string_view t = Token();
        if (t != "{") {
            if (Token() != "{")
                throw Unfollowed{};
            Name(t);
        }
        Structure(0x0a);
    }
    std::uint32_t Int() {
        SkipSpace();
        const bool negative = At(p_) == '-';
        if (negative)
            ++p_;
        if (!IsDigit(At(p_)))
            throw Unfollowed{};
        std::uint32_t number = 0;
        const char* p = p_;
        while (p < end_ && IsDigit(*p))
            number = number * 10 + static_cast<std::uint32_t>(*p++ - '0');
        p_ = p;
        Separator();
        const std::uint32_t value = negative ? 0u - number : number;
        Value(value, 0x06);
        return value;
    }
    void Float() {
        SkipSpace();
        // Some exporters' words for an undefined number: the text reader
        // reads them as 0, and they are rare enough to leave to it.
        if ((At(p_) == '-' || At(p_) == '1') &&
            (std::strncmp(p_, "-1.#IND00", 9) == 0 || std::strncmp(p_, "1.#IND00", 8) == 0 ||
             std::strncmp(p_, "1.#QNAN0", 8) == 0))
            throw Unfollowed{};
        ai_real value = 0;
        try {
            p_ = Assimp::fast_atoreal_move<ai_real, NumberError>(p_, value);
        } catch (const NumberError&) {
            throw Unfollowed{};
        }
        Separator();
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        Value(bits, 0x07);
    }
    void Floats(int count) {
        for (int k = 0; k < count; ++k)
            Float();
    }
    void Vector(int floats) {
        Floats(floats);
        OptionalSeparator();
    }
    // A quoted string followed by ';'.
    void QuotedString() {
        SkipSpace();
        if (p_ >= end_ || *p_ != '"')
            throw Unfollowed{};
        const char* start = ++p_;
        while (p_ < end_ && *p_ != '"')
            ++p_;
        if (p_ >= end_ - 1 || p_[1] != ';')
            throw Unfollowed{};
        const std::string_view text(start, static_cast<std::size_t>(p_ - start));
        p_ += 2;
        Flush();
        Word(2);
        Dword(static_cast<std::uint32_t>(text.size()));
        out_.append(text);
        Word(0x14); // the string's terminator: ';'
    }

    // Objects, in the importer's order.
    // The next member of an object, or empty at its closing brace (written
    // as the binary closing brace).
    std::string_view Member() {
        const std::string_view name = Token();
        if (name.empty())
            throw Unfollowed{};
        if (name == "}") {
            Structure(0x0b);
            return {};
        }
        return name;
    }
    void Template() {
        const std::string_view t = Token();
        if (t != "{" && Token() != "{")
            throw Unfollowed{};
        Token(); // the GUID
        for (;;) {
            const std::string_view member = Token();
            if (member == "}")
                return;
            if (member.empty())
                throw Unfollowed{};
        }
    }
    void Frame() {
        Head();
        for (std::string_view name = Member(); !name.empty(); name = Member()) {
            if (name == "Frame") {
                Name(name);
                Frame();
            } else if (name == "FrameTransformMatrix") {
                Name(name);
                Head();
                Floats(16);
                Semicolon();
                ClosingBrace();
            } else if (name == "Mesh") {
                Name(name);
                Mesh();
            } else {
                UnknownObject();
            }
        }
    }
    void Mesh() {
        Head();
        const std::uint32_t vertices = Int();
        for (std::uint32_t v = 0; v < vertices; ++v)
            Vector(3);
        const std::uint32_t faces = Int();
        for (std::uint32_t f = 0; f < faces; ++f) {
            const std::uint32_t corners = Int();
            for (std::uint32_t k = 0; k < corners; ++k)
                Int();
            OptionalSeparator();
        }
        int textureSets = 0, colourSets = 0;
        for (std::string_view name = Member(); !name.empty(); name = Member()) {
            if (name == "MeshNormals") {
                Name(name);
                Head();
                const std::uint32_t normals = Int();
                for (std::uint32_t n = 0; n < normals; ++n)
                    Vector(3);
                const std::uint32_t normalFaces = Int();
                if (normalFaces != faces)
                    throw Unfollowed{};
                for (std::uint32_t f = 0; f < normalFaces; ++f) {
                    const std::uint32_t corners = Int();
                    for (std::uint32_t k = 0; k < corners; ++k)
                        Int();
                    OptionalSeparator();
                }
                ClosingBrace();
            } else if (name == "MeshTextureCoords") {
                Name(name);
                Head();
                if (++textureSets > 8 || Int() != vertices)
                    throw Unfollowed{};
                for (std::uint32_t v = 0; v < vertices; ++v)
                    Vector(2);
                ClosingBrace();
            } else if (name == "MeshVertexColors") {
                Name(name);
                Head();
                if (++colourSets > 8 || Int() != vertices)
                    throw Unfollowed{};
                for (std::uint32_t v = 0; v < vertices; ++v) {
                    if (Int() >= vertices)
                        throw Unfollowed{};
                    Vector(4);
                    // A third separator some exporters write.
                    SkipSpace();
                    if (At(p_) == ';' || At(p_) == ',')
                        ++p_;
                }
                ClosingBrace();
            } else if (name == "MeshMaterialList") {
                Name(name);
                MaterialList(faces);
            } else if (name == "XSkinMeshHeader") {
                Name(name);
                Head();
                Int();
                Int();
                Int();
                ClosingBrace();
            } else if (name == "SkinWeights") {
                Name(name);
                Head();
                QuotedString();
                const std::uint32_t weights = Int();
                for (std::uint32_t w = 0; w < weights; ++w)
                    Int();
                for (std::uint32_t w = 0; w < weights; ++w)
                    Float();
                Floats(16);
                Semicolon();
                ClosingBrace();
            } else {
                UnknownObject();
            }
        }
    }
    void MaterialList(std::uint32_t faces) {
        Head();
        Int(); // the material count, which the importer does not use
        const std::uint32_t indices = Int();
        if (indices != faces && indices != 1)
            throw Unfollowed{};
        for (std::uint32_t k = 0; k < indices; ++k)
            Int();
        if (p_ < end_ && *p_ == ';') // the second ';' after the indices
            ++p_;
        for (std::string_view name = Member(); !name.empty(); name = Member()) {
            if (name == "{") { // a reference: { Name }
                Structure(0x0a);
                Name(Token());
                ClosingBrace();
            } else if (name == "Material") {
                Name(name);
                Material();
            } else if (name != ";") {
                UnknownObject();
            }
        }
    }
    void Material() {
        Head();
        Vector(4); // face colour
        Float();   // power
        Vector(3); // specular
        Vector(3); // emissive
        for (std::string_view name = Member(); !name.empty(); name = Member()) {
            if (name == "TextureFilename" || name == "TextureFileName" ||
                name == "NormalmapFilename" || name == "NormalmapFileName") {
                Name(name);
                Head();
                QuotedString();
                ClosingBrace();
            } else {
                UnknownObject();
            }
        }
    }
    // Skipped up to its opening brace, then to its closing one; nothing of
    // it reaches the importer, which would skip it too.
    void UnknownObject() {
        for (;;) {
            const std::string_view t = Token();
            if (t.empty())
                throw Unfollowed{};
            if (t == "{")
                break;
        }
        for (int depth = 1; depth > 0;) {
            const std::string_view t = Token();
            if (t.empty())
                throw Unfollowed{};
            if (t == "{")
                ++depth;
            else if (t == "}")
                --depth;
        }
    }

    // Binary tokens.
    void Word(std::uint16_t w) {
        const char bytes[2] = {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)};
        out_.append(bytes, 2);
    }
    void Dword(std::uint32_t d) {
        const char bytes[4] = {static_cast<char>(d & 0xFF), static_cast<char>((d >> 8) & 0xFF),
                               static_cast<char>((d >> 16) & 0xFF),
                               static_cast<char>((d >> 24) & 0xFF)};
        out_.append(bytes, 4);
    }
    // Ends the list being written.
    void Flush() {
        if (listToken_ == 0)
            return;
        for (int i = 0; i < 4; ++i)
            out_[listCountAt_ + i] = static_cast<char>((listCount_ >> (8 * i)) & 0xFF);
        listToken_ = 0;
    }
    void Structure(std::uint16_t token) {
        Flush();
        Word(token);
    }
    void Name(std::string_view name) {
        Flush();
        Word(1);
        Dword(static_cast<std::uint32_t>(name.size()));
        out_.append(name);
    }
    // A value of an integer (0x06) or float (0x07) list.
    void Value(std::uint32_t bits, std::uint16_t listToken) {
        if (listToken_ != listToken) {
            Flush();
            Word(listToken);
            listCountAt_ = out_.size();
            Dword(0);
            listToken_ = listToken;
            listCount_ = 0;
        }
        Dword(bits);
        ++listCount_;
    }

    const char* p_;
    const char* end_;
    PageString& out_;
    std::uint16_t listToken_ = 0; // the list being written, if any
    std::size_t listCountAt_ = 0;
    std::uint32_t listCount_ = 0;
};

} // namespace

bool TextXFileToBinary(std::string_view text, PageString& out) {
    out.clear();
    if (text.size() < 16 || text.compare(8, 4, "txt ") != 0)
        return false;
    try {
        out.reserve(text.size());
        TextReader(text, out).File();
        return true;
    } catch (const Unfollowed&) {
        out.clear();
        return false;
    }
}

} // namespace rd::d3dx
