#include "platform/d3dx/effect/effect_compiler.h"
#include "platform/d3dx/effect/effect_syntax.h"
#include "platform/d3dx/effect/effect_worker.h"

#include "effect_test_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <unistd.h>

#ifndef ENABLE_HLSL
#define ENABLE_HLSL 1
#endif
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#if defined(__SANITIZE_ADDRESS__)
#define RD_TEST_SANITIZED 1
#endif

namespace rd::fx {
namespace {

using test::ReadFixture;

// Whether the process maps the shader compiler's module, as the kernel's
// list of its mappings says.
bool MapsShaderModule(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find("/librd_shader_compiler.so") != std::string::npos;
}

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

// A long function: glslang's tree for it needs far more than 1 MiB.
ShaderSource LongFunction() {
    ShaderSource large{"float4 VS(float4 p : POSITION) : POSITION {\n", "w.fx", {}};
    for (int i = 0; i < 20000; ++i) {
        large.hlsl += "    p = p * 1.0001 + 0.5;\n";
    }
    large.hlsl += "    return p;\n}\n";
    return large;
}

WorkerLimits OneMebibyte() {
    WorkerLimits limits;
    limits.memoryBytes = 1u << 20;
    return limits;
}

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

// The worker's reply carries everything an in-process compile gives.
TEST(EffectCompilerWorker, GivesWhatTheCompilerGivesInProcess) {
    RoughStages direct = CompileRough();
    EffectSyntax syntax;
    std::vector<Diagnostic> errors;
    ASSERT_TRUE(ParseEffectSyntax(ReadFixture("rough.fx"), &syntax, &errors));
    ShaderSource source{syntax.hlsl, "rough.fx", {}};
    const SamplerSlots slot{{{"SinTanSampler", 0}}};
    std::vector<StageResult> results;
    std::vector<std::string> messages;
    ASSERT_TRUE(CompileStagesIsolated(source,
                                      {{"VS", ShaderStage::Vertex}, {"PS", ShaderStage::Pixel}},
                                      slot, WorkerLimits{}, &results, &messages));
    ASSERT_EQ(results.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const CompiledStage& want = i == 0 ? direct.vertex : direct.pixel;
        const CompiledStage& got = results[i].stage;
        EXPECT_TRUE(results[i].ok);
        EXPECT_EQ(got.glsl, want.glsl);
        EXPECT_EQ(got.constantBytes, want.constantBytes);
        EXPECT_EQ(got.usedRegisters, want.usedRegisters);
        EXPECT_EQ(got.samplers, want.samplers);
        ASSERT_EQ(got.constants.size(), want.constants.size());
        for (size_t m = 0; m < got.constants.size(); ++m) {
            EXPECT_EQ(got.constants[m].name, want.constants[m].name);
            EXPECT_EQ(got.constants[m].offset, want.constants[m].offset);
            EXPECT_EQ(got.constants[m].columnMajor, want.constants[m].columnMajor);
            EXPECT_EQ(got.constants[m].arraySize, want.constants[m].arraySize);
        }
    }
    // The pixel shader reads A, B and vCol, a register each.
    EXPECT_EQ(results[1].stage.usedRegisters, 3u);
    // A stage that does not compile is a result with its messages.
    ASSERT_TRUE(CompileStagesIsolated(source, {{"Missing", ShaderStage::Vertex}}, slot,
                                      WorkerLimits{}, &results, &messages));
    EXPECT_FALSE(results.at(0).ok);
}

// A child that ends badly is a compile failure naming the file and the
// entry points, whatever the way it ended.
TEST(EffectCompilerWorker, ReportsAChildThatEndsBadly) {
    ShaderSource source{"float4 VS(float4 p : POSITION) : POSITION { return p; }\n", "w.fx", {}};
    WorkerLimits noTime;
    noTime.seconds = 0;
    WorkerLimits tinyReply;
    tinyReply.replyBytes = 16;
    [[maybe_unused]] const ShaderSource large = LongFunction();
    [[maybe_unused]] const WorkerLimits tinyMemory = OneMebibyte();
    const struct {
        const char* what;
        const ShaderSource& source;
        WorkerLimits limits;
        const char* message;
    } cases[] = {
        {"no time", source, noTime,
         "w.fx: error: the shader compiler took longer than 0 s and was stopped "
         "while compiling VS"},
        {"reply too long", source, tinyReply,
         "w.fx: error: the shader compiler sent back more than 0 MiB"},
#ifndef RD_TEST_SANITIZED
        // Sanitizer builds set no memory limit (their shadow memory is terabytes).
        {"no memory", large, tinyMemory,
         "w.fx: error: the shader compiler ran out of memory (limit 1 MiB)"},
#endif
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        std::vector<StageResult> results;
        std::vector<std::string> messages;
        EXPECT_FALSE(CompileStagesIsolated(row.source, {{"VS", ShaderStage::Vertex}},
                                           SamplerSlots{}, row.limits, &results, &messages));
        EXPECT_TRUE(results.empty());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind(row.message, 0), 0u) << messages[0];
    }
}

// The compile server: a compile that crashes, runs out of time or of memory
// ends the server's child, never the server, which then compiles the next
// file as the program would; once the server has gone the program forks the
// child itself, with the same results. The compilers' module is loaded by the
// server alone while it serves, and by the program once it compiles itself.
TEST(EffectCompilerServer, ContainsACrashingCompileAndOutlivesIt) {
    // This test's own process, as ctest runs it, has compiled nothing yet.
    const bool loadedBefore = MapsShaderModule(getpid());
    EffectSyntax syntax;
    std::vector<Diagnostic> errors;
    ASSERT_TRUE(
        ParseEffectSyntax(ReadFixture("hostile/increment_of_undeclared.fx"), &syntax, &errors));
    const ShaderSource crashing{syntax.hlsl, "crash.fx", {}};
    [[maybe_unused]] const ShaderSource large = LongFunction();
    [[maybe_unused]] const WorkerLimits tinyMemory = OneMebibyte();
    ASSERT_TRUE(ParseEffectSyntax(ReadFixture("rough.fx"), &syntax, &errors));
    const ShaderSource rough{syntax.hlsl, "rough.fx", {}};
    const SamplerSlots slot{{{"SinTanSampler", 0}}};
    const std::vector<StageJob> roughJobs = {{"VS", ShaderStage::Vertex},
                                             {"PS", ShaderStage::Pixel}};
    const RoughStages direct = CompileRough();

    ASSERT_TRUE(StartCompileServer());
    const pid_t server = CompileServerPid();
    ASSERT_GT(server, 0);
    const struct {
        const char* what;
        const ShaderSource& source;
        WorkerLimits limits;
        const char* message;
    } failures[] = {
        {"crash", crashing, WorkerLimits{},
         "crash.fx: error: the shader compiler crashed (Segmentation fault) while compiling VS; "
         "the file holds something it cannot compile"},
#ifndef RD_TEST_SANITIZED
        {"no memory", large, tinyMemory,
         "w.fx: error: the shader compiler ran out of memory (limit 1 MiB)"},
#endif
    };
    int answers = CompileServerAnswers();
    for (const auto& row : failures) {
        SCOPED_TRACE(row.what);
        std::vector<StageResult> results;
        std::vector<std::string> messages;
        EXPECT_FALSE(CompileStagesIsolated(row.source, {{"VS", ShaderStage::Vertex}},
                                           SamplerSlots{}, row.limits, &results, &messages));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind(row.message, 0), 0u) << messages[0];
        EXPECT_EQ(CompileServerAnswers(), ++answers); // the server's answer
        EXPECT_EQ(CompileServerPid(), server);
        EXPECT_EQ(kill(server, 0), 0) << "the server is gone";
    }

