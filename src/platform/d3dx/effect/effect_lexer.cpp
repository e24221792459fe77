// The tokeniser of effect files. One pass, no recursion.
#include "platform/d3dx/effect/effect_lexer.h"

#include <cctype>
#include <cstdlib>

namespace rd::fx {
namespace {

// The cast matters: the ctype calls are undefined for a negative char, and a byte above 0x7F is
// negative where char is signed.
bool IsIdentStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Three bytes that may open a UTF-8 file; left in place they would become three stray Punct
// tokens.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Good for one run: at_ and pos_ only move forward. With directives off, '#' is ordinary
// punctuation and a leading mark is not skipped, which suits a fragment of a line.
class Lexer {
public:
    Lexer(std::string_view source, SourcePos start, bool directives)
        : src_(source), pos_(start), directives_(directives) {
        if (directives_ && src_.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
            // Only the offset moves. pos_ keeps column 1 for the first real character, while
            // Token::begin still counts the mark, so that character has offset 3.
            at_ = kByteOrderMark.size();
        }
    }

    bool Run(Lexed* out, std::vector<Diagnostic>* errors) {
        out_ = out;
        // Index 0 is the empty path, which branch_ starts with and NewBranch returns to outside
        // all conditionals.
        out_->branches.assign(1, ConditionPath{});
        bool lineStart = true;
        while (at_ < src_.size()) {
            char c = src_[at_];
            if (c == '\n') {
                Advance();
                lineStart = true;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                Advance();
                continue;
            }
            // Blanks before '#' leave lineStart set, so an indented directive counts.
            // ReadDirective stops before the newline, which the next turn consumes.
            if (c == '#' && lineStart && directives_) {
                if (!ReadDirective(errors)) {
                    return false;
                }
                continue;
            }
            lineStart = false;
            if (c == '/' && Peek(1) == '/') {
                // The newline is left for the main loop, which needs it to set lineStart again.
                while (at_ < src_.size() && src_[at_] != '\n') {
                    Advance();
                }
                continue;
            }
            if (c == '/' && Peek(1) == '*') {
                SourcePos start = pos_;
                Advance();
                Advance();
                while (at_ < src_.size() && !(src_[at_] == '*' && Peek(1) == '/')) {
                    Advance();
                }
                if (at_ >= src_.size()) {
                    errors->push_back({start, "unterminated comment"});
                    return false;
                }
                Advance();
                Advance();
                continue;
            }
            Token token;
            token.begin = at_;
            token.pos = pos_;
            token.branch = branch_;
            if (IsIdentStart(c)) {
                token.kind = TokenKind::Identifier;
                while (at_ < src_.size() && IsIdentChar(src_[at_])) {
                    Advance();
                }
            } else if (IsDigit(c) || (c == '.' && IsDigit(Peek(1)))) {
                // ".5" is a number, but a '.' with no digit after it falls through to Punct.
                token.kind = TokenKind::Number;
                LexNumber(&token);
            } else if (c == '"') {
                token.kind = TokenKind::String;
                Advance();
                while (at_ < src_.size() && src_[at_] != '"' && src_[at_] != '\n') {
                    // An escaped character is passed over with its backslash, so \" does not end
                    // the string. A backslash before a newline is not, so a string cannot run on
                    // to the next line.
                    if (src_[at_] == '\\' && at_ + 1 < src_.size() && src_[at_ + 1] != '\n') {
                        Advance();
                    }
                    Advance();
                }
                if (at_ >= src_.size() || src_[at_] != '"') {
                    errors->push_back({token.pos, "unterminated string"});
                    return false;
                }
                Advance();
            } else {
                // Punctuation is one character per token: "<=" arrives as '<' and '='. A reader
                // that cares can compare begin and end to see whether they touch.
                token.kind = TokenKind::Punct;
                Advance();
            }
            token.end = at_;
            // A view into src_, not a copy: the source text must outlive the tokens.
            token.text = src_.substr(token.begin, token.end - token.begin);
            out_->tokens.push_back(token);
        }
        Token end;
        end.begin = end.end = src_.size();
        end.pos = pos_;
        out_->tokens.push_back(end);
        return true;
    }

private:
    char Peek(size_t ahead) const { return at_ + ahead < src_.size() ? src_[at_ + ahead] : '\0'; }

    // Call only with at_ inside the source. Moves offset and position together; columns count
    // bytes, so a tab is one column.
    void Advance() {
        if (src_[at_] == '\n') {
            ++pos_.line;
            pos_.column = 1;
        } else {
            ++pos_.column;
        }
        ++at_;
    }

