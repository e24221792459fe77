// The checks before the shader compiler. The macro check does not expand:
// it works out how large and how deeply bracketed each expansion is, from
// the macros' bodies, with each object-like macro's figures remembered, so
// that thirty doubling macros cost thirty steps, not 2^30.
//
// Index of this file:
// [SECTION] Expansion figures
// [SECTION] Type keywords
// [SECTION] The macro check
// [SECTION] Globals
#include "platform/d3dx/effect/effect_checks.h"

#include "platform/d3dx/effect/effect_lexer.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <unordered_map>

namespace rd::fx {
namespace {

// [SECTION] Expansion figures

// What a run of tokens becomes: how many tokens, and how its brackets move
// the nesting (the highest it reaches above where it starts, and where it
// ends). Runs join: the second starts where the first ends.
struct Shape {
    std::uint64_t tokens = 0;
    std::int64_t highest = 0;
    std::int64_t net = 0;

    void Append(const Shape& next) {
        constexpr std::uint64_t kCap = std::uint64_t{1} << 60;
        tokens = std::min(kCap, tokens + next.tokens);
        highest = std::max(highest, net + next.highest);
        net = std::clamp<std::int64_t>(net + next.net, -(std::int64_t{1} << 40),
                                       std::int64_t{1} << 40);
    }
    bool operator<(const Shape& other) const {
        return std::tie(tokens, highest, net) < std::tie(other.tokens, other.highest, other.net);
    }
};

Shape OfToken(const Token& token) {
    Shape shape;
    shape.tokens = 1;
    if (token.kind == TokenKind::Punct) {
        char c = token.text[0];
        if (c == '(' || c == '[' || c == '{') {
            shape.highest = shape.net = 1;
        } else if (c == ')' || c == ']' || c == '}') {
            shape.net = -1;
        }
    }
    return shape;
}

Shape Larger(const Shape& a, const Shape& b) {
    return {std::max(a.tokens, b.tokens), std::max(a.highest, b.highest), std::max(a.net, b.net)};
}

bool IsPunct(const Token& token, char c) {
    return token.kind == TokenKind::Punct && token.text[0] == c;
}

// [SECTION] Type keywords

bool IsSamplerOrTextureType(std::string_view name) {
    static constexpr std::string_view kTypes[] = {
        "sampler",   "sampler1D", "sampler2D",   "sampler3D",   "samplerCUBE", "sampler_state",
        "texture",   "texture1D", "texture2D",   "texture3D",   "textureCUBE", "Texture1D",
        "Texture2D", "Texture3D", "TextureCube", "SamplerState"};
    return std::find(std::begin(kTypes), std::end(kTypes), name) != std::end(kTypes);
}

// A sampler or texture type names a declaration: a name (or a sampler_state
// block) follows it. In an expression the shader compiler's DX9 sampler
// reading faults.
bool CheckTypeKeywords(const std::vector<Token>& tokens, std::vector<Diagnostic>* errors) {
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (token.kind != TokenKind::Identifier || !IsSamplerOrTextureType(token.text)) {
            continue;
        }
        const Token& next = tokens[i + 1];
        bool ok = next.kind == TokenKind::Identifier || next.kind == TokenKind::End ||
                  (token.text == "sampler_state" && IsPunct(next, '{'));
        if (!ok) {
            errors->push_back(
                {token.pos, "expected a name after '" + std::string(token.text) + "'"});
            return false;
        }
    }
    return true;
}

// [SECTION] The macro check

// Brackets pair up by kind: ( with ), [ with ], { with }. *where is the
// first token that breaks the pairing (or the End token for one left open).
bool BracketsPair(const std::vector<Token>& tokens, const Token** where) {
    std::vector<const Token*> open;
    for (const Token& token : tokens) {
        if (token.kind == TokenKind::End) {
            break;
        }
        if (token.kind != TokenKind::Punct) {
            continue;
        }
        char c = token.text[0];
        if (c == '(' || c == '[' || c == '{') {
            open.push_back(&token);
        } else if (c == ')' || c == ']' || c == '}') {
            char want = c == ')' ? '(' : c == ']' ? '[' : '{';
            if (open.empty() || open.back()->text[0] != want) {
                *where = &token;
                return false;
            }
            open.pop_back();
        }
    }
    if (!open.empty()) {
        *where = open.back();
        return false;
    }
    return true;
}

class ExpansionCheck {
public:
    ExpansionCheck(const std::vector<const MacroDefinition*>& macros, const ExpansionLimits& limits,
                   std::vector<Diagnostic>* errors)
        : limits_(limits), errors_(errors) {
        bodies_.reserve(macros.size()); // byName_ points into it
        for (const MacroDefinition* macro : macros) {
            Body& body = bodies_.emplace_back();
            body.macro = macro;
            std::vector<Diagnostic> ignored; // the shader compiler reports a bad body
            LexLine(macro->body, macro->bodyPos, &body.tokens, &ignored);
            byName_[macro->name].push_back(&body);
        }
    }