    // The server still compiles, what the program compiles in process.
    auto expectRough = [&](const char* way) {
        SCOPED_TRACE(way);
        std::vector<StageResult> results;
        std::vector<std::string> messages;
        ASSERT_TRUE(
            CompileStagesIsolated(rough, roughJobs, slot, WorkerLimits{}, &results, &messages));
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].stage.glsl, direct.vertex.glsl);
        EXPECT_EQ(results[1].stage.glsl, direct.pixel.glsl);
        EXPECT_EQ(results[1].stage.usedRegisters, direct.pixel.usedRegisters);
    };
    expectRough("through the server");
    EXPECT_EQ(CompileServerAnswers(), ++answers);

    // A compile sent ahead is the later compile's answer; one of another
    // source is not.
    PrefetchStagesIsolated(crashing, {{"VS", ShaderStage::Vertex}}, SamplerSlots{}, WorkerLimits{});
    PrefetchStagesIsolated(rough, roughJobs, slot, WorkerLimits{});
    expectRough("sent ahead");
    EXPECT_EQ(CompileServerAnswers(), ++answers);
    PrefetchStagesIsolated(rough, roughJobs, slot, WorkerLimits{});
    std::vector<StageResult> results;
    std::vector<std::string> messages;
    const SamplerSlots otherSlot{{{"SinTanSampler", 3}}};
    ASSERT_TRUE(
        CompileStagesIsolated(rough, roughJobs, otherSlot, WorkerLimits{}, &results, &messages));
    EXPECT_EQ(CompileServerAnswers(), ++answers);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_NE(results[1].stage.glsl.find("rd_s3"), std::string::npos) << results[1].stage.glsl;
    // The reply to the one sent ahead was read on the way, and stays its.
    expectRough("sent ahead, answered before");
    EXPECT_EQ(CompileServerAnswers(), ++answers);

    EXPECT_TRUE(MapsShaderModule(server));
    if (!loadedBefore) {
        EXPECT_FALSE(MapsShaderModule(getpid()));
    }

    // Without the server, the program forks its own child.
    ASSERT_EQ(kill(server, SIGKILL), 0);
    expectRough("after the server was killed");
    EXPECT_TRUE(MapsShaderModule(getpid()));
    EXPECT_EQ(CompileServerPid(), 0);
    EXPECT_EQ(CompileServerAnswers(), answers);
}

} // namespace
} // namespace rd::fx