    // `# name text`, continuation lines joined (each backslash-newline
    // becomes a space). A comment that starts on the line is left in the
    // text; LexLine skips it.
    bool ReadDirective(std::vector<Diagnostic>* errors) {
        Directive directive;
        directive.pos = pos_;
        // Taken before the name is acted on, so a directive belongs to the branch it ends. In
        // "#if, #else, #endif" at top level the three get branches 0, 1 and 2.
        directive.branch = branch_;
        Advance(); // '#'
        while (at_ < src_.size() && (src_[at_] == ' ' || src_[at_] == '\t')) {
            Advance();
        }
        while (at_ < src_.size() && IsIdentChar(src_[at_])) {
            directive.name += src_[at_];
            Advance();
        }
        directive.textPos = pos_;
        while (at_ < src_.size() && src_[at_] != '\n') {
            // Handles both LF and CRLF endings; either way the whole sequence becomes one space.
            if (src_[at_] == '\\' && (Peek(1) == '\n' || (Peek(1) == '\r' && Peek(2) == '\n'))) {
                directive.text += ' ';
                Advance();
                if (src_[at_] == '\r') {
                    Advance();
                }
                Advance();
                continue;
            }
            directive.text += src_[at_];
            Advance();
        }
        const std::string& name = directive.name;
        if (name == "if" || name == "ifdef" || name == "ifndef") {
            if (static_cast<int>(open_.size()) >= kMaxConditionalDepth) {
                errors->push_back({directive.pos, "conditional directives nested more than " +
                                                      std::to_string(kMaxConditionalDepth) +
                                                      " deep"});
                return false;
            }
            // The pair is the block's group number and its arm, 0 for the #if itself. Group
            // numbers are not reused, so two separate #if blocks never look like arms of one.
            open_.emplace_back(nextGroup_++, 0);
            NewBranch();
        } else if ((name == "else" || name == "elif") && !open_.empty()) {
            // Each #else or #elif moves to the next arm. One with no open block is still recorded
            // below but changes no branch.
            ++open_.back().second;
            NewBranch();
        } else if (name == "endif" && !open_.empty()) {
            open_.pop_back();
            NewBranch();
        }
        out_->directives.push_back(std::move(directive));
        return true;
    }

    // Records the current path under a new index, even when an equal path exists. For "#if, #if,
    // #endif, #else" the indices 1 to 4 hold {(0,0)}, {(0,0),(1,0)}, {(0,0)} and {(0,1)}; compare
    // paths, not indices, to tell whether two tokens share a branch.
    void NewBranch() {
        if (open_.empty()) {
            branch_ = 0;
            return;
        }
        out_->branches.push_back(open_);
        branch_ = static_cast<int>(out_->branches.size() - 1);
    }

    // Expects at_ on a digit, or on a '.' with a digit after it.
    void LexNumber(Token* token) {
        size_t start = at_;
        bool hex = src_[at_] == '0' && (Peek(1) == 'x' || Peek(1) == 'X');
        if (hex) {
            Advance();
            Advance();
            while (at_ < src_.size() && std::isxdigit(static_cast<unsigned char>(src_[at_]))) {
                Advance();
            }
        } else {
            while (at_ < src_.size() && (IsDigit(src_[at_]) || src_[at_] == '.')) {
                Advance();
            }
            if (at_ < src_.size() && (src_[at_] == 'e' || src_[at_] == 'E')) {
                size_t sign = (Peek(1) == '+' || Peek(1) == '-') ? 1 : 0;
                // The 'e' is an exponent only if a digit follows: "1e-3" gives 0.001, while in
                // "2e" the letter is left to the suffix loop and the value is 2.
                if (IsDigit(Peek(1 + sign))) {
                    Advance();
                    if (sign) {
                        Advance();
                    }
                    while (at_ < src_.size() && IsDigit(src_[at_])) {
                        Advance();
                    }
                }
            }
        }
        // Copied because strtod and strtoull need a terminated string, which a view does not give.
        // Hex has its own conversion, so 0x1F gives 31.
        std::string digits(src_.substr(start, at_ - start));
        token->number = hex ? static_cast<double>(std::strtoull(digits.c_str(), nullptr, 16))
                            : std::strtod(digits.c_str(), nullptr);
        // Suffixes: 1.0f, 0.5h, 2u, 3L.
        while (at_ < src_.size() && IsIdentChar(src_[at_])) {
            // The suffix stays in the token's text but has no part in number.
            Advance();
        }
    }

    std::string_view src_;
    size_t at_ = 0;
    SourcePos pos_;
    bool directives_;
    Lexed* out_ = nullptr;
    ConditionPath open_; // the #if blocks open here
    int nextGroup_ = 0;
    int branch_ = 0;
};

} // namespace

// On failure *out keeps what was read before the error, without an End token.
bool Lex(std::string_view source, Lexed* out, std::vector<Diagnostic>* errors) {
    *out = Lexed{};
    return Lexer(source, SourcePos{}, true).Run(out, errors);
}

// *tokens is replaced only on success. The tokens view text, so it must outlive them; start shifts
// their positions to where the text stands in its file.
bool LexLine(std::string_view text, SourcePos start, std::vector<Token>* tokens,
             std::vector<Diagnostic>* errors) {
    Lexed lexed;
    if (!Lexer(text, start, false).Run(&lexed, errors)) {
        return false;
    }
    lexed.tokens.pop_back(); // the End token
    *tokens = std::move(lexed.tokens);
    return true;
}

} // namespace rd::fx
