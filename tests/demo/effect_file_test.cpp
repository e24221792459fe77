// media/hlsl.fx through the effect framework's reader and stage compiler:
// the contract's technique and parameters are there, the sampler clamps, and
// both stages compile.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/d3dx/effect/effect_compiler.h"
#include "platform/d3dx/effect/effect_syntax.h"

namespace {

// A file that cannot be opened yields an empty string, not an error, so the caller has to check
// for that.
std::string ReadMedia(const char* name) {
    std::ifstream in(std::string(RD_MEDIA_DIR) + "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(EffectFile, MeetsTheContractAndCompiles) {
    const std::string source = ReadMedia("hlsl.fx");
    ASSERT_FALSE(source.empty());
    rd::fx::EffectSyntax fx;
    std::vector<rd::fx::Diagnostic> errors;
    ASSERT_TRUE(rd::fx::ParseEffectSyntax(source, &fx, &errors))
        << (errors.empty() ? "" : errors[0].message);

    struct Expected {
        const char* name;
        const char* type;
    } parameters[] = {{"mWVP", "float4x4"},  {"vLightPos", "float4"}, {"vCamPos", "float4"},
                      {"A", "float"},        {"B", "float"},          {"vCol", "float4"},
                      {"tSinTan", "texture"}};
    // Parameters are looked up by name, so their order in the effect does not matter and extra
    // ones are accepted.
    for (const Expected& p : parameters) {
        auto it = std::find_if(fx.variables.begin(), fx.variables.end(),
                               [&](const rd::fx::Variable& v) { return v.name == p.name; });
        // This must stop the test, as the next line dereferences the iterator.
        ASSERT_NE(it, fx.variables.end()) << p.name;
        EXPECT_EQ(it->typeName, p.type) << p.name;
    }

    ASSERT_EQ(fx.samplers.size(), 1u);
    EXPECT_EQ(fx.samplers[0].texture, "tSinTan");
    // Gives the first value set for a state, or -1 when the sampler does not set it, so a missing
    // address mode fails the comparison below.
    auto state = [&](D3DSAMPLERSTATETYPE type) -> long {
        for (const auto& s : fx.samplers[0].states)
            if (s.first == type)
                return long(s.second);
        return -1;
    };
    // Direct3D 9 wraps by default, which would make a coordinate just past 1 read from the
    // opposite edge of the lookup texture.
    EXPECT_EQ(state(D3DSAMP_ADDRESSU), long(D3DTADDRESS_CLAMP));
    EXPECT_EQ(state(D3DSAMP_ADDRESSV), long(D3DTADDRESS_CLAMP));

    auto technique = std::find_if(fx.techniques.begin(), fx.techniques.end(),
                                  [](const rd::fx::Technique& t) { return t.name == "TShader"; });
    ASSERT_NE(technique, fx.techniques.end());
    ASSERT_EQ(technique->passes.size(), 1u);
    const rd::fx::Pass& pass = technique->passes[0];

    // Answers 0 for any name: the test asks only whether the stages compile, not which slots they
    // use.
    const auto slot = [](const std::string&) { return 0; };
    for (const auto& [binding, stage] : {std::pair{pass.vertexShader, rd::fx::ShaderStage::Vertex},
                                         std::pair{pass.pixelShader, rd::fx::ShaderStage::Pixel}}) {
        // An absent shader ends the test before its entry name is used.
        ASSERT_TRUE(binding.present);
        rd::fx::CompiledStage compiled;
        std::vector<std::string> messages;
        // EXPECT lets the pixel stage be tried even when the vertex stage fails, so one run
        // reports both.
        EXPECT_TRUE(rd::fx::CompileStage(fx.hlsl, "hlsl.fx", binding.entry, stage, slot, &compiled,
                                         &messages))
            << binding.entry << ": " << (messages.empty() ? "" : messages[0]);
    }
}

} // namespace