    bool Run(const std::vector<Token>& tokens) {
        if (!CheckTypeKeywords(tokens, errors_)) {
            return false;
        }
        // When every macro pairs its own brackets, the file's must pair:
        // the shader compiler's reader faults on some that do not
        // (`f(float t[ )`). A macro that opens what the file closes leaves
        // the judgement to the compiler.
        bool macrosPair = true;
        for (const Body& body : bodies_) {
            const Token* where = nullptr;
            std::vector<Token> withEnd = body.tokens;
            withEnd.emplace_back();
            macrosPair = macrosPair && BracketsPair(withEnd, &where);
        }
        const Token* where = nullptr;
        if (macrosPair && !BracketsPair(tokens, &where)) {
            return Fail(where->pos,
                        IsPunct(*where, '(') || IsPunct(*where, '[') || IsPunct(*where, '{')
                            ? "'" + std::string(where->text) + "' is never closed"
                            : "'" + std::string(where->text) + "' closes no bracket of its kind");
        }
        for (const Body& body : bodies_) {
            std::vector<Token> withEnd = body.tokens;
            withEnd.emplace_back(); // the body may end with the type; its use names it
            if (!CheckTypeKeywords(withEnd, errors_)) {
                return false;
            }
        }
        std::int64_t depth = 0;
        std::uint64_t total = 0;
        size_t end = tokens.size() - 1; // without the End token
        for (size_t at = 0; at < end;) {
            const Token& token = tokens[at];
            if (IsPunct(token, '[') && !CheckArraySize(tokens, at, end)) {
                return false;
            }
            Shape unit;
            size_t next = at;
            if (!Unit(tokens, at, end, &unit, &next)) {
                return false;
            }
            if (depth + unit.highest > limits_.nesting) {
                return Fail(token.pos, "brackets nested more than " +
                                           std::to_string(limits_.nesting) + " deep");
            }
            depth = std::max<std::int64_t>(0, depth + unit.net);
            total += unit.tokens;
            if (total > limits_.tokens) {
                return Fail(token.pos, "the macros expand the file to more than " +
                                           std::to_string(limits_.tokens) + " tokens");
            }
            at = next;
        }
        return true;
    }

private:
    struct Body {
        const MacroDefinition* macro = nullptr;
        std::vector<Token> tokens;
    };
    bool Fail(SourcePos pos, std::string message) {
        if (!failed_) {
            errors_->push_back({pos, std::move(message)});
        }
        failed_ = true;
        return false;
    }

    bool Step(SourcePos pos) {
        if (++work_ > limits_.work) {
            return Fail(pos, "the macros take too long to expand");
        }
        return true;
    }

    // `[N]` and `[NAME]` with NAME a number: no D3D9 register file holds more.
    bool CheckArraySize(const std::vector<Token>& tokens, size_t at, size_t end) {
        if (at + 2 >= end || !IsPunct(tokens[at + 2], ']')) {
            return true;
        }
        const Token& inside = tokens[at + 1];
        double value = -1.0;
        if (inside.kind == TokenKind::Number) {
            value = inside.number;
        } else if (inside.kind == TokenKind::Identifier) {
            auto found = byName_.find(inside.text);
            if (found != byName_.end()) {
                for (const Body* body : found->second) {
                    if (body->tokens.size() == 1 && body->tokens[0].kind == TokenKind::Number) {
                        value = std::max(value, body->tokens[0].number);
                    }
                }
            }
        }
        if (value > limits_.arrayElements) {
            return Fail(inside.pos, "array size or index " + std::string(inside.text) +
                                        " is more than the " +
                                        std::to_string(limits_.arrayElements) +
                                        " constant registers of the effect's profiles");
        }
        return true;
    }

