/*
 * Checks the parser that turns effect source into variables, samplers and techniques, plus a copy
 * of the text that holds only the HLSL. The parsing tests give ParseEffectSyntax a source, a fresh
 * EffectSyntax and an empty list of Diagnostics, then look at the syntax after success or the
 * errors after failure. The copy keeps the length and line breaks of the source, so a position in
 * it is also a position in the file. Some sources are written in the tests; others come from
 * rough.fx, whose line numbers are part of what is expected.
 */
#include "platform/d3dx/effect/effect_syntax.h"

#include "effect_test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace rd::fx {
namespace {

using test::ReadFixture;

// The pointer leads into syntax.variables, so it is valid only while syntax lives and that list is
// unchanged. Null means that no variable has the name.
const Variable* FindVariable(const EffectSyntax& syntax, const std::string& name) {
    for (const Variable& variable : syntax.variables) {
        if (variable.name == name) {
            return &variable;
        }
    }
    return nullptr;
}

TEST(EffectSyntax, ReadsTheD3D9StyleFixture) {
    std::string source = ReadFixture("rough.fx");
    ASSERT_FALSE(source.empty());
    EffectSyntax syntax;
    std::vector<Diagnostic> errors;
    // errors.front() is evaluated only when parsing fails, and relies on a failure leaving at
    // least one diagnostic.
    ASSERT_TRUE(ParseEffectSyntax(source, &syntax, &errors)) << errors.front().message;

    const Variable* wvp = FindVariable(syntax, "mWVP");
    ASSERT_NE(wvp, nullptr);
    EXPECT_EQ(wvp->base, BaseType::Float);
    EXPECT_EQ(wvp->rows, 4);
    EXPECT_EQ(wvp->cols, 4);
    EXPECT_EQ(wvp->semantic, "WORLDVIEWPROJECTION");
    EXPECT_EQ(wvp->pos.line, 5);

    const Variable* light = FindVariable(syntax, "vLightPos");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->defaults, (std::vector<float>{-0.6f, 2.2f, -2.0f, 0.0f}));
    ASSERT_EQ(light->annotations.size(), 1u);
    EXPECT_EQ(light->annotations[0].name, "UIName");
    // A string annotation is held in text and a numeric one in numbers, as UIMax shows below.
    EXPECT_EQ(light->annotations[0].text, "Light direction");

    const Variable* a = FindVariable(syntax, "A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->defaults, std::vector<float>{1.0f});
    ASSERT_EQ(a->annotations.size(), 2u);
    EXPECT_EQ(a->annotations[1].name, "UIMax");
    EXPECT_EQ(a->annotations[1].numbers, std::vector<float>{1.0f});
    EXPECT_EQ(a->annotations[1].pos.line, 8);

    const Variable* colour = FindVariable(syntax, "vCol");
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->defaults, (std::vector<float>{0.8f, 0.7f, 0.6f, 1.0f}));
    // A variable without an initialiser has an empty list, not a list of zeros.
    EXPECT_TRUE(FindVariable(syntax, "vCamPos")->defaults.empty());

    const Variable* texture = FindVariable(syntax, "tSinTan");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->base, BaseType::Texture);
    EXPECT_EQ(texture->annotations.size(), 1u);

    ASSERT_EQ(syntax.samplers.size(), 1u);
    const Sampler& sampler = syntax.samplers[0];
    EXPECT_EQ(sampler.name, "SinTanSampler");
    EXPECT_EQ(sampler.texture, "tSinTan");
    EXPECT_EQ(sampler.pos.line, 14);
    using State = std::pair<D3DSAMPLERSTATETYPE, DWORD>;
    // The comparison includes the order, so the parser has to keep the states in sequence. The
    // texture is held in sampler.texture and has no entry here.
    EXPECT_EQ(sampler.states, (std::vector<State>{{D3DSAMP_MINFILTER, D3DTEXF_LINEAR},
                                                  {D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},
                                                  {D3DSAMP_MIPFILTER, D3DTEXF_NONE},
                                                  {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP},
                                                  {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP}}));

    ASSERT_EQ(syntax.techniques.size(), 1u);
    const Technique& technique = syntax.techniques[0];
    EXPECT_EQ(technique.name, "TShader");
    ASSERT_EQ(technique.passes.size(), 1u);
    const Pass& pass = technique.passes[0];
    EXPECT_EQ(pass.name, "P0");
    EXPECT_EQ(pass.vertexShader.profile, "vs_1_1");
    EXPECT_EQ(pass.vertexShader.entry, "VS");
    EXPECT_EQ(pass.pixelShader.profile, "ps_2_0");
    EXPECT_EQ(pass.pixelShader.entry, "PS");
    using RenderState = std::pair<D3DRENDERSTATETYPE, DWORD>;
    EXPECT_EQ(pass.renderStates, (std::vector<RenderState>{{D3DRS_ZENABLE, D3DZB_TRUE},
                                                           {D3DRS_CULLMODE, D3DCULL_CCW}}));
}

