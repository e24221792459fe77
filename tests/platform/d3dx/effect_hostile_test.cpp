// Hostile effect files through D3DXCreateEffectFromFile: each ends in the
// effect compiler's refusal (file(line,col): error …) with its code, never a
// crash, a hang or memory without bound; and what a D3D9 effect compiler
// accepts (a byte-order mark, includes beside the effect) is accepted.
#include "effect_device.h"
#include "effect_test_files.h"
#include "platform/d3dx/d3dx9.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace rd::fx {
namespace {

using test::MakeEffectDevice;

// Globals, the two entry points and a technique around what a row adds.
std::string Effect(const std::string& extra, const std::string& ps = "ps_2_0") {
    return "float4x4 mWVP;\n" + extra +
           "\nfloat4 VS(float4 p : POSITION) : POSITION { return mul(p, mWVP); }\n"
           "float4 PS() : COLOR { return float4(1, 0, 0, 1); }\n"
           "technique T { pass P { VertexShader = compile vs_2_0 VS();\n"
           "    PixelShader = compile " +
           ps + " PS(); } }\n";
}

std::string Repeat(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += text;
    }
    return out;
}

// float4 PS reading what `body` computes, at the nesting the row gives.
std::string PixelShaderOf(const std::string& body) {
    return "float4x4 mWVP;\n"
           "float4 VS(float4 p : POSITION) : POSITION { return mul(p, mWVP); }\n"
           "float4 PS() : COLOR {\n" +
           body +
           "\n}\n"
           "technique T { pass P { VertexShader = compile vs_2_0 VS();\n"
           "    PixelShader = compile ps_2_0 PS(); } }\n";
}

// Each macro names the one before it twice, so Dn expands to 2^n copies of 1.0: D3 gives 8, and
// D29 gives 536870912 from less than a kilobyte of text. The result has one line for each macro.
std::string DoublingMacros(int count) {
    std::string text = "#define D0 1.0\n";
    for (int i = 1; i < count; ++i) {
        text += "#define D" + std::to_string(i) + " D" + std::to_string(i - 1) + " + D" +
                std::to_string(i - 1) + "\n";
    }
    return text;
}

// Each test gets its own device and its own temporary folder. Write puts files in the folder, and
// Create loads one of them as an effect and hands back the result with its messages. The Null
// renderer is enough, since these tests draw nothing.
class EffectHostileTest : public ::testing::Test {
protected:
    void SetUp() override {
        device_ = MakeEffectDevice(d3d9::RendererKind::Null);
        ASSERT_NE(device_, nullptr);
        // mkdtemp overwrites the six X characters in place with a unique suffix, so the pattern
        // has to be a writable string and holds the folder's real name only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "rd-hostile-XXXXXX");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        // TearDown runs even when an assertion in SetUp has failed, so the device may be null
        // here.
        if (device_) {
            device_->Release();
        }
        // remove_all deletes symbolic links without following them, so the links that tests make
        // to /dev/zero and /etc/hostname leave their targets alone.
        std::filesystem::remove_all(folder_);
    }