    // The token at `at` and what it expands to; *next is the token after
    // it (after a function-like macro's arguments).
    bool Unit(const std::vector<Token>& tokens, size_t at, size_t end, Shape* out, size_t* next) {
        const Token& token = tokens[at];
        *next = at + 1;
        if (!Step(token.pos)) {
            return false;
        }
        if (token.kind != TokenKind::Identifier) {
            *out = OfToken(token);
            return true;
        }
        if (parameters_) {
            auto found = parameters_->find(token.text);
            if (found != parameters_->end()) {
                *out = found->second;
                return true;
            }
        }
        auto found = byName_.find(token.text);
        if (found == byName_.end()) {
            *out = OfToken(token);
            return true;
        }
        std::string_view name = found->first;
        auto active = active_.find(name);
        if (active != active_.end()) {
            touched_ = std::min(touched_, active->second);
            *out = OfToken(token); // a macro is not expanded inside itself
            return true;
        }
        bool functionLike = false;
        for (const Body* body : found->second) {
            functionLike = functionLike || body->macro->functionLike;
        }
        std::vector<Shape> arguments;
        if (functionLike) {
            if (*next >= end || !IsPunct(tokens[*next], '(')) {
                *out = OfToken(token); // a function-like macro's name alone is a name
                return true;
            }
            if (!Arguments(tokens, *next, end, &arguments, next)) {
                return false;
            }
        }
        return Expand(name, found->second, arguments, token.pos, out);
    }

    // Reads (a, b, …) from `open`; each argument's expansion. Without its
    // ')' the call is left as it is.
    bool Arguments(const std::vector<Token>& tokens, size_t open, size_t end,
                   std::vector<Shape>* arguments, size_t* next) {
        int depth = 0;
        size_t close = open;
        for (; close < end; ++close) {
            if (IsPunct(tokens[close], '(')) {
                ++depth;
            } else if (IsPunct(tokens[close], ')') && --depth == 0) {
                break;
            }
        }
        if (close >= end) {
            *next = open;
            return true;
        }
        Shape argument;
        depth = 0;
        for (size_t at = open + 1; at < close;) {
            if (depth == 0 && IsPunct(tokens[at], ',')) {
                arguments->push_back(argument);
                argument = Shape{};
                ++at;
                continue;
            }
            if (IsPunct(tokens[at], '(')) {
                ++depth;
            } else if (IsPunct(tokens[at], ')')) {
                --depth;
            }
            Shape unit;
            size_t after = at;
            if (!Nested(tokens[at].pos) || !Unit(tokens, at, close, &unit, &after)) {
                return false;
            }
            --depth_;
            argument.Append(unit);
            at = after;
        }
        arguments->push_back(argument);
        *next = close + 1;
        return true;
    }

    // Bounds the check's own recursion: macro bodies and the arguments of
    // calls inside one another, together.
    bool Nested(SourcePos pos) {
        if (++depth_ > limits_.macroDepth * 4) {
            return Fail(pos, "macros and their arguments nested more than " +
                                 std::to_string(limits_.macroDepth * 4) + " deep");
        }
        return true;
    }

    // The largest expansion among the name's definitions.
    // Figures that depend on no macro active outside this one are kept.
    bool Expand(std::string_view name, const std::vector<Body*>& bodies,
                const std::vector<Shape>& arguments, SourcePos pos, Shape* out) {
        auto key = std::make_pair(name, arguments);
        auto memo = memo_.find(key);
        if (memo != memo_.end()) {
            *out = memo->second;
            return true;
        }
        if (static_cast<int>(active_.size()) >= limits_.macroDepth) {
            return Fail(pos,
                        "macros nested more than " + std::to_string(limits_.macroDepth) + " deep");
        }
        const int level = static_cast<int>(active_.size());
        const int outerTouched = touched_;
        touched_ = kUntouched;
        active_.emplace(name, level);
        Shape largest;
        for (const Body* body : bodies) {
            std::map<std::string, Shape, std::less<>> parameters;
            for (size_t i = 0; i < body->macro->parameters.size(); ++i) {
                parameters[body->macro->parameters[i]] =
                    i < arguments.size() ? arguments[i] : Shape{};
            }
            const std::map<std::string, Shape, std::less<>>* outer = parameters_;
            parameters_ = body->macro->functionLike ? &parameters : nullptr;
            Shape shape;
            const std::vector<Token>& tokens = body->tokens;
            for (size_t at = 0; at < tokens.size();) {
                if (IsPunct(tokens[at], '#')) {
                    // # stringises, ## pastes: neither adds tokens of its own.
                    ++at;
                    continue;
                }
                Shape unit;
                size_t next = at;
                if (!Nested(tokens[at].pos) || !Unit(tokens, at, tokens.size(), &unit, &next)) {
                    parameters_ = outer;
                    return false;
                }
                --depth_;
                shape.Append(unit);
                at = next;
            }
            parameters_ = outer;
            largest = Larger(largest, shape);
        }
        active_.erase(name);
        if (touched_ >= level) {
            memo_[key] = largest;
            touched_ = kUntouched;
        }
        touched_ = std::min(touched_, outerTouched);
        *out = largest;
        return true;
    }

