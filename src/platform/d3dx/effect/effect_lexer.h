// The effect file's tokens, shared by the effect-syntax reader and the checks
// that run before the shader compiler. Comments are skipped; preprocessor
// lines are not tokens but directives, kept with the conditional branch
// (#if/#else) each one and each token lies in.
#pragma once

#include "platform/d3dx/effect/effect_syntax.h"

#include <string>
#include <string_view>
#include <vector>

namespace rd::fx {

enum class TokenKind { Identifier, Number, String, Punct, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string_view text;
    size_t begin = 0; // byte offsets into the source
    size_t end = 0;
    SourcePos pos;
    double number = 0.0;
    int branch = 0; // index into Lexed::branches
};

struct Directive {
    std::string name;  // "define", "include", "if"…
    std::string text;  // the rest of the line, continuations joined
    SourcePos pos;     // of the '#'
    SourcePos textPos; // of text's first character
    int branch = 0;    // the branch the directive lies in
};

struct Lexed {
    std::vector<Token> tokens; // ends with one End token
    std::vector<Directive> directives;
    std::vector<ConditionPath> branches; // [0] is the unconditional path
};

// The most #if blocks one inside another; glslang's preprocessor allows as many.
constexpr int kMaxConditionalDepth = 64;

// Tokenises source; a UTF-8 byte-order mark at its start is skipped. False
// with a diagnostic on an unterminated comment or string or conditionals
// nested too deep.
bool Lex(std::string_view source, Lexed* out, std::vector<Diagnostic>* errors);

// Tokenises one line of text (a directive's), without directives or branches.
bool LexLine(std::string_view text, SourcePos start, std::vector<Token>* tokens,
             std::vector<Diagnostic>* errors);

} // namespace rd::fx
