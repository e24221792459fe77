// X file header, MSZIP inflation and count bounds (see x_file_input.h).
//
// Why bounds: the importer sizes its arrays from the counts a file declares
// before it reads the elements, so "4000000000;" in a 100-byte file would
// ask for tens of gigabytes. A real count never exceeds the number of bytes
// its elements take, so every integer token that could be a count is held
// to the file's size. In text files an over-large or negative integer token
// becomes a float token ("-1" becomes "-1.0"): where the importer expects a
// float it reads the same value, where it expects a count it stops with a
// syntax error instead of allocating.
//
// Why frames: the importer loses a mesh written at the top level of the file
// when the file breaks off inside it (it files the mesh only once read),
// while a mesh inside a frame belongs to the frame from the start. Wrapping
// each top-level mesh in a frame of its own changes nothing else: the frame
// has no transform.
#include "platform/d3dx/mesh/x_file_input.h"

#include "platform/d3dx/d3dx9.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>

using rd::win32::PageString;

namespace rd::d3dx {
namespace {

constexpr std::size_t kHeaderBytes = 16;
constexpr std::size_t kMsZipBlock = 32768;    // the largest inflated block
constexpr std::uint16_t kMsZipMagic = 0x4B43; // "CK"
// Frames nest by recursion in the importer; real hierarchies are a few
// dozen deep, and a deeper one would only exhaust the stack.
constexpr int kMaxNesting = 256;

std::uint16_t Word(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Dword(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Compressed body (the MSZIP form of "tzip" and "bzip" files): a DWORD, the
// size of the whole file once inflated (its 16-byte header included), then
// blocks of [WORD inflated size][WORD size of what follows]["CK"][deflate
// data], the deflate data of each block inflated with the previous block's
// output as its dictionary, each block's output at most 32 KiB. Assimp's
// parser reads the same bytes as a 6-byte master header and blocks of
// [size]["CK"][size bytes], its "size bytes" running on over the next
// block's inflated size.
bool Inflate(const unsigned char* p, const unsigned char* end, PageString& out) {
    if (end - p < 4)
        return false;
    const std::uint64_t declared = Dword(p);
    p += 4;
    if (declared < kHeaderBytes || declared > kHeaderBytes + kMaxInflatedXFileBytes)
        return false;
    const std::size_t start = out.size();
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    bool ok = true;
    std::string block(kMsZipBlock + 1, '\0'); // one byte more shows an overlong block
    std::uint64_t total = kHeaderBytes;
    while (ok && p != end) {
        if (end - p < 6) {
            ok = false;
            break;
        }
        const std::uint16_t inflatedSize = Word(p);
        const std::uint16_t size = Word(p + 2);
        if (Word(p + 4) != kMsZipMagic || size < 2 || size > end - (p + 4) ||
            inflatedSize > kMsZipBlock || inflatedSize == 0) {
            ok = false;
            break;
        }
        p += 6;
        stream.next_in = const_cast<Bytef*>(p);
        stream.avail_in = size - 2u;
        stream.next_out = reinterpret_cast<Bytef*>(block.data());
        stream.avail_out = static_cast<uInt>(block.size());
        const int result = inflate(&stream, Z_SYNC_FLUSH);
        const std::size_t produced = block.size() - stream.avail_out;
        total += produced;
        if ((result != Z_OK && result != Z_STREAM_END) || produced != inflatedSize ||
            total > declared) {
            ok = false;
            break;
        }
        out.append(block.data(), produced);
        inflateReset(&stream);
        inflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(block.data()),
                             static_cast<uInt>(produced));
        p += size - 2u;
    }
    inflateEnd(&stream);
    if (!ok || total != declared) {
        out.resize(start);
        return false;
    }
    return true;
}

constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The importer's token boundaries: C white space and its four separators.
bool IsDelimiter(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == ',' ||
           c == ';' || c == '{' || c == '}';
}

constexpr bool IsWordChar(char c) {
    return IsAlpha(c) || IsDigit(c) || c == '_';
}

// What each character is to the text pass. Plain characters can neither
// end a token nor start a string, GUID, comment or brace: inside an object
// the rest of a token made of them needs no look (words matter only at the
// top level, numbers only where a token starts).
enum class Char : unsigned char {
    Plain,
    Space,
    Digit,
    Minus,
    Letter,
    Quote,
    Hash,
    Slash,
    Open,
    Close
};
struct CharTable {
    Char kind[256];
    constexpr CharTable() : kind() {
        for (int c = 0; c < 256; ++c)
            kind[c] = IsAlpha(static_cast<char>(c)) || c == '_' ? Char::Letter : Char::Plain;
        for (unsigned char c : {' ', '\t', '\r', '\n', '\f', '\v', ',', ';'})
            kind[c] = Char::Space;
        for (unsigned char c = '0'; c <= '9'; ++c)
            kind[c] = Char::Digit;
        kind[static_cast<unsigned char>('-')] = Char::Minus;
        kind[static_cast<unsigned char>('"')] = Char::Quote;
        kind[static_cast<unsigned char>('#')] = Char::Hash;
        kind[static_cast<unsigned char>('/')] = Char::Slash;
        kind[static_cast<unsigned char>('{')] = Char::Open;
        kind[static_cast<unsigned char>('}')] = Char::Close;
    }
    Char operator[](char c) const { return kind[static_cast<unsigned char>(c)]; }
};
constexpr CharTable kChars;

// Past the rest of a token inside an object: letters, digits and the
// characters that may follow them in a number or a name.
std::size_t SkipTokenRest(const char* s, std::size_t i, std::size_t n) {
    while (i < n) {
        const Char k = kChars[s[i]];
        if (k != Char::Plain && k != Char::Digit && k != Char::Minus && k != Char::Letter)
            break;
        ++i;
    }
    return i;
}

// Whether the integer token at s[i] (an optional minus, digits) is one a
// count must not be: negative, or above the bound; *end is where it ends.
// False too when the digits run on into other characters (no integer).
bool IsUnboundedInteger(const char* s, std::size_t i, std::size_t n, std::uint64_t bound,
                        std::size_t* end) {
    const bool negative = s[i] == '-';
    std::size_t j = negative ? i + 1 : i;
    if (j >= n || !IsDigit(s[j])) {
        *end = j;
        return false;
    }
    std::uint64_t value = 0;
    while (j < n && IsDigit(s[j])) {
        value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(s[j] - '0'),
                                        std::uint64_t{1} << 40);
        ++j;
    }
    *end = j;
    const bool integer = j == n || IsDelimiter(s[j]) || s[j] == '"';
    return integer && (negative ? value != 0 : value > bound);
}

// A quoted string, s[from, to): the importer reads it as one string where it
// expects a string, but as ordinary tokens anywhere else, so nothing in it
// may be a count beyond the bound, and its braces count towards the nesting
// (from depth on). False when either happens.
bool QuotedStringIsHarmless(const char* s, std::size_t from, std::size_t to, std::uint64_t bound,
                            int depth) {
    for (std::size_t k = from; k < to; ++k) {
        if (s[k] == '{' && ++depth > kMaxNesting)
            return false;
        if (s[k] == '}')
            --depth;
        const bool tokenStart = k == from || IsDelimiter(s[k - 1]) || s[k - 1] == '"';
        if (tokenStart && (IsDigit(s[k]) || s[k] == '-')) {
            std::size_t end = k;
            if (IsUnboundedInteger(s, k, to, bound, &end))
                return false;
            k = end > k ? end - 1 : k;
        }
    }
    return true;
}

// Text body (text, from headerEnd on) into out, the header copied as it
// is: integer tokens above the bound, and negative ones, get ".0"; a mesh
// at the top level is wrapped in a frame. Strings and comments are copied
// untouched; a string holding a number a count must not be, or braces past
// the nesting, is refused, since the importer reads a string it does not
// expect as tokens. A comment starts only where the importer's tokens
// start (after white space or a separator). False when braces nest too
// deep. The text is scanned once and copied in runs between the few places
// that change.
bool PrepareTextBody(std::string_view text, std::size_t headerEnd, std::uint64_t bound,
                     PageString& out) {
    int depth = 0;
    bool expectingObject = true; // at the top level, the next word starts an object
    bool wrapped = false;        // a top-level mesh is open inside our frame
    out.clear();
    out.reserve(text.size() + text.size() / 64 + 64);
    std::size_t copied = 0; // text before this is in out
    auto insert = [&](std::size_t at, std::string_view what) {
        out.append(text.substr(copied, at - copied));
        out.append(what);
        copied = at;
    };
    std::size_t i = headerEnd;
    const std::size_t n = text.size();
    const char* s = text.data();
    // At the file's start, as after a delimiter.
    auto afterDelimiter = [&](std::size_t at) { return at == headerEnd || IsDelimiter(s[at - 1]); };
    while (i < n) {
        const char c = s[i];
        switch (kChars[c]) {
        case Char::Space: // nothing to do, however many
            do
                ++i;
            while (i < n && kChars[s[i]] == Char::Space);
            continue;
        case Char::Quote: {
            const std::size_t stop = text.find('"', i + 1);
            const std::size_t to = stop == std::string_view::npos ? n : stop;
            if (!QuotedStringIsHarmless(s, i + 1, to, bound, depth))
                return false;
            i = stop == std::string_view::npos ? n : stop + 1;
            continue;
        }
        case Char::Slash:
            if (i + 1 >= n || s[i + 1] != '/' || !afterDelimiter(i))
                break;
            [[fallthrough]];
        case Char::Hash: {
            if (!afterDelimiter(i))
                break;
            const std::size_t stop = text.find('\n', i);
            i = stop == std::string_view::npos ? n : stop;
            continue;
        }
        case Char::Open:
            if (++depth > kMaxNesting)
                return false;
            ++i;
            continue;
        case Char::Close:
            ++i;
            depth = std::max(0, depth - 1);
            if (depth == 0) {
                if (wrapped)
                    insert(i, " }");
                wrapped = false;
                expectingObject = true;
            }
            continue;
        case Char::Letter: {
            if (i != headerEnd && IsWordChar(s[i - 1]))
                break;
            std::size_t j = i;
            while (j < n && IsWordChar(s[j]))
                ++j;
            if (depth == 0) {
                if (expectingObject && text.substr(i, j - i) == "Mesh") {
                    insert(i, "Frame {\n");
                    wrapped = true;
                }
                expectingObject = false;
            }
            i = j;
            continue;
        }
        case Char::Digit:
        case Char::Minus: {
            if (!afterDelimiter(i) || (c == '-' && (i + 1 >= n || kChars[s[i + 1]] != Char::Digit)))
                break;
            std::size_t j = i;
            if (IsUnboundedInteger(s, i, n, bound, &j))
                insert(j, ".0");
            i = depth > 0 ? SkipTokenRest(s, j, n) : j;
            continue;
        }
        case Char::Plain:
            break;
        }
        // A character with nothing to do.
        ++i;
        if (depth > 0)
            i = SkipTokenRest(s, i, n);
    }
    out.append(text.substr(copied));
    return true;
}

// Binary body: walks the token stream and copies it, a top-level mesh
// wrapped in a frame; a stream that breaks off inside a token, an integer
// above the bound or braces nested too deep are refused.
bool PrepareBinaryBody(std::string_view body, std::size_t start, std::uint64_t bound,
                       unsigned floatBytes, PageString& out) {
    const auto* begin = reinterpret_cast<const unsigned char*>(body.data());
    const auto* p = begin + start;
    const auto* end = begin + body.size();
    out.assign(body.substr(0, start));
    out.reserve(body.size() + 64);
    auto word = [&out](std::uint16_t w) {
        out.push_back(static_cast<char>(w & 0xFF));
        out.push_back(static_cast<char>(w >> 8));
    };
    int depth = 0;
    bool expectingObject = true;
    bool wrapped = false;
    while (end - p >= 2) {
        const unsigned char* tokenStart = p;
        const std::uint16_t token = Word(p);
        p += 2;
        switch (token) {
        case 1:   // name: length, characters
        case 2: { // string: length, characters, terminator token
            if (end - p < 4)
                return false;
            const std::uint32_t length = Dword(p);
            p += 4;
            if (length > static_cast<std::uint64_t>(end - p))
                return false;
            if (token == 1 && depth == 0 && expectingObject && length == 4 &&
                std::memcmp(p, "Mesh", 4) == 0) {
                word(1);
                out.append("\x05\0\0\0Frame", 9);
                word(0x0a);
                wrapped = true;
            }
            p += length;
            if (token == 2) {
                if (end - p < 2)
                    return false;
                p += 2;
            }
            break;
        }
        case 3: // integer
            if (end - p < 4 || Dword(p) > bound)
                return false;
            p += 4;
            break;
        case 5: // GUID
            if (end - p < 16)
                return false;
            p += 16;
            break;
        case 6: { // integer list
            if (end - p < 4)
                return false;
            const std::uint32_t count = Dword(p);
            p += 4;
            if (count > static_cast<std::uint64_t>(end - p) / 4)
                return false;
            for (std::uint32_t k = 0; k < count; ++k, p += 4)
                if (Dword(p) > bound)
                    return false;
            break;
        }
        case 7: { // float list
            if (end - p < 4)
                return false;
            const std::uint32_t count = Dword(p);
            p += 4;
            if (count > static_cast<std::uint64_t>(end - p) / floatBytes)
                return false;
            p += static_cast<std::size_t>(count) * floatBytes;
            break;
        }
        case 0x0a: // {
            if (++depth > kMaxNesting)
                return false;
            break;
        case 0x0b: // }
            break;
        default: // other punctuation and keywords carry no data
            if (token < 0x0a || token > 0x34)
                return false;
            break;
        }
        out.append(reinterpret_cast<const char*>(tokenStart),
                   static_cast<std::size_t>(p - tokenStart));
        if (token == 0x0b) {
            depth = std::max(0, depth - 1);
            if (depth == 0) {
                if (wrapped)
                    word(0x0b);
                wrapped = false;
                expectingObject = true;
            }
        } else if (depth == 0 && token != 0x0a) {
            expectingObject = false;
        }
    }
    return p == end;
}

} // namespace

HRESULT PrepareXFileInput(const unsigned char* data, std::size_t size, PageString& out) {
    out.clear();
    if (!data || size < kHeaderBytes || std::memcmp(data, "xof ", 4) != 0)
        return D3DXERR_INVALIDDATA;
    const std::string format(reinterpret_cast<const char*>(data) + 8, 4);
    const std::string floatSize(reinterpret_cast<const char*>(data) + 12, 4);
    if (floatSize != "0032" && floatSize != "0064")
        return D3DXERR_INVALIDDATA;
    const bool binary = format == "bin " || format == "bzip";
    const bool compressed = format == "tzip" || format == "bzip";
    if (!binary && format != "txt " && !compressed)
        return D3DXERR_INVALIDDATA;

    // The file without its compression: the input itself, or inflated
    // under a header that names the uncompressed form.
    std::string_view plain(reinterpret_cast<const char*>(data), size);
    PageString inflated;
    if (compressed) {
        inflated.assign(reinterpret_cast<const char*>(data), kHeaderBytes);
        inflated.replace(8, 4, binary ? "bin " : "txt ");
        // The importer skips the rest of a text file's header line; the
        // inflated body starts on a line of its own.
        if (!binary)
            inflated.push_back('\n');
        if (!Inflate(data + kHeaderBytes, data + size, inflated))
            return D3DXERR_INVALIDDATA;
        plain = inflated;
    }
    // The importer reads the body as a C string in places; an embedded NUL
    // ends it early, which is harmless, but the bound must cover the whole.
    const std::uint64_t bound = std::max<std::uint64_t>(plain.size(), 1u << 16);
    const bool prepared =
        binary ? PrepareBinaryBody(plain, kHeaderBytes, bound, floatSize == "0064" ? 8 : 4, out)
               : PrepareTextBody(plain, kHeaderBytes, bound, out);
    if (!prepared) {
        out.clear();
        return D3DXERR_INVALIDDATA;
    }
    return S_OK;
}

} // namespace rd::d3dx