    const ExpansionLimits& limits_;
    std::vector<Diagnostic>* errors_;
    std::vector<Body> bodies_;
    static constexpr int kUntouched = 1 << 30;
    std::unordered_map<std::string_view, std::vector<Body*>> byName_;
    std::map<std::pair<std::string_view, std::vector<Shape>>, Shape> memo_;
    std::map<std::string_view, int> active_; // the macros being expanded, by level
    const std::map<std::string, Shape, std::less<>>* parameters_ = nullptr;
    int touched_ = kUntouched; // the lowest level of an active macro met unexpanded
    bool failed_ = false;
    int depth_ = 1;
    std::uint64_t work_ = 0;
};

} // namespace

bool CheckExpansion(std::string_view source, const std::vector<const MacroDefinition*>& macros,
                    const ExpansionLimits& limits, std::vector<Diagnostic>* errors) {
    Lexed lexed;
    if (!Lex(source, &lexed, errors)) {
        return false;
    }
    return ExpansionCheck(macros, limits, errors).Run(lexed.tokens);
}

// [SECTION] Globals

std::uint64_t ConstantRegistersOf(const Variable& variable) {
    std::uint64_t perElement = 1;
    if (variable.rows > 1) {
        perElement = static_cast<std::uint64_t>(variable.rowMajor ? variable.rows : variable.cols);
    }
    return perElement * static_cast<std::uint64_t>(std::max(1, variable.arraySize));
}

bool CheckGlobals(const std::vector<DeclaredGlobal>& globals,
                  const std::vector<std::pair<std::string_view, const EffectSyntax*>>& files,
                  int registers, const std::string& profile, std::vector<std::string>* messages) {
    bool ok = true;
    std::map<std::string_view, std::vector<const DeclaredGlobal*>> byName;
    for (const DeclaredGlobal& global : globals) {
        const Variable& variable = *global.variable;
        std::vector<const DeclaredGlobal*>& earlier = byName[variable.name];
        for (const DeclaredGlobal* other : earlier) {
            if (CanBothBeCompiled(other->variable->condition, variable.condition)) {
                messages->push_back(FormatDiagnostic(
                    global.file,
                    {variable.pos, "redefinition of '" + variable.name + "' (first declared at " +
                                       std::string(other->file) + "(" +
                                       std::to_string(other->variable->pos.line) + "))"}));
                ok = false;
                break;
            }
        }
        earlier.push_back(&global);
        for (const auto& [file, syntax] : files) {
            (void)file;
            if (std::find(syntax->functions.begin(), syntax->functions.end(), variable.name) !=
                syntax->functions.end()) {
                messages->push_back(FormatDiagnostic(
                    global.file, {variable.pos, "'" + variable.name +
                                                    "' is declared both as a global and as a "
                                                    "function"}));
                ok = false;
                break;
            }
        }
        bool numeric = variable.base == BaseType::Float || variable.base == BaseType::Int ||
                       variable.base == BaseType::Bool;
        std::uint64_t needs = ConstantRegistersOf(variable);
        if (numeric && variable.uniform && needs > static_cast<std::uint64_t>(registers)) {
            messages->push_back(FormatDiagnostic(
                global.file, {variable.pos, "'" + variable.name + "' needs " +
                                                std::to_string(needs) + " constant registers; " +
                                                profile + " has " + std::to_string(registers)}));
            ok = false;
        }
    }
    return ok;
}

} // namespace rd::fx
