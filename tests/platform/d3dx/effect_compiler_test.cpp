#include "platform/d3dx/effect/effect_compiler.h"
#include "platform/d3dx/effect/effect_syntax.h"

#include "effect_test_files.h"

#include <gtest/gtest.h>

#ifndef ENABLE_HLSL
#define ENABLE_HLSL 1
#endif
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

namespace rd::fx {
namespace {

using test::ReadFixture;

// The GLSL must be GLSL 4.10 core that a driver takes: glslang's own GLSL
// front end checks it the way the device's driver will.
void ExpectValidGlsl(const std::string& glsl, ShaderStage stage) {
    EShLanguage language = stage == ShaderStage::Vertex ? EShLangVertex : EShLangFragment;
    glslang::TShader shader(language);
    const char* text = glsl.c_str();
    shader.setStrings(&text, 1);
    shader.setEnvInput(glslang::EShSourceGlsl, language, glslang::EShClientOpenGL, 100);
    shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
    EXPECT_TRUE(shader.parse(GetDefaultResources(), 410, false, EShMsgDefault))
        << shader.getInfoLog() << "\n"
        << glsl;
}

int NoSamplers(const std::string&) {
    return -1;
}

struct RoughStages {
    CompiledStage vertex;
    CompiledStage pixel;
};

RoughStages CompileRough() {
    EffectSyntax syntax;
    std::vector<Diagnostic> errors;
    std::string source = ReadFixture("rough.fx");
    EXPECT_TRUE(ParseEffectSyntax(source, &syntax, &errors));
    RoughStages stages;
    std::vector<std::string> messages;
    auto slot = [](const std::string& name) { return name == "SinTanSampler" ? 0 : -1; };
    EXPECT_TRUE(CompileStage(syntax.hlsl, "rough.fx", "VS", ShaderStage::Vertex, slot,
                             &stages.vertex, &messages))
        << (messages.empty() ? "" : messages[0]);
    EXPECT_TRUE(CompileStage(syntax.hlsl, "rough.fx", "PS", ShaderStage::Pixel, slot, &stages.pixel,
                             &messages))
        << (messages.empty() ? "" : messages[0]);
    return stages;
}

TEST(EffectCompiler, MeetsTheDeviceContract) {
    RoughStages stages = CompileRough();
    const std::string& vs = stages.vertex.glsl;
    const std::string& ps = stages.pixel.glsl;
    ASSERT_FALSE(vs.empty());
    ASSERT_FALSE(ps.empty());
    EXPECT_NE(vs.find("#version 410"), std::string::npos);
    // Inputs by semantic: POSITION 0, NORMAL 3.
    EXPECT_NE(vs.find("layout(location = 0) in vec4"), std::string::npos) << vs;
    EXPECT_NE(vs.find("layout(location = 3) in vec3"), std::string::npos) << vs;
    // The struct member with POSITION is the position built-in, in
    // Direct3D's clip space (no fix-up of ours).
    EXPECT_NE(vs.find("gl_Position = "), std::string::npos) << vs;
    EXPECT_EQ(vs.find("gl_Position.z = "), std::string::npos) << vs;
    // Varyings by semantic, so the stages meet though compiled apart.
    for (const char* varying : {"layout(location = 0) out vec3 rd_v_TEXCOORD0",
                                "layout(location = 2) out vec3 rd_v_TEXCOORD2"}) {
        EXPECT_NE(vs.find(varying), std::string::npos) << varying << "\n" << vs;
    }
    for (const char* varying : {"layout(location = 0) in vec3 rd_v_TEXCOORD0",
                                "layout(location = 2) in vec3 rd_v_TEXCOORD2"}) {
        EXPECT_NE(ps.find(varying), std::string::npos) << varying << "\n" << ps;
    }
    EXPECT_NE(vs.find("uniform VSConstants"), std::string::npos) << vs;
    EXPECT_NE(ps.find("uniform PSConstants"), std::string::npos) << ps;
    EXPECT_NE(ps.find("uniform sampler2D rd_s0;"), std::string::npos) << ps;
    EXPECT_EQ(stages.pixel.samplers, std::vector<std::string>{"SinTanSampler"});
    EXPECT_TRUE(stages.vertex.samplers.empty());
    ExpectValidGlsl(vs, ShaderStage::Vertex);
    ExpectValidGlsl(ps, ShaderStage::Pixel);
}

TEST(EffectCompiler, LaysOutGlobalsAsRegistersInBothStages) {
    RoughStages stages = CompileRough();
    ASSERT_EQ(stages.vertex.constants.size(), stages.pixel.constants.size());
    struct Expected {
        const char* name;
        std::uint32_t offset;
    };
    // mWVP takes registers 0-3, then one register per float4; A and B share one.
    const Expected expected[] = {{"mWVP", 0}, {"vLightPos", 64}, {"vCamPos", 80},
                                 {"A", 96},   {"B", 100},        {"vCol", 112}};
    ASSERT_EQ(stages.vertex.constants.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(stages.vertex.constants[i].name, expected[i].name);
        EXPECT_EQ(stages.vertex.constants[i].offset, expected[i].offset);
        EXPECT_EQ(stages.pixel.constants[i].offset, expected[i].offset);
    }
    const ConstantMember& wvp = stages.vertex.constants[0];
    EXPECT_TRUE(wvp.columnMajor); // HLSL's default packing
    EXPECT_EQ(wvp.rows, 4);
    EXPECT_EQ(wvp.cols, 4);
    EXPECT_EQ(wvp.matrixStride, 16u);
    EXPECT_EQ(stages.vertex.constantBytes, 128u);
}

TEST(EffectCompiler, RowMajorAndSmallMatricesKeepHlslShape) {
    const char* hlsl = "row_major float4x4 mRow;\nfloat4x3 mTall;\n"
                       "float4 VS(float4 p : POSITION) : POSITION "
                       "{ return mul(p, mRow) + float4(mul(p, mTall), 0); }\n";
    CompiledStage stage;
    std::vector<std::string> messages;
    ASSERT_TRUE(
        CompileStage(hlsl, "m.fx", "VS", ShaderStage::Vertex, NoSamplers, &stage, &messages))
        << messages.at(0);
    ASSERT_EQ(stage.constants.size(), 2u);
    EXPECT_FALSE(stage.constants[0].columnMajor);
    EXPECT_TRUE(stage.constants[1].columnMajor);
    EXPECT_EQ(stage.constants[1].rows, 4);
    EXPECT_EQ(stage.constants[1].cols, 3);
    // column_major float4x3: one register per column, three registers.
    EXPECT_EQ(stage.constants[1].offset, 64u);
    EXPECT_EQ(stage.constantBytes, 64u + 48u);
    ExpectValidGlsl(stage.glsl, ShaderStage::Vertex);
}

TEST(EffectCompiler, ReportsErrorsWithFileAndLine) {
    EffectSyntax syntax;
    std::vector<Diagnostic> errors;
    ASSERT_TRUE(ParseEffectSyntax(ReadFixture("broken.fx"), &syntax, &errors));
    CompiledStage stage;
    std::vector<std::string> messages;
    EXPECT_FALSE(CompileStage(syntax.hlsl, "broken.fx", "PS", ShaderStage::Pixel, NoSamplers,
                              &stage, &messages));
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].rfind("broken.fx(12): error: ", 0), 0u) << messages[0];
    EXPECT_NE(messages[0].find("undeclaredColour"), std::string::npos) << messages[0];
    for (const std::string& message : messages) {
        EXPECT_EQ(message.find("compilation errors"), std::string::npos) << message;
    }
}

TEST(EffectCompiler, RejectsSemanticsTheDeviceCannotFeed) {
    const char* hlsl = "float4 VS(float4 p : POSITION, float4 w : TANGENT) : POSITION "
                       "{ return p + w; }\n";
    CompiledStage stage;
    std::vector<std::string> messages;
    EXPECT_FALSE(
        CompileStage(hlsl, "s.fx", "VS", ShaderStage::Vertex, NoSamplers, &stage, &messages));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("TANGENT"), std::string::npos) << messages[0];
}

} // namespace
} // namespace rd::fx
