// A hand-written reader for the effect constructs of an effect file. It
// tokenises the whole file once, walks the file-scope declarations and skips
// function bodies by brace matching, so the HLSL itself is left to the shader
// compiler. Nothing recurses on the input: a hostile file cannot exhaust the
// stack.
//
// Index of this file:
// [SECTION] Messages and conditions
// [SECTION] Names and types
// [SECTION] The reader: token access, file scope, techniques, directives
// [SECTION] Profiles and entry
#include "platform/d3dx/effect/effect_syntax.h"

#include "platform/d3dx/effect/effect_lexer.h"
#include "platform/d3dx/effect/effect_states.h"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <set>

namespace rd::fx {

// [SECTION] Messages and conditions

std::string FormatDiagnostic(std::string_view fileName, const Diagnostic& diagnostic) {
    // Appended piece by piece: g++ 12 misreads a chain of operator+ here
    // (a false -Wrestrict in optimised builds).
    std::string text(fileName);
    text.append("(");
    text.append(std::to_string(diagnostic.pos.line));
    text.append(",");
    text.append(std::to_string(diagnostic.pos.column));
    text.append("): error: ");
    text.append(diagnostic.message);
    return text;
}

// Each path is a list of pairs. While the first members agree, both paths are inside the same
// conditional, so differing second members mean arms that exclude each other: {(1,0)} and {(1,1)}
// give false. Once the first members differ, as in {(1,0)} and {(2,1)}, the conditionals are
// unrelated and the answer is true. An empty path, or one that is a prefix of the other, also
// gives true.
bool CanBothBeCompiled(const ConditionPath& a, const ConditionPath& b) {
    for (size_t i = 0; i < a.size() && i < b.size() && a[i].first == b[i].first; ++i) {
        if (a[i].second != b[i].second) {
            return false;
        }
    }
    return true;
}

namespace {

// [SECTION] Names and types

bool EqualNoCase(std::string_view a, std::string_view b) {
    // The loop below indexes b by the length of a, so unequal lengths have to be turned away
    // first.
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // tolower is undefined for negative values, and a plain char above 127 may be negative,
        // hence the casts.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// "VS_2_0" with the prefix "vs_" compares its first three characters and matches. A text shorter
// than the prefix cannot match.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

// The default, Other at 1 by 1, is what ShapeOf answers for a name it does not know. A vector
// counts as one row, so float3 is 1 by 3.
struct TypeShape {
    BaseType base = BaseType::Other;
    int rows = 1;
    int cols = 1;
};

// "float", "float3", "half4x4", "bool2", "vector", "matrix".
TypeShape ShapeOf(std::string_view name) {
    struct Scalar {
        const char* name;
        BaseType base;
    };
    // Several type names fold into one base: half and double become Float, uint and dword become
    // Int. No name here is a prefix of another, so the order of the table does not affect the
    // result.
    static constexpr Scalar kScalars[] = {
        {"float", BaseType::Float}, {"half", BaseType::Float}, {"double", BaseType::Float},
        {"int", BaseType::Int},     {"uint", BaseType::Int},   {"dword", BaseType::Int},
        {"bool", BaseType::Bool},
    };
    // The bare names have a fixed size of four floats or 4 by 4. TopLevel replaces it through
    // ParseTemplateShape when a '<' follows.
    if (name == "vector") {
        return {BaseType::Float, 1, 4};
    }
    if (name == "matrix") {
        return {BaseType::Float, 4, 4};
    }
    if (name == "string") {
        return {BaseType::String, 1, 1};
    }
    // The name must be a scalar name followed by nothing, one digit, or digit x digit, in exact
    // case. "float4x3" leaves "4x3" and gives 4 rows and 3 columns. "interface" starts with "int",
    // but its rest "erface" fits no form, so it falls through to Other.
    for (const Scalar& scalar : kScalars) {
        std::string_view prefix = scalar.name;
        if (name.substr(0, prefix.size()) != prefix) {
            continue;
        }
        std::string_view rest = name.substr(prefix.size());
        // Zero stands for "not a digit from 1 to 4", so the result serves both as the test and as
        // the size. "float5" is rejected that way.
        auto dimension = [](char c) { return c >= '1' && c <= '4' ? c - '0' : 0; };
        if (rest.empty()) {
            return {scalar.base, 1, 1};
        }
        if (rest.size() == 1 && dimension(rest[0])) {
            return {scalar.base, 1, dimension(rest[0])};
        }
        if (rest.size() == 3 && rest[1] == 'x' && dimension(rest[0]) && dimension(rest[2])) {
            return {scalar.base, dimension(rest[0]), dimension(rest[2])};
        }
    }
    return {};
}

// Letter case is ignored here, unlike in IsSamplerType and ShapeOf, so both "texture" and
// "Texture" are taken by ParseTexture and removed from the HLSL.
bool IsTextureType(std::string_view name) {
    return EqualNoCase(name, "texture") || EqualNoCase(name, "texture1D") ||
           EqualNoCase(name, "texture2D") || EqualNoCase(name, "texture3D") ||
           EqualNoCase(name, "textureCUBE");
}

// Exact case. TopLevel asks this before ShapeOf, which knows no samplers and would give them the
// base Other.
bool IsSamplerType(std::string_view name) {
    return name == "sampler" || name == "sampler1D" || name == "sampler2D" || name == "sampler3D" ||
           name == "samplerCUBE";
}

// TopLevel consumes a run of these words before the type, and CheckParameters refuses them as a
// parameter's name.
bool IsQualifier(std::string_view name) {
    return name == "uniform" || name == "static" || name == "const" || name == "extern" ||
           name == "shared" || name == "volatile" || name == "row_major" ||
           name == "column_major" || name == "inline" || name == "precise";
}

// [SECTION] The reader

class Parser {
public:
    Parser(std::string_view source, Lexed lexed, EffectSyntax* out, std::vector<Diagnostic>* errors)
        : tokens_(std::move(lexed.tokens)), directives_(std::move(lexed.directives)),
          branches_(std::move(lexed.branches)), out_(out), errors_(errors) {
        // The HLSL starts as a full copy of the source. Token offsets index into this copy, so its
        // length must stay the same for as long as Blank is used.
        out_->hlsl.assign(source);
        // The shader compiler takes no byte-order mark.
        if (out_->hlsl.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            // Three spaces instead of an erase: removing the bytes would shift the text against
            // the begin and end offsets of the tokens.
            out_->hlsl.replace(0, 3, "   ");
        }
    }

    // Directives come from a list of their own and are read before the token stream. Each TopLevel
    // call either fails or consumes at least one token, which is what makes the loop end. The
    // first failure stops the reading, and out then holds what was gathered up to that point.
    bool Run() {
        if (!ReadDirectives()) {
            return false;
        }
        while (!AtEnd()) {
            if (!TopLevel()) {
                return false;
            }
        }
        return true;
    }

private:
    // [SECTION] Token access
    const Token& Peek(size_t ahead = 0) const {
        // Looking past the end yields the last token, so lookahead needs no bounds checks by the
        // callers. This relies on tokens_ not being empty and on its last token being the End
        // token that AtEnd tests for.
        size_t index = at_ + ahead;
        return index < tokens_.size() ? tokens_[index] : tokens_.back();
    }
    // The position stays on the last token, so calling this at the end returns End again and
    // again. The returned reference stays valid after further calls because tokens_ is not changed
    // once the constructor has run.
    const Token& Next() {
        const Token& token = Peek();
        if (at_ + 1 < tokens_.size()) {
            ++at_;
        }
        // Callers that blank a construct use this offset as its end, so they must call Blank
        // before taking a token that has to survive in the HLSL.
        lastEnd_ = token.end;
        return token;
    }
    bool AtEnd() const { return Peek().kind == TokenKind::End; }
    // Compares just the first character of the token's text, after the kind check has ruled out
    // names, numbers and strings.
    static bool IsPunct(const Token& token, char c) {
        return token.kind == TokenKind::Punct && token.text[0] == c;
    }
    // Moves on only on a match; otherwise the token stays for the caller to test against something
    // else.
    bool Accept(char c) {
        if (IsPunct(Peek(), c)) {
            Next();
            return true;
        }
        return false;
    }

    // The result is false in each case, so that a caller can report and leave with a single return
    // statement.
    bool Fail(const Token& where, std::string message) {
        if (where.kind == TokenKind::End) {
            message += " (at the end of the file)";
        }
        errors_->push_back({where.pos, std::move(message)});
        return false;
    }

    // On a mismatch the token is not consumed, and the error points at it rather than at the place
    // where c was missing.
    bool Expect(char c, const char* what) {
        if (Accept(c)) {
            return true;
        }
        return Fail(Peek(), std::string("expected '") + c + "' " + what);
    }

    // When the token is of another kind, name keeps its old value and the position does not move.
    bool ExpectIdentifier(std::string* name, const char* what) {
        if (Peek().kind != TokenKind::Identifier) {
            return Fail(Peek(), std::string("expected ") + what);
        }
        *name = std::string(Next().text);
        return true;
    }

    // Overwrites [begin, end) of the HLSL with spaces, keeping line breaks.
    void Blank(size_t begin, size_t end) {
        // Spaces rather than removal keep the offsets of later tokens valid and leave the
        // remaining code at its original line and column. Blanking a range twice does no harm,
        // which matters because annotations are blanked on their own and then again with the
        // texture or technique around them.
        for (size_t i = begin; i < end && i < out_->hlsl.size(); ++i) {
            if (out_->hlsl[i] != '\n' && out_->hlsl[i] != '\r') {
                out_->hlsl[i] = ' ';
            }
        }
    }

    // Skips a bracketed run starting at the current opening token; false
    // when the file ends first.
    bool SkipBalanced(char open, char close) {
        // The current token must be the opening one, since the loop takes it first to bring depth
        // to 1. For "(a(b))" depth goes 1, 2, 1, 0 and the last ')' is consumed. Only the given
        // pair is counted; other brackets pass as plain tokens. An unclosed run is reported at its
        // opening token, which is more use than the end of the file.
        const Token& first = Peek();
        int depth = 0;
        do {
            const Token& token = Next();
            if (token.kind == TokenKind::End) {
                return Fail(first, std::string("no matching '") + close + "'");
            }
            if (IsPunct(token, open)) {
                ++depth;
            } else if (IsPunct(token, close)) {
                --depth;
            }
        } while (depth > 0);
        return true;
    }

    // Skips to the ';' that ends a statement at this level, over brackets.
    bool SkipStatement() {
        // Braces and parentheses are jumped as a whole, so the ';' inside "= sampler_state {
        // Filter = x; }" does not end the statement. The final ';' is consumed, and reaching the
        // end of the file without one is an error.
        while (!AtEnd()) {
            const Token& token = Peek();
            if (IsPunct(token, ';')) {
                Next();
                return true;
            }
            if (IsPunct(token, '{')) {
                if (!SkipBalanced('{', '}')) {
                    return false;
                }
                continue;
            }
            if (IsPunct(token, '(')) {
                if (!SkipBalanced('(', ')')) {
                    return false;
                }
                continue;
            }
            Next();
        }
        return Fail(Peek(), "expected ';'");
    }

    // [SECTION] File scope
    bool TopLevel() {
        // Decides from the first tokens which construct this is and hands over to its reader. What
        // the effect has no interest in is skipped without an error, because the text remains in
        // the HLSL for the shader compiler to judge.
        const Token& first = Peek();
        // An empty statement, such as the ';' left behind a function body written as "};".
        if (IsPunct(first, ';')) {
            Next();
            return true;
        }
        if (first.kind != TokenKind::Identifier) {
            // Not ours to judge: the shader compiler reports it.
            Next();
            return true;
        }
        if (EqualNoCase(first.text, "technique") || EqualNoCase(first.text, "technique9")) {
            return ParseTechnique();
        }
        if (first.text == "cbuffer" || first.text == "tbuffer") {
            return Fail(first, std::string(first.text) + " is not a Direct3D 9 construct");
        }
        if (first.text == "typedef") {
            return SkipStatementOrBlock();
        }
        if (first.text == "struct") {
            return ParseStruct(true);
        }
        // A global is a uniform unless static or const appears among its qualifiers. rowMajor_ is
        // a member that ParseDeclarators reads, so it has to be reset here or a row_major matrix
        // would affect the declaration after it.
        bool uniform = true;
        rowMajor_ = false;
        while (Peek().kind == TokenKind::Identifier && IsQualifier(Peek().text)) {
            if (Peek().text == "static" || Peek().text == "const") {
                uniform = false;
            }
            rowMajor_ = rowMajor_ || Peek().text == "row_major";
            Next();
        }
        const Token& typeToken = Peek();
        // Qualifiers with no type name behind them: one token is dropped so that reading goes on,
        // and the text stays for the compiler.
        if (typeToken.kind != TokenKind::Identifier) {
            Next();
            return true;
        }
        if (IsTextureType(typeToken.text)) {
            // Passes the start of the first qualifier, not of the type, so that "shared texture
            // t;" is blanked as a whole and no lone "shared" remains.
            return ParseTexture(first.begin);
        }
        if (IsSamplerType(typeToken.text)) {
            return ParseSampler();
        }
        // A struct behind qualifiers, as in "static const struct { ... } s;", which the earlier
        // test on the first token does not see.
        if (typeToken.text == "struct") {
            return ParseStruct(uniform);
        }
        Next();
        std::string typeName(typeToken.text);
        TypeShape shape = ShapeOf(typeName);
        // Without a '<' the shape from ShapeOf stands: vector is 1 by 4 and matrix is 4 by 4.
        if ((typeName == "vector" || typeName == "matrix") && IsPunct(Peek(), '<')) {
            if (!ParseTemplateShape(&shape)) {
                return false;
            }
        }
        // A type that is not followed by a name declares nothing this reader records, so the whole
        // statement is passed over.
        if (Peek().kind != TokenKind::Identifier) {
            return SkipStatement();
        }
        // The '(' after the name is what separates "float4 f(" from "float4 f;". It takes two
        // tokens of lookahead because the name has not been consumed yet.
        if (IsPunct(Peek(1), '(')) {
            return SkipFunction(typeName, shape, uniform);
        }
        if (shape.base == BaseType::String) {
            // String globals only carry text for the application; HLSL has no
            // use for them.
            size_t begin = first.begin;
            // The declarators are read before the blanking because lastEnd_ lies behind the
            // closing ';' only afterwards. The variable itself is still recorded in out_.
            if (!ParseDeclarators(typeName, shape, uniform)) {
                return false;
            }
            Blank(begin, lastEnd_);
            return true;
        }
        return ParseDeclarators(typeName, shape, uniform);
    }

    // Used for typedef. A brace block is jumped whole, so in "typedef struct { float a; } T;" the
    // ';' after a does not end the skip. Unlike SkipStatement, it accepts the end of the file
    // without an error.
    bool SkipStatementOrBlock() {
        while (!AtEnd()) {
            if (IsPunct(Peek(), '{')) {
                if (!SkipBalanced('{', '}')) {
                    return false;
                }
                continue;
            }
            if (IsPunct(Next(), ';')) {
                return true;
            }
        }
        return true;
    }

    // Tells a type from a parameter's name for CheckParameters. A struct's name counts only once
    // ParseStruct has read it, so the answer depends on the order of declarations in the file.
    bool IsTypeName(std::string_view name) const {
        return ShapeOf(name).base != BaseType::Other || IsSamplerType(name) ||
               IsTextureType(name) || name == "void" || structs_.count(std::string(name)) != 0;
    }

    // Every parameter of a function has a name: the shader compiler faults
    // on an entry point's parameter without one. Reads from the '(' at the
    // current token, which it leaves in place.
    bool CheckParameters(const std::string& function) {
        // Walks with an index of its own, so at_ still points at the '(' that SkipFunction passes
        // to SkipBalanced next. For "f(float2 uv : TEXCOORD0, float)" the first parameter ends
        // with last at uv and is accepted. The second ends with last at float, a type name, and is
        // reported as parameter 2 without a name.
        size_t at = at_ + 1;
        int depth = 0; // ( and < inside a parameter
        int index = 1;
        const Token* last = nullptr; // the parameter's last token before ':', '=' or '['
        bool cut = false;
        size_t tokens = 0;
        for (;; ++at) {
            const Token& token = at < tokens_.size() ? tokens_[at] : tokens_.back();
            if (token.kind == TokenKind::End || IsPunct(token, '{') || IsPunct(token, ';')) {
                return true; // not a parameter list this reads; the compiler reports it
            }
            // Separators count only at depth 0; the comma inside "vector<float, 3> v" belongs to
            // the type and does not start a new parameter.
            bool end = depth == 0 && (IsPunct(token, ',') || IsPunct(token, ')'));
            if (end) {
                // "f()" reaches ')' with no tokens at index 1 and is fine. "f(float a,)" reaches
                // it at index 2, and "f(,": a ',' with nothing before it; both are errors.
                if (tokens == 0 && (index > 1 || IsPunct(token, ','))) {
                    return Fail(token, "parameter " + std::to_string(index) + " of '" + function +
                                           "' is empty");
                }
                // "f(void)" means no parameters. Without this exception void would be taken for a
                // type lacking a name.
                bool lone = tokens == 1 && last && last->text == "void";
                // The last token before the cut must be an identifier that is not a type, a
                // qualifier or a direction word. "in float4" fails because float4 is a type, while
                // "float4 pos" passes.
                if (tokens > 0 && !lone &&
                    (!last || last->kind != TokenKind::Identifier || IsTypeName(last->text) ||
                     IsQualifier(last->text) || last->text == "in" || last->text == "out" ||
                     last->text == "inout")) {
                    return Fail(last ? *last : token, "parameter " + std::to_string(index) +
                                                          " of '" + function + "' has no name");
                }
                if (IsPunct(token, ')')) {
                    return true;
                }
                ++index;
                last = nullptr;
                cut = false;
                tokens = 0;
                continue;
            }
            if (IsPunct(token, '(') || IsPunct(token, '<')) {
                ++depth;
            } else if (IsPunct(token, ')') || IsPunct(token, '>')) {
                --depth;
            }
            // What follows the name is not part of it. In "float2 uv[2] : TEXCOORD0" last stays at
            // uv because counting stops at the '['.
            if (depth == 0 && (IsPunct(token, ':') || IsPunct(token, '=') || IsPunct(token, '['))) {
                cut = true;
            }
            // The depth has already dropped to 0 when the closing '>' gets here, so it is left out
            // by name. For an unnamed "vector<float, 3>" last is then vector, which is caught as a
            // type, rather than the '>'.
            if (!cut && depth == 0 && !IsPunct(token, '>')) {
                last = &token;
                ++tokens;
            }
        }
    }

    // struct [Name] { ... } [declarators] ;  The declarators are globals
    // of a type that is no parameter, kept so that their names are known.
    bool ParseStruct(bool uniform) {
        Next(); // struct
        // Stands in as the type name of a struct that has none of its own, as in "struct { float
        // a; } s;".
        std::string typeName = "struct";
        if (Peek().kind == TokenKind::Identifier) {
            typeName = std::string(Next().text);
            structs_.insert(typeName);
        }
        // The body is optional: "struct Light key;" goes straight on to the declarators.
        if (IsPunct(Peek(), '{') && !SkipBalanced('{', '}')) {
            return false;
        }
        if (Accept(';')) {
            return true;
        }
        // An empty TypeShape has the base Other, the same as any type name that ShapeOf does not
        // know.
        return ParseDeclarators(typeName, TypeShape{}, uniform);
    }

    // A function's definition or declaration. A declaration may go on with
    // more declarators of its return type: `float4 f(), g;`.
    bool SkipFunction(const std::string& typeName, TypeShape shape, bool uniform) {
        // Taking the name leaves the '(' as the current token, which both CheckParameters and
        // SkipBalanced need. Declarations are recorded as well as definitions, so a function
        // declared first and defined later appears twice in the list.
        out_->functions.emplace_back(Next().text);
        // Has to run before SkipBalanced, because it reads the parameter list from the current '('
        // and does not move past it.
        if (!CheckParameters(out_->functions.back())) {
            return false;
        }
        if (!SkipBalanced('(', ')')) {
            return false;
        }
        // A body ends the function without a ';'. For "float4 f() : COLOR { ... }" the first round
        // takes ": COLOR" and the second skips the body.
        while (!AtEnd()) {
            if (IsPunct(Peek(), '{')) {
                return SkipBalanced('{', '}');
            }
            if (Accept(',')) {
                return ParseDeclarators(typeName, shape, uniform);
            }
            if (Accept(';')) {
                return true;
            }
            // Only semantics come between the parameters and the body:
            // `: COLOR`, `: register(c0)`.
            if (!Accept(':') || Peek().kind != TokenKind::Identifier) {
                return Fail(Peek(), "expected '{' or ';' after the parameters of '" +
                                        out_->functions.back() + "'");
            }
            Next();
            if (IsPunct(Peek(), '(') && !SkipBalanced('(', ')')) {
                return false;
            }
        }
        return Fail(Peek(), "expected a function body");
    }

    // vector<float, 3>, matrix<float, 4, 4>
    bool ParseTemplateShape(TypeShape* shape) {
        // Reads the dimensions in source order: "vector<float, 3>" becomes 1 by 3 and
        // "matrix<float, 4, 3>" becomes 4 rows by 3 columns. With no dimension given, only the
        // base is replaced and the shape keeps the rows and columns it came in with.
        Next(); // '<'
        std::string element;
        if (!ExpectIdentifier(&element, "an element type")) {
            return false;
        }
        TypeShape scalar = ShapeOf(element);
        int dims[2] = {0, 0};
        int count = 0;
        while (Accept(',')) {
            // The count test guards dims, which has room for two: a third dimension is refused
            // before it could be written.
            if (Peek().kind != TokenKind::Number || count == 2) {
                return Fail(Peek(), "expected a dimension");
            }
            double value = Next().number;
            if (value < 1.0 || value > 4.0) {
                return Fail(Peek(), "a dimension must be 1 to 4");
            }
            dims[count++] = static_cast<int>(value);
        }
        if (!Expect('>', "after the template arguments")) {
            return false;
        }
        shape->base = scalar.base;
        if (count == 1) {
            shape->rows = 1;
            shape->cols = dims[0];
        } else if (count == 2) {
            shape->rows = dims[0];
            shape->cols = dims[1];
        }
        return true;
    }

    // name [N] [: semantic]* [<annotations>] [= initializer] {, ...} ;
    bool ParseDeclarators(const std::string& typeName, TypeShape shape, bool uniform) {
        // Each round reads one declarator and stores one Variable. The type, shape and qualifiers
        // are shared by all of them, while the array size, semantic, annotations and initializer
        // belong to one name: in "float4 a, b[4];" only b gets an array size of 4.
        for (;;) {
            Variable variable;
            variable.pos = Peek().pos;
            variable.typeName = typeName;
            variable.base = shape.base;
            variable.rows = shape.rows;
            variable.cols = shape.cols;
            variable.uniform = uniform;
            variable.rowMajor = rowMajor_;
            // Records under which conditional branches the name stands, as a path of the kind
            // CanBothBeCompiled compares. It is taken while the name is still the current token,
            // since the branch is a property of that token.
            variable.condition = branches_[static_cast<size_t>(Peek().branch)];
            if (!ExpectIdentifier(&variable.name, "a variable name")) {
                return false;
            }
            if (IsPunct(Peek(), '[')) {
                Next();
                if (Peek().kind == TokenKind::Number && IsPunct(Peek(1), ']')) {
                    double size = Next().number;
                    // The range is checked on the double first, because converting a value that
                    // does not fit into an int is undefined.
                    variable.arraySize =
                        size >= 1.0 && size <= 65536.0 ? static_cast<int>(size) : 0;
                    Next();
                } else {
                    // A size the shader compiler computes: not a parameter we can lay out.
                    variable.base = BaseType::Other;
                    // Passes over an expression such as "N * 2" up to the ']'. The variable is
                    // still recorded, so its name stays known.
                    while (!AtEnd() && !IsPunct(Peek(), ']')) {
                        Next();
                    }
                    if (!Expect(']', "after the array size")) {
                        return false;
                    }
                }
            }
            // No register slot is wanted here: "register(c4)" on an ordinary variable is stepped
            // over and stays in the HLSL.
            if (!ParseSemantics(&variable.semantic, nullptr)) {
                return false;
            }
            if (IsPunct(Peek(), '<') && !ParseAnnotations(&variable.annotations)) {
                return false;
            }
            if (Accept('=')) {
                if (!ParseInitializer(&variable.defaults)) {
                    return false;
                }
            }
            out_->variables.push_back(std::move(variable));
            // A ',' starts another declarator of the same type; anything else has to be the
            // closing ';'.
            if (Accept(',')) {
                continue;
            }
            return Expect(';', "after a declaration");
        }
    }

    // `: POSITION`, `: register(c4)`, `: register(s0)`, `: packoffset(c1.x)`.
    bool ParseSemantics(std::string* semantic, int* samplerRegister) {
        // Takes any number of ':' clauses. If several plain semantics follow one another the last
        // one wins, while register and packoffset do not touch semantic at all.
        while (IsPunct(Peek(), ':')) {
            Next();
            std::string name;
            if (!ExpectIdentifier(&name, "a semantic")) {
                return false;
            }
            if (name != "register" && name != "packoffset") {
                *semantic = name;
                continue;
            }
            if (!IsPunct(Peek(), '(')) {
                return Fail(Peek(), "expected '(' after " + name);
            }
            // Looks behind the '(' without consuming it, because SkipBalanced below must start on
            // the opening token.
            const Token& inner = Peek(1);
            if (samplerRegister && name == "register" && inner.kind == TokenKind::Identifier &&
                inner.text.size() >= 2 && (inner.text[0] == 's' || inner.text[0] == 'S')) {
                char* end = nullptr;
                std::string digits(inner.text.substr(1));
                long slot = std::strtol(digits.c_str(), &end, 10);
                // The whole rest of the name must be a number from 0 to 15. "s3" sets slot 3;
                // "s16" and "sx" leave the caller's value as it was and raise no error.
                if (end && *end == '\0' && slot >= 0 && slot < 16) {
                    *samplerRegister = static_cast<int>(slot);
                }
            }
            if (!SkipBalanced('(', ')')) {
                return false;
            }
        }
        return true;
    }

    // The literal values of an initializer, in source order: `0.5`,
    // `{1, 0, 0, 1}`, `float4(1, 0, 0, 1)`, `-2`, `true`. An initializer that
    // computes its value leaves no defaults.
    bool ParseInitializer(std::vector<float>* values) {
        // Serves both declarators and annotations. For "float4(1, -2, 0, 1);" the constructor name
        // passes, '(' raises depth to 1, the '-' marks the next number, and the values become 1,
        // -2, 0, 1. The loop stops at the ';' without consuming it; the caller takes it.
        bool literal = true;
        int depth = 0;
        bool negate = false;
        bool afterValue = false; // a '+' or '-' here is binary: a computed value
        while (!AtEnd()) {
            const Token& token = Peek();
            // Commas inside brackets separate values; one at depth 0 starts the next declarator.
            if (depth == 0 && (IsPunct(token, ',') || IsPunct(token, ';'))) {
                break;
            }
            Next();
            if (token.kind == TokenKind::Number) {
                values->push_back(static_cast<float>(negate ? -token.number : token.number));
                negate = false;
                afterValue = true;
                continue;
            }
            // A pending minus must be followed directly by a number, so "-x" counts as computed. A
            // sign right after a value is an operator: in "1 - 2" the '-' arrives with afterValue
            // set. This test needs the afterValue of the previous token and therefore comes before
            // its update.
            if (negate || (afterValue && (IsPunct(token, '-') || IsPunct(token, '+')))) {
                literal = false;
            }
            // A closing bracket ends a value just as a number does, so "float2(1, 2) - 1" is
            // recognised as computed.
            afterValue = IsPunct(token, ')') || IsPunct(token, '}') ||
                         (token.kind == TokenKind::Identifier &&
                          (token.text == "true" || token.text == "false"));
            if (IsPunct(token, '(') || IsPunct(token, '{')) {
                ++depth;
            } else if (IsPunct(token, ')') || IsPunct(token, '}')) {
                // A closing bracket with no opening one, as in "= 1);", is reported at once
                // instead of letting depth go below zero.
                if (--depth < 0) {
                    return Fail(token, "unbalanced initializer");
                }
            } else if (IsPunct(token, '-')) {
                negate = true;
            } else if (IsPunct(token, '+')) {
                // unary plus
            } else if (token.kind == TokenKind::Identifier &&
                       (token.text == "true" || token.text == "false")) {
                values->push_back(token.text == "true" ? 1.0f : 0.0f);
            } else if (token.kind == TokenKind::Identifier &&
                       ShapeOf(token.text).base != BaseType::Other && IsPunct(Peek(), '(')) {
                // A constructor: float4(...)
            } else if (!IsPunct(token, ',')) {
                literal = false;
            }
        }
        // Reached when the file ends inside a bracket, since the loop's normal exit requires depth
        // 0.
        if (depth != 0) {
            return Fail(Peek(), "unbalanced initializer");
        }
        // All or nothing: "{1, a, 3}" has collected 1 and 3 by now, and keeping them would put 3
        // in the second component.
        if (!literal) {
            values->clear();
        }
        return true;
    }

    // < type name = value; ... >  The whole run is blanked in the HLSL.
    bool ParseAnnotations(std::vector<Annotation>* annotations) {
        // The offset of the '<' is kept until the matching '>' has been read, so that the blanking
        // covers both brackets and all between them.
        size_t begin = Peek().begin;
        Next(); // '<'
        // The end of the file cannot keep this loop running, because ExpectIdentifier fails on the
        // End token.
        while (!IsPunct(Peek(), '>')) {
            Annotation annotation;
            annotation.pos = Peek().pos;
            if (!ExpectIdentifier(&annotation.type, "an annotation type") ||
                !ExpectIdentifier(&annotation.name, "an annotation name") ||
                !Expect('=', "after the annotation name")) {
                return false;
            }
            // The token's text includes its quotes, so "Key" in quotes has 5 characters and yields
            // the 3 between them. Any other value goes through ParseInitializer, which leaves
            // numbers empty when the value is not literal.
            if (Peek().kind == TokenKind::String) {
                std::string_view quoted = Next().text;
                annotation.text = std::string(quoted.substr(1, quoted.size() - 2));
            } else if (!ParseInitializer(&annotation.numbers)) {
                return false;
            }
            if (!Expect(';', "after an annotation")) {
                return false;
            }
            annotations->push_back(std::move(annotation));
        }
        size_t end = Next().end; // '>'
        Blank(begin, end);
        return true;
    }

    // texture name [: semantic] [<annotations>] [= ...] ;  all blanked.
    bool ParseTexture(size_t begin) {
        // The caller's begin is where the declaration starts, qualifiers included, while the
        // current token is the type name.
        Variable texture;
        texture.typeName = std::string(Next().text);
        texture.base = BaseType::Texture;
        texture.pos = Peek().pos;
        if (!ExpectIdentifier(&texture.name, "a texture name") ||
            !ParseSemantics(&texture.semantic, nullptr)) {
            return false;
        }
        if (IsPunct(Peek(), '<') && !ParseAnnotations(&texture.annotations)) {
            return false;
        }
        // Whatever stands between the name's clauses and the ';' is passed over unread, including
        // an initializer.
        if (!SkipStatement()) {
            return false;
        }
        // lastEnd_ is the end of the ';' at this point, so the semicolon goes too and nothing of
        // the declaration is left in the HLSL.
        Blank(begin, lastEnd_);
        out_->variables.push_back(std::move(texture));
        return true;
    }

    // sampler2D name [: register(sN)] [<annotations>] [= sampler_state { ... }] ;
    // The annotations and the sampler_state block are blanked; the
    // declaration stays for the shader compiler.
    bool ParseSampler() {
        // One declaration yields two records with the same name, type and position. The Sampler
        // carries the register slot, texture and states; the Variable carries the annotations and
        // lets the sampler be listed among the other globals.
        Sampler sampler;
        sampler.typeName = std::string(Next().text);
        sampler.pos = Peek().pos;
        if (!ExpectIdentifier(&sampler.name, "a sampler name")) {
            return false;
        }
        std::string semantic;
        // Here the register slot is passed in, so "register(s3)" is stored in the Sampler. The
        // semantic is read just to get past it and is then dropped.
        if (!ParseSemantics(&semantic, &sampler.registerSlot)) {
            return false;
        }
        Variable variable;
        variable.name = sampler.name;
        variable.typeName = sampler.typeName;
        variable.base = BaseType::Sampler;
        variable.pos = sampler.pos;
        if (IsPunct(Peek(), '<') && !ParseAnnotations(&variable.annotations)) {
            return false;
        }
        if (IsPunct(Peek(), '=')) {
            // Blanking starts at the '=' itself. "sampler2D s = sampler_state { ... };" is left as
            // "sampler2D s", a stretch of spaces and ";", which is a plain declaration.
            size_t begin = Next().begin;
            if (Peek().kind != TokenKind::Identifier ||
                !EqualNoCase(Peek().text, "sampler_state")) {
                return Fail(Peek(), "expected sampler_state");
            }
            Next();
            if (!Expect('{', "to open sampler_state") || !ParseSamplerStates(&sampler)) {
                return false;
            }
            // Must come before the ';' is taken: lastEnd_ is still the end of the '}', and after
            // Expect the blank would swallow the semicolon the compiler needs.
            Blank(begin, lastEnd_);
        }
        if (!Expect(';', "after a sampler declaration")) {
            return false;
        }
        // Both records are stored only after the whole declaration has been read, so a failure
        // leaves neither without the other.
        out_->variables.push_back(std::move(variable));
        out_->samplers.push_back(std::move(sampler));
        return true;
    }

    // Starts behind the '{' and consumes the '}'. At the end of the file ExpectIdentifier fails,
    // which ends the loop.
    bool ParseSamplerStates(Sampler* sampler) {
        while (!Accept('}')) {
            const Token& nameToken = Peek();
            std::string name;
            if (!ExpectIdentifier(&name, "a sampler state") || !Expect('=', "after a state name")) {
                return false;
            }
            if (EqualNoCase(name, "Texture")) {
                // Texture = <name>; or Texture = (name);
                char close = IsPunct(Peek(), '<') ? '>' : IsPunct(Peek(), '(') ? ')' : '\0';
                // A close of zero means the bare form "Texture = name;", where no bracket is taken
                // before the name or required after it.
                if (close) {
                    Next();
                }
                if (!ExpectIdentifier(&sampler->texture, "a texture name")) {
                    return false;
                }
                if (close && !Expect(close, "after the texture name")) {
                    return false;
                }
            } else {
                std::optional<DWORD> state = FindSamplerState(name);
                // An unknown state is an error rather than being skipped: the block is blanked
                // afterwards, so the shader compiler would have no chance to report it.
                if (!state) {
                    return Fail(nameToken, "unknown sampler state '" + name + "'");
                }
                DWORD value = 0;
                if (!ParseStateValue(StateKind::Sampler, *state, name, &value)) {
                    return false;
                }
                // Assignments are appended in source order, and a state written twice is stored
                // twice.
                sampler->states.emplace_back(static_cast<D3DSAMPLERSTATETYPE>(*state), value);
                continue; // ParseStateValue took the ';'
            }
            if (!Expect(';', "after a state assignment")) {
                return false;
            }
        }
        return true;
    }

    // value terms up to ';': NAME, NUMBER, -NUMBER, joined by '|'.
    bool ParseStateValue(StateKind kind, DWORD state, const std::string& name, DWORD* value) {
        // Collects the terms first and resolves them together. "RED | GREEN;" gives two name terms
        // and "-1;" gives one number term of -1. The ';' is consumed here, so callers must not
        // expect it again.
        std::vector<StateValueTerm> terms;
        // Kept for the error message, which points at and quotes the first term even when a later
        // one is the unknown name.
        const Token& first = Peek();
        for (;;) {
            bool negate = Accept('-');
            const Token& token = Next();
            StateValueTerm term;
            if (token.kind == TokenKind::Number) {
                term.isNumber = true;
                term.number = negate ? -token.number : token.number;
            } else if (token.kind == TokenKind::Identifier && !negate) {
                term.name = token.text;
            } else {
                // Covers a missing value as well as a minus in front of a name, since only numbers
                // can be negated.
                return Fail(token, "expected a value for '" + name + "'");
            }
            terms.push_back(term);
            if (Accept('|')) {
                continue;
            }
            if (!Expect(';', "after a state assignment")) {
                return false;
            }
            break;
        }
        // The state goes along with the terms because which names are valid depends on it.
        std::optional<DWORD> resolved = ResolveStateValue(kind, state, terms);
        if (!resolved) {
            return Fail(first,
                        "'" + std::string(first.text) + "' is not a value of '" + name + "'");
        }
        *value = *resolved;
        return true;
    }

    // [SECTION] Techniques
    // technique [name] [<annotations>] { pass [name] [<annotations>] { ... } ... }
    bool ParseTechnique() {
        // Remembers the start of the keyword so that the whole technique can be blanked after its
        // '}' has been read.
        size_t begin = Peek().begin;
        Technique technique;
        technique.pos = Next().pos;
        // The name is optional. Without one the next token is '<' or '{' and the name stays empty;
        // the same holds for a pass below.
        if (Peek().kind == TokenKind::Identifier) {
            technique.name = std::string(Next().text);
        }
        if (IsPunct(Peek(), '<') && !ParseAnnotations(&technique.annotations)) {
            return false;
        }
        if (!Expect('{', "to open the technique")) {
            return false;
        }
        while (!Accept('}')) {
            // A technique may contain nothing but passes, so any other token, the end of the file
            // included, is an error here and ends the loop.
            if (Peek().kind != TokenKind::Identifier || !EqualNoCase(Peek().text, "pass")) {
                return Fail(Peek(), "expected 'pass' or '}' in technique");
            }
            Pass pass;
            pass.pos = Next().pos;
            if (Peek().kind == TokenKind::Identifier) {
                pass.name = std::string(Next().text);
            }
            if (IsPunct(Peek(), '<') && !ParseAnnotations(&pass.annotations)) {
                return false;
            }
            if (!Expect('{', "to open the pass") || !ParsePassBody(&pass)) {
                return false;
            }
            technique.passes.push_back(std::move(pass));
        }
        // The '}' just accepted set lastEnd_, so the blank ends with it. Annotations inside have
        // been blanked before, which makes no difference.
        Blank(begin, lastEnd_);
        out_->techniques.push_back(std::move(technique));
        return true;
    }

    // Starts behind the '{' and consumes the '}'. Each assignment's ';' is taken by
    // ParseShaderBinding or ParseStateValue, which is why none is expected in this loop.
    bool ParsePassBody(Pass* pass) {
        while (!Accept('}')) {
            const Token& nameToken = Peek();
            std::string name;
            if (!ExpectIdentifier(&name, "a state assignment")) {
                return false;
            }
            // Tested before the '=' so that a form like "Name[0] = ..." gets a message of its own
            // instead of a missing '='.
            if (IsPunct(Peek(), '[')) {
                return Fail(nameToken, "indexed state '" + name + "' is not supported");
            }
            if (!Expect('=', "after a state name")) {
                return false;
            }
            // The two shader assignments are handled before the state lookup because their value
            // is a compile expression, not a list of state terms.
            if (EqualNoCase(name, "VertexShader") || EqualNoCase(name, "PixelShader")) {
                ShaderBinding* binding =
                    EqualNoCase(name, "VertexShader") ? &pass->vertexShader : &pass->pixelShader;
                if (!ParseShaderBinding(binding, name)) {
                    return false;
                }
                continue;
            }
            std::optional<DWORD> state = FindRenderState(name);
            if (!state) {
                return Fail(nameToken, "unknown state '" + name + "'");
            }
            DWORD value = 0;
            if (!ParseStateValue(StateKind::Render, *state, name, &value)) {
                return false;
            }
            // Render states keep their source order and are not merged, so a repeated state is
            // appended again.
            pass->renderStates.emplace_back(static_cast<D3DRENDERSTATETYPE>(*state), value);
        }
        return true;
    }

    // compile vs_2_0 Entry() ;  or NULL ;
    bool ParseShaderBinding(ShaderBinding* binding, const std::string& name) {
        // A NULL assignment leaves present set with entry and profile empty, which differs from a
        // pass that does not mention the shader. The strings are cleared because a pass may assign
        // the same shader twice, and the second assignment replaces the first.
        binding->present = true;
        binding->pos = Peek().pos;
        binding->entry.clear();
        binding->profile.clear();
        if (Peek().kind == TokenKind::Identifier && EqualNoCase(Peek().text, "NULL")) {
            Next();
            return Expect(';', "after a state assignment");
        }
        if (Peek().kind != TokenKind::Identifier || Peek().text != "compile") {
            return Fail(Peek(), "expected 'compile' or NULL for " + name);
        }
        Next();
        const Token& profileToken = Peek();
        if (!ExpectIdentifier(&binding->profile, "a shader profile")) {
            return false;
        }
        bool vertex = EqualNoCase(name, "VertexShader");
        // Checked before the table lookup, so "VertexShader = compile ps_2_0 ..." is reported as a
        // profile of the wrong kind and not as an unknown one.
        if (!StartsWithNoCase(binding->profile, vertex ? "vs_" : "ps_")) {
            return Fail(Peek(), "'" + binding->profile + "' is not a profile for " + name);
        }
        // Zero registers is how ProfileConstantRegisters says that it does not know the profile;
        // the count itself is not used here.
        if (ProfileConstantRegisters(binding->profile, vertex) == 0) {
            return Fail(profileToken, "unknown shader profile '" + binding->profile + "'");
        }
        // Moves the position from the start of the value to the entry point's name, so that it
        // marks the function being compiled. For NULL it stays at the start of the value.
        binding->pos = Peek().pos;
        if (!ExpectIdentifier(&binding->entry, "an entry point")) {
            return false;
        }
        if (!Expect('(', "after the entry point")) {
            return false;
        }
        if (!IsPunct(Peek(), ')')) {
            return Fail(Peek(), "arguments to a compiled entry point are not supported");
        }
        Next();
        return Expect(';', "after a state assignment");
    }

    // [SECTION] Directives
    bool ReadDirectives() {
        // Directives other than include and define are passed over here without an error. A
        // malformed one makes Run stop before any declaration is read.
        for (const Directive& directive : directives_) {
            if (directive.name == "include") {
                if (!ReadInclude(directive)) {
                    return false;
                }
            } else if (directive.name == "define") {
                if (!ReadDefine(directive)) {
                    return false;
                }
            }
        }
        return true;
    }

    // Records the directive without opening the file. For the text ' "a.fxh"' open is 1 and end is
    // 7, so the header is the 5 characters from index 2 on.
    bool ReadInclude(const Directive& directive) {
        std::string_view text = directive.text;
        size_t open = text.find_first_not_of(" \t");
        char close = open == std::string_view::npos ? '\0'
                     : text[open] == '"'            ? '"'
                     : text[open] == '<'            ? '>'
                                                    : '\0';
        // The search starts behind the opening character, since a quote would otherwise find
        // itself.
        size_t end = close ? text.find(close, open + 1) : std::string_view::npos;
        // The npos test comes first: when no opening character was found, open + 1 has no meaning
        // and must not decide the result. An end directly behind open is an empty name, which is
        // refused.
        if (end == std::string_view::npos || end == open + 1) {
            errors_->push_back({directive.pos, "expected \"file\" or <file> after #include"});
            return false;
        }
        IncludeDirective include;
        include.header = std::string(text.substr(open + 1, end - open - 1));
        // Keeps the conditional branches around the include, in the same form as for variables.
        include.condition = branches_[static_cast<size_t>(directive.branch)];
        include.pos = directive.pos;
        out_->includes.push_back(std::move(include));
        return true;
    }

    // Splits the directive's text into name, optional parameters and body. " SCALE(x, y) x * y"
    // gives the name SCALE, the parameters x and y, and the body " x * y".
    bool ReadDefine(const Directive& directive) {
        const std::string& text = directive.text;
        MacroDefinition macro;
        macro.pos = directive.pos;
        size_t at = text.find_first_not_of(" \t");
        if (at == std::string::npos ||
            !(std::isalpha(static_cast<unsigned char>(text[at])) || text[at] == '_')) {
            errors_->push_back({directive.pos, "expected a macro name after #define"});
            return false;
        }
        size_t nameEnd = at;
        while (nameEnd < text.size() &&
               (std::isalnum(static_cast<unsigned char>(text[nameEnd])) || text[nameEnd] == '_')) {
            ++nameEnd;
        }
        macro.name = text.substr(at, nameEnd - at);
        size_t body = nameEnd;
        // With a space between, as in "SCALE (x)", the macro has no parameters and "(x)" belongs
        // to its body.
        if (nameEnd < text.size() && text[nameEnd] == '(') {
            // A function-like macro: the '(' follows the name at once.
            macro.functionLike = true;
            size_t close = text.find(')', nameEnd);
            if (close == std::string::npos) {
                errors_->push_back({directive.pos, "expected ')' in the parameters of macro '" +
                                                       macro.name + "'"});
                return false;
            }
            std::string parameter;
            // The loop includes close itself, because the ')' is what stores the last parameter.
            // Spaces and tabs are dropped, and an empty parameter is not stored, so "F()" is
            // function-like with no parameters.
            for (size_t i = nameEnd + 1; i <= close; ++i) {
                char c = text[i];
                if (c == ',' || c == ')') {
                    if (!parameter.empty()) {
                        macro.parameters.push_back(parameter);
                    }
                    parameter.clear();
                } else if (c != ' ' && c != '\t') {
                    parameter += c;
                }
            }
            body = close + 1;
        }
        // The body keeps its leading space, and bodyPos is moved by the same number of characters
        // that were cut off. For " PI 3.14" the name ends at index 3, so the body is " 3.14" and
        // the column grows by 3. Changing one without the other would misplace positions in the
        // body.
        macro.body = text.substr(body);
        macro.bodyPos = directive.textPos;
        macro.bodyPos.column += static_cast<int>(body);
        out_->macros.push_back(std::move(macro));
        return true;
    }

    // Not modified after construction: the methods hold references to tokens across calls to Next.
    std::vector<Token> tokens_;
    std::vector<Directive> directives_;
    // Indexed by the branch number that tokens and directives carry.
    std::vector<ConditionPath> branches_;
    bool rowMajor_ = false; // the declaration being read was row_major
    // Struct names seen so far, added by ParseStruct and asked for by IsTypeName.
    std::set<std::string> structs_;
    // Index of the current token. Next does not let it pass the last one.
    size_t at_ = 0;
    size_t lastEnd_ = 0; // end of the last token taken
    // Borrowed, like errors_: both must outlive the parser.
    EffectSyntax* out_;
    std::vector<Diagnostic>* errors_;
};

} // namespace

// [SECTION] Profiles and entry

int ProfileConstantRegisters(std::string_view profile, bool vertex) {
    struct Profile {
        const char* name;
        int registers;
    };
    // Float constant registers per profile: vs_1_1 at least 96, the later
    // vertex profiles 256; ps_1_x 8, ps_2_x 32, ps_3_0 224.
    static constexpr Profile kVertex[] = {
        {"vs_1_1", 96}, {"vs_2_0", 256}, {"vs_2_a", 256}, {"vs_3_0", 256}};
    static constexpr Profile kPixel[] = {{"ps_1_1", 8},  {"ps_1_2", 8},  {"ps_1_3", 8},
                                         {"ps_1_4", 8},  {"ps_2_0", 32}, {"ps_2_a", 32},
                                         {"ps_2_b", 32}, {"ps_3_0", 224}};
    // Returns 0 when the name is not in the table. ParseShaderBinding depends on that to reject a
    // profile, so a new profile has to be added to its table before effects can use it. The
    // parameter is generic because the two tables are arrays of different lengths.
    auto find = [profile](const auto& table) {
        for (const Profile& known : table) {
            if (EqualNoCase(profile, known.name)) {
                return known.registers;
            }
        }
        return 0;
    };
    // The caller's choice of stage selects the table, so "ps_2_0" asked for as a vertex profile
    // gives 0.
    return vertex ? find(kVertex) : find(kPixel);
}

// Clears out first, then tokenises, then parses. On failure out may hold the part read before the
// error, so the result must be checked before out is used. The parser appends to errors without
// clearing it.
bool ParseEffectSyntax(std::string_view source, EffectSyntax* out,
                       std::vector<Diagnostic>* errors) {
    *out = EffectSyntax{};
    Lexed lexed;
    if (!Lex(source, &lexed, errors)) {
        return false;
    }
    // The tokens move into the parser, which leaves lexed of no further use here, while the source
    // is copied into out.
    Parser parser(source, std::move(lexed), out, errors);
    return parser.Run();
}

} // namespace rd::fx