// The HLSL handed on has the file's shape: same length, line breaks in the
// same places, the HLSL itself untouched and every effect construct gone.
TEST(EffectSyntax, BlanksEffectConstructsKeepingPositions) {
    std::string source = ReadFixture("rough.fx");
    EffectSyntax syntax;
    std::vector<Diagnostic> errors;
    ASSERT_TRUE(ParseEffectSyntax(source, &syntax, &errors));
    const std::string& hlsl = syntax.hlsl;
    ASSERT_EQ(hlsl.size(), source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        // A line break may neither vanish nor appear, and other bytes are either kept or turned
        // into spaces. This lets a compiler message about the HLSL carry the right line and column
        // of the effect file.
        ASSERT_EQ(source[i] == '\n', hlsl[i] == '\n') << "at byte " << i;
        ASSERT_TRUE(hlsl[i] == source[i] || hlsl[i] == ' ') << "at byte " << i;
    }
    // The file's opening comment names constructs too; look past it.
    size_t code = source.find("float4x4");
    for (const char* gone : {"sampler_state", "technique", "texture", "UIName", "compile",
                             "ResourceType", "CullMode"}) {
        EXPECT_EQ(hlsl.find(gone, code), std::string::npos) << gone;
    }
    for (const char* kept :
         {"float4x4 mWVP : WORLDVIEWPROJECTION;", "sampler SinTanSampler",
          "= {-0.6f, 2.2f, -2.0f, 0.0f};", "float A ", "Out.Pos = mul(Pos, mWVP);",
          "tex2D(SinTanSampler, float2((NL + 1) * 0.5, (NV + 1) * 0.5))"}) {
        EXPECT_NE(hlsl.find(kept), std::string::npos) << kept;
    }
}

TEST(EffectSyntax, ReadsValueForms) {
    const char* source = R"(
static const float kScale = 2.0;
float3 vNeg = -1;
int iCount = 0x10;
bool bOn = true;
float2x3 mSmall = { 1, 2, 3, 4, 5, 6 };
matrix<float, 2, 2> mTemplated;
float fComputed = 1.0 + 2.0;
float fA = 1, fB = 2.5e1;
string sName = "not for the shader";
float4 vArr[3];
technique { pass { VertexShader = NULL; ColorWriteEnable = RED | GREEN | 8; BlendOp = D3DBLENDOP_MAX; DepthBias = -0.5; } }
)";
    EffectSyntax syntax;
    std::vector<Diagnostic> errors;
    ASSERT_TRUE(ParseEffectSyntax(source, &syntax, &errors)) << errors.front().message;
    // A static global is still listed among the variables, but not as a uniform.
    EXPECT_FALSE(FindVariable(syntax, "kScale")->uniform);
    // One value for a float3 stays one value; the parser does not spread it over the three
    // components. Integers and booleans are held as floats too, so 0x10 becomes 16 and true
    // becomes 1.
    EXPECT_EQ(FindVariable(syntax, "vNeg")->defaults, std::vector<float>{-1.0f});
    EXPECT_EQ(FindVariable(syntax, "iCount")->defaults, std::vector<float>{16.0f});
    EXPECT_EQ(FindVariable(syntax, "iCount")->base, BaseType::Int);
    EXPECT_EQ(FindVariable(syntax, "bOn")->defaults, std::vector<float>{1.0f});
    const Variable* small = FindVariable(syntax, "mSmall");
    EXPECT_EQ(small->rows, 2);
    EXPECT_EQ(small->cols, 3);
    EXPECT_EQ(small->defaults, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(FindVariable(syntax, "mTemplated")->rows, 2);
    // An expression is accepted but not worked out: 1.0 + 2.0 leaves no default, rather than 3.
    EXPECT_TRUE(FindVariable(syntax, "fComputed")->defaults.empty());
    EXPECT_EQ(FindVariable(syntax, "fB")->defaults, std::vector<float>{25.0f});
    EXPECT_EQ(FindVariable(syntax, "vArr")->arraySize, 3);
    EXPECT_EQ(FindVariable(syntax, "sName")->base, BaseType::String);
    EXPECT_EQ(syntax.hlsl.find("not for the shader"), std::string::npos);

    ASSERT_EQ(syntax.techniques.size(), 1u);
    EXPECT_TRUE(syntax.techniques[0].name.empty());
    const Pass& pass = syntax.techniques[0].passes.at(0);
    // An assignment of NULL counts as present, with no entry point to compile.
    EXPECT_TRUE(pass.vertexShader.present);
    EXPECT_TRUE(pass.vertexShader.entry.empty());
    ASSERT_EQ(pass.renderStates.size(), 3u);
    // RED is 1 and GREEN is 2, so together with 8 the mask is 11.
    EXPECT_EQ(pass.renderStates[0].second, 1u | 2u | 8u);
    EXPECT_EQ(pass.renderStates[1].second, static_cast<DWORD>(D3DBLENDOP_MAX));
    // Direct3D 9 takes a float state such as DepthBias as the bit pattern of the float in a DWORD.
    // -0.5 is therefore expected as 0xBF000000, not as a converted integer.
    float bias = -0.5f;
    DWORD bits = 0;
    std::memcpy(&bits, &bias, sizeof bits);
    EXPECT_EQ(pass.renderStates[2].second, bits);
}