    std::string Write(const std::string& name, const std::string& text) {
        std::filesystem::path path = folder_ / name;
        // A name may hold a subfolder, such as sub/a.fxh; a folder that exists already is no
        // error.
        std::filesystem::create_directories(path.parent_path());
        // Binary mode keeps the bytes as given, and an older file of the same name is replaced.
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a caller loads it.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // The effect's HRESULT, with its messages in *text.
    HRESULT Create(const std::string& path, std::string* text, ID3DXEffect** kept = nullptr) {
        ID3DXEffect* effect = nullptr;
        ID3DXBuffer* errors = nullptr;
        HRESULT hr = D3DXCreateEffectFromFile(device_, path.c_str(), nullptr, nullptr, 0, nullptr,
                                              &effect, &errors);
        text->clear();
        if (errors) {
            *text = static_cast<const char*>(errors->GetBufferPointer());
            errors->Release();
        }
        // A caller that passes kept takes over the effect's reference and has to release it;
        // otherwise it is released here. When no effect comes back, *kept is not written, so the
        // caller sets it to null beforehand.
        if (effect && kept) {
            *kept = effect;
        } else if (effect) {
            effect->Release();
        }
        return hr;
    }

    IDirect3DDevice9* device_ = nullptr;
    // Files written for one table row are still here for later rows, so a row about a missing
    // include needs a name that no earlier row has written.
    std::filesystem::path folder_;
};

struct HostileCase {
    const char* what;
    // A function, so the text is built or read from its fixture only when the loop reaches the
    // row, and the large texts do not all exist at once.
    std::function<std::string()> source;
    // Files beside the effect (name, text), written first.
    std::vector<std::pair<std::string, std::string>> beside;
    HRESULT expected;
    const char* message; // in the error buffer, after "fx.fx" unless it names another file
};

TEST_F(EffectHostileTest, RefusesWithTheCompilersMessage) {
    const HostileCase cases[] = {
        // Crashed the HLSL front end.
        {"global declared twice, other type",
         [] { return Effect("float4 vCol;\nfloat vCol;"); },
         {},
         D3DXERR_INVALIDDATA,
         "fx.fx(3,7): error: redefinition of 'vCol'"},
        {"syntax error in an unused function",
         [] {
             return Effect("struct VSOutput { float4 p : POSITION; };\n"
                           "VSOutput VSX(float1 Pos) { mul(Pos, mWVP) or }");
         },
         {},
         D3DXERR_INVALIDDATA,
         "fx.fx: error: the shader compiler crashed (Segmentation fault) while compiling VS, PS"},
        // Found by the compile-path fuzz target: the same fault through other doors.
        {"global declared after a function declaration",
         [] { return Effect("float4 F(float4 p), mWVP;"); },
         {},
         D3DXERR_INVALIDDATA,
         "fx.fx(2,21): error: redefinition of 'mWVP' (first declared at "},
        {"global declared after a struct",
         [] { return Effect("struct S { float4 a; } vCol;\nfloat vCol;"); },
         {},
         D3DXERR_INVALIDDATA,
         "fx.fx(3,7): error: redefinition of 'vCol'"},
        {"entry point parameter without a name",
         [] {
             return "float4 VS(float4 : POSITION) : POSITION { return 0; }\n"
                    "float4 PS() : COLOR { return 1; }\n"
                    "technique T { pass P { VertexShader = compile vs_2_0 VS();\n"
                    "    PixelShader = compile ps_2_0 PS(); } }\n";
         },
         {},
         D3DXERR_INVALIDDATA,
         "fx.fx(1,11): error: parameter 1 of 'VS' has no name"},
        {"constant buffer",
         [] { return Effect("cbuffer B { float4 vCol; };"); },
         {},
         D3DXERR_INVALIDDATA,
         "fx.fx(2,1): error: cbuffer is not a Direct3D 9 construct"},
        // The fuzz target's reproducers, minimised (fixtures/effect/hostile).
        {"global after a function's parameters",
         [] { return test::ReadFixture("hostile/global_after_parameters.fx"); },
         {},
         D3DXERR_INVALIDDATA,
         "fx.fx(8,23): error: expected '{' or ';' after the parameters of 'VS'"},
        {"empty parameter",
         [] { return test::ReadFixture("hostile/empty_parameter.fx"); },
         {},
         D3DXERR_INVALIDDATA,
         "fx.fx(3,25): error: parameter 2 of 'V' is empty"},
        {"sampler type in an expression",
         [] { return test::ReadFixture("hostile/sampler_in_expression.fx"); },
         {},
         D3DXERR_INVALIDDATA,
         "fx.fx(1,17): error: expected a name after 'sampler'"},
        {"bracket left open in a parameter",
         [] { return test::ReadFixture("hostile/open_bracket_in_parameter.fx"); },
         {},
         D3DXERR_INVALIDDATA,
         "fx.fx(1,18): error: ')' closes no bracket of its kind"},
        // Still faults inside glslang (no check before it can know which
        // names a function declares): the compile worker reports it.
        {"increment of an undeclared name",
         [] { return test::ReadFixture("hostile/increment_of_undeclared.fx"); },
         {},
         D3DXERR_INVALIDDATA,
         "fx.fx: error: the shader compiler crashed (Segmentation fault) while compiling VS; the "
         "file holds something it cannot compile"},
        // Stack overflow.
        {"5000 nested parentheses",
         [] {
             // 'return ' fills seven columns, so the 64th parenthesis is at column 71. The brace
             // of PS is the first level, which makes that parenthesis the 65th.
             return PixelShaderOf("return " + Repeat("(", 5000) + "1" + Repeat(")", 5000) + ";");
         },
         {},
         D3DXERR_INVALIDDATA,
         "fx.fx(4,71): error: brackets nested more than 64 deep"},
        {"100000 nested blocks",
         [] { return PixelShaderOf(Repeat("{", 100000) + Repeat("}", 100000) + " return 1;"); },
         {},
         D3DXERR_INVALIDDATA,
         "fx.fx(4,64): error: brackets nested more than 64 deep"},
        {"nesting through a macro",
         [] {
             return "#define P(x) " + Repeat("(", 1000) + "x" + Repeat(")", 1000) + "\n" +
                    PixelShaderOf("return P(P(P(P(P(1)))));");
         },
         {},
         D3DXERR_INVALIDDATA,
         "fx.fx(5,8): error: brackets nested more than 64 deep"},
        // Memory.
        {"array of a billion registers, used",
         [] { return PixelShaderOf("return big[7];").insert(0, "float4 big[1000000000];\n"); },
         {},
         D3DXERR_INVALIDDATA,
         "fx.fx(1,12): error: array size or index 1000000000 is more than the 256 constant "
         "registers"},
        {"array beyond vs_2_0's 256 registers",
         [] { return Effect("float4 big[100000];"); },
         {},
         D3DXERR_INVALIDDATA,
         "fx.fx(2,12): error: array size or index 100000"},
        {"array size through a macro",
         [] { return Effect("#define N 100000\nfloat4 big[N];"); },
         {},
         D3DXERR_INVALIDDATA,
         "fx.fx(3,12): error: array size or index N"},
        {"matrix array beyond 256 registers",
         [] { return Effect("float4x4 bones[100];"); },
         {},
         D3DXERR_INVALIDDATA,
         "fx.fx(2,10): error: 'bones' needs 400 constant registers; vs_2_0 has 256"},
        {"ps_2_0 reading 40 registers",
         [] {
             // Each float4 takes one register, so the 40 exceed the 32 of ps_2_0 while the array
             // fits the 256 of vs_2_0. The load has to fail on what PS reads, and the error is
             // placed at PS in the compile statement.
             return "float4 many[40];\n"
                    "float4 VS(float4 p : POSITION) : POSITION { return p; }\n"
                    "float4 PS() : COLOR { float4 s = 0; for (int i = 0; i < 40; ++i) s += "
                    "many[i]; return s; }\n"
                    "technique T { pass P { VertexShader = compile vs_2_0 VS();\n"
                    "    PixelShader = compile ps_2_0 PS(); } }\n";
         },
         {},
         D3DXERR_INVALIDDATA,
         "fx.fx(5,34): error: PS reads globals of 40 constant registers; ps_2_0 has 32"},
        // Expansion.
        {"30 chained doubling macros",
         [] { return PixelShaderOf("return D29;").insert(0, DoublingMacros(30)); },
         {},
         D3DXERR_INVALIDDATA,
         "fx.fx(34,8): error: the macros expand the file to more than 4194304 tokens"},
        {"doubling function-like macros",
         [] {
             // The growth of DoublingMacros again, through arguments: Fn(x) becomes 2^n copies of
             // x, over 500 billion for F39.
             std::string text = "#define F0(x) x\n";
             for (int i = 1; i < 40; ++i) {
                 text += "#define F" + std::to_string(i) + "(x) F" + std::to_string(i - 1) +
                         "(x) + F" + std::to_string(i - 1) + "(x)\n";
             }
             return text + PixelShaderOf("return F39(1);");
         },
         {},
         D3DXERR_INVALIDDATA,
         "error: the macros expand the file to more than"},
        {"macros nested 200 deep",
         [] {
             // Each macro expands to just one other name, so the text never grows and the token
             // limit cannot stop it. M199 takes 199 steps to reach M0, which is a matter for the
             // limit on depth.
             std::string text = "#define M0 1\n";
             for (int i = 1; i < 200; ++i) {
                 text += "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + "\n";
             }
             return text + PixelShaderOf("return M199;");
         },
         {},
         D3DXERR_INVALIDDATA,
         "error: macros nested more than 64 deep"},
        // Acceptance unlike a D3D9 compiler.
        {"unknown profile",
         [] { return Effect("", "ps_9_9"); },
         {},
         D3DXERR_INVALIDDATA,
         "fx.fx(6,27): error: unknown shader profile 'ps_9_9'"},
        {"include leaving the folder",
         [] { return Effect("#include \"../x.fxh\""); },
         {},
         D3DXERR_INVALIDDATA,
         "fx.fx(2,1): error: cannot include '../x.fxh': a path that leaves the folder"},
        {"include by absolute path",
         [] { return Effect("#include \"/etc/passwd\""); },
         {},
         D3DXERR_INVALIDDATA,
         "fx.fx(2,1): error: cannot include '/etc/passwd': an absolute path"},
        {"include of a missing file",
         [] { return Effect("#include <none.fxh>"); },
         {},
         D3DXERR_INVALIDDATA,
         "fx.fx(2,1): error: cannot include 'none.fxh': No such file"},
        {"missing include in a branch taken",
         [] { return Effect("#define XBOX\n#ifdef XBOX\n#include \"absent.fxh\"\n#endif"); },
         {},
         D3DXERR_INVALIDDATA,
         "fx.fx(4): error: '#include' : Could not process include directive"},
        {"include that includes itself 17 deep", [] { return Effect("#include \"i0.fxh\""); },
         [] {
             // The call at the end runs this lambda while the table is made, unlike the source
             // functions. Files i0 to i16 each include the next. The effect's own include of i0 is
             // level 1, so i15 sits at level 16 and its include of i16 is the one refused.
             std::vector<std::pair<std::string, std::string>> files;
             for (int i = 0; i < 17; ++i) {
                 files.emplace_back("i" + std::to_string(i) + ".fxh",
                                    "#include \"i" + std::to_string(i + 1) + ".fxh\"\n");
             }
             files.emplace_back("i17.fxh", "float4 deep;\n");
             return files;
         }(),
         D3DXERR_INVALIDDATA, "i15.fxh(1,1): error: includes nest more than 16 deep"},
        {"redefinition across an include",
         [] { return Effect("#include \"g.fxh\"\nfloat vCol;"); },
         {{"g.fxh", "float4 vCol;\n"}},
         D3DXERR_INVALIDDATA,
         "g.fxh(1,8): error: redefinition of 'vCol' (first declared at "},
    };
    for (const HostileCase& row : cases) {
        SCOPED_TRACE(row.what);
        for (const auto& [name, text] : row.beside) {
            Write(name, text);
        }
        std::string path = Write("fx.fx", row.source());
        std::string text;
        EXPECT_EQ(Create(path, &text), row.expected);
        std::string message = row.message;
        // The compiler reports full paths, so a message that begins with a file name gets the
        // folder in front. Joining only puts a separator between the two; dots and slashes later
        // in the message, as in '../x.fxh', stay as they are. Messages that begin with 'error:'
        // are matched as they stand and leave the place open.
        if (message.rfind("fx.fx", 0) == 0 || message.rfind("i15", 0) == 0 ||
            message.rfind("g.fxh", 0) == 0) {
            message = (folder_ / message).string();
        }
        EXPECT_NE(text.find(message), std::string::npos) << text;
    }
}

// Not regular files: refused at once, never read or waited on.
TEST_F(EffectHostileTest, RefusesWhatIsNotARegularFile) {
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so a loader
    // that did so would hang. /dev/zero never ends, so one that read to the end of the file would
    // fill memory.
    std::string fifo = (folder_ / "fifo.fx").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder_ / "zero.fx");
    for (const std::string& path : {fifo, (folder_ / "zero.fx").string()}) {
        std::string text;
        // E_FAIL means that the file could not be read at all; D3DXERR_INVALIDDATA is for an
        // effect that was read and refused.
        EXPECT_EQ(Create(path, &text), E_FAIL) << path;
        EXPECT_NE(text.find(path + ": error: cannot read the effect file '" + path +
                            "': not a regular file"),
                  std::string::npos)
            << text;
    }
    // An include may not reach out of the effect's folder through a link.
    std::filesystem::create_symlink("/etc/hostname", folder_ / "link.fxh");
    std::string text;
    // The name link.fxh is not absolute and holds no '..', so it can be refused only by looking at
    // where the link leads. The effect itself is a regular file, hence D3DXERR_INVALIDDATA.
    EXPECT_EQ(Create(Write("fx.fx", Effect("#include \"link.fxh\"")), &text), D3DXERR_INVALIDDATA);
    EXPECT_NE(text.find("cannot include 'link.fxh': it lies outside the effect's folder"),
              std::string::npos)
        << text;
}

// What a D3D9 effect compiler accepts.
TEST_F(EffectHostileTest, AcceptsWhatADirect3D9CompilerAccepts) {
    // Each source ends in a technique T, which the loop looks up. In the guard row both includes
    // name sub/a.fxh, once with backslashes and once with a slash, so B would be defined twice
    // without the guard; b.fxh is found in sub, beside its includer. In the #ifdef WIDE row WIDE
    // is not defined, which leaves one declaration, float vCol.
    const struct {
        const char* what;
        std::string source;
        std::vector<std::pair<std::string, std::string>> beside;
    } cases[] = {
        {"a byte-order mark", "\xEF\xBB\xBF" + Effect(""), {}},
        {"an include beside the effect, with a global and a function",
         "#include \"extra.fxh\"\n" + PixelShaderOf("return Tint();"),
         {{"extra.fxh", "float4 vTint = {1, 0, 0, 1};\nfloat4 Tint() { return vTint; }\n"}}},
        {"a nested include relative to its includer, with a guard",
         "#include \"sub\\\\a.fxh\"\n#include \"sub/a.fxh\"\n" + PixelShaderOf("return B();"),
         {{"sub/a.fxh", "#ifndef A_FXH\n#define A_FXH\n#include \"b.fxh\"\n#endif\n"},
          {"sub/b.fxh", "float4 B() { return 1; }\n"}}},
        {"one global in two branches of #if",
         "#ifdef WIDE\nfloat4 vCol;\n#else\nfloat vCol;\n#endif\n" + PixelShaderOf("return vCol;"),
         {}},
        {"a macro that refers to itself", "#define X X\n" + Effect("float X;"), {}},
        {"an include of a missing file in a branch not taken",
         "#ifdef XBOX\n#include \"absent.fxh\"\n#endif\n" + Effect(""),
         {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        for (const auto& [name, text] : row.beside) {
            Write(name, text);
        }
        std::string text;
        ID3DXEffect* effect = nullptr;
        EXPECT_EQ(Create(Write("ok.fx", row.source), &text, &effect), S_OK) << text;
        if (effect) {
            // S_OK alone would not show that the effect's content got through; finding T does.
            EXPECT_NE(effect->GetTechniqueByName("T"), nullptr);
            effect->Release();
        }
    }
}

} // namespace
} // namespace rd::fx