// Line and column count from 1. For a missing token the place is that of the token found instead:
// without a semicolon after <t>, the error is at the closing brace, column 43. An unclosed comment
// or function body is reported where it began, but a file that ends inside a pass is reported at
// its end.
struct BadCase {
    const char* source;
    int line;
    int column;
    const char* fragment; // part of the message
};

TEST(EffectSyntax, ReportsFaultsWithTheirPlace) {
    const BadCase cases[] = {
        {"technique T {\n pass P {\n  Bogus = 1;\n }\n}\n", 3, 3, "unknown state 'Bogus'"},
        {"technique T { pass P {\n CullMode = SIDEWAYS; } }", 2, 13, "not a value of 'CullMode'"},
        {"sampler s = sampler_state {\n  MinFilter = LINEAR;\n  Wobble = 2;\n};", 3, 3,
         "unknown sampler state"},
        {"texture t;\nsampler s = sampler_state { Texture = <t> };", 2, 43, "expected ';'"},
        {"technique T { pass P { VertexShader = compile ps_2_0 VS(); } }", 1, 54,
         "not a profile for VertexShader"},
        {"technique T { pass P {\n PixelShader = compile ps_2_0 PS(1); } }", 2, 34, "arguments"},
        {"technique T {\n pass P {\n", 3, 1, "end of the file"},
        {"float4 v < string s = \"x\"; ;", 1, 28, "annotation"},
        {"float f;\n/* never closed\n", 2, 1, "unterminated comment"},
        {"float4 VS() : POSITION { return 0;\n", 1, 24, "no matching '}'"},
        {"technique T { pass P { ZEnable[0] = TRUE; } }", 1, 24, "indexed state"},
        // Beyond a 32-bit integer either way (the sanitizer build catches the
        // conversion of a value out of range).
        {"technique T { pass P { ZEnable = -4444444444; } }", 1, 34, "not a value of 'ZEnable'"},
        {"technique T { pass P { ZEnable = 4444444444; } }", 1, 34, "not a value of 'ZEnable'"},
    };
    for (const BadCase& bad : cases) {
        EffectSyntax syntax;
        std::vector<Diagnostic> errors;
        EXPECT_FALSE(ParseEffectSyntax(bad.source, &syntax, &errors)) << bad.source;
        // An assertion, because the checks below index errors[0]. Only the first error is
        // compared, so others may follow it.
        ASSERT_FALSE(errors.empty()) << bad.source;
        EXPECT_EQ(errors[0].pos.line, bad.line) << bad.source;
        EXPECT_EQ(errors[0].pos.column, bad.column) << bad.source;
        EXPECT_NE(errors[0].message.find(bad.fragment), std::string::npos)
            << bad.source << " gave: " << errors[0].message;
    }
}

TEST(EffectSyntax, FormatsDiagnosticsAsTheEffectCompilerDoes) {
    EXPECT_EQ(FormatDiagnostic("hlsl.fx", {{12, 5}, "unknown state 'Bogus'"}),
              "hlsl.fx(12,5): error: unknown state 'Bogus'");
}

// Every prefix of a real effect file either reads or fails cleanly (the
// sanitizer build catches reads past the end).
TEST(EffectSyntax, SurvivesEveryTruncation) {
    std::string source = ReadFixture("rough.fx");
    // Runs from the empty text to the whole file, so each token is also cut at each of its bytes.
    for (size_t length = 0; length <= source.size(); ++length) {
        // A separate copy, so the rest of the file does not follow the prefix in memory, where a
        // read past the end would go unnoticed.
        std::string prefix = source.substr(0, length);
        EffectSyntax syntax;
        std::vector<Diagnostic> errors;
        bool ok = ParseEffectSyntax(prefix, &syntax, &errors);
        // Refusing a prefix is fine, but refusing it without a diagnostic is not.
        ASSERT_TRUE(ok || !errors.empty()) << "length " << length;
        if (ok) {
            ASSERT_EQ(syntax.hlsl.size(), prefix.size());
        }
    }
}

} // namespace
} // namespace rd::fx
