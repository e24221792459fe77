// Index of this file:
// [SECTION] Semantics and locations
// [SECTION] Messages
// [SECTION] Fixing a stage for the device
// [SECTION] Compiling

#include "platform/d3dx/effect/effect_compiler.h"

// glslang declares its HLSL settings only when built with HLSL, as Debian's is.
#ifndef ENABLE_HLSL
#define ENABLE_HLSL 1
#endif
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_glsl.hpp>

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

namespace rd::fx {
namespace {

// [SECTION] Semantics and locations

// glslang keeps process-wide tables; they are built once and live as long
// as the process.
void InitializeGlslangOnce() {
    static std::once_flag once;
    // A thread that arrives while another is still building the tables waits here until they are
    // complete, so CompileStage can call this first from several threads without a lock of its
    // own.
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

// An empty base is also a signal: SemanticOf returns one after it has reported a missing semantic,
// and FixInput and FixOutput then fail without a second message.
struct Semantic {
    std::string base; // upper case, without the index: "TEXCOORD"
    int index = 0;
};

// Walks back over the trailing digits, then splits there: "TexCoord3" stops at 8 and gives base
// "TEXCOORD" with index 3. HLSL semantics ignore case, so the upper-case base lets the location
// tables compare plain strings.
Semantic SplitSemantic(const std::string& text) {
    Semantic semantic;
    size_t digits = text.size();
    // The cast matters because isdigit and toupper are undefined for negative values, which a
    // plain char can hold.
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(text[digits - 1]))) {
        --digits;
    }
    for (size_t i = 0; i < digits; ++i) {
        semantic.base += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    }
    // Without digits the index stays 0, so "COLOR" and "COLOR0" are the same semantic from here
    // on.
    if (digits < text.size()) {
        semantic.index = std::atoi(text.c_str() + digits);
    }
    return semantic;
}

// Vertex inputs, as the device feeds the FVF's elements.
std::optional<std::uint32_t> VertexInputLocation(const Semantic& s) {
    if (s.base == "POSITION" && s.index == 0) {
        return 0;
    }
    if (s.base == "BLENDWEIGHT" && s.index == 0) {
        return 1;
    }
    if (s.base == "BLENDINDICES" && s.index == 0) {
        return 2;
    }
    if (s.base == "NORMAL" && s.index == 0) {
        return 3;
    }
    if (s.base == "PSIZE" && s.index == 0) {
        return 4;
    }
    // COLOR0 and COLOR1 take 5 and 6. Location 7 is given to no semantic.
    if (s.base == "COLOR" && s.index <= 1) {
        return 5 + s.index;
    }
    // TEXCOORD0 to TEXCOORD7 fill 8 to 15, so TEXCOORD3 is read from location 11. A higher index
    // falls through to nullopt, which SetLocation reports as an error.
    if (s.base == "TEXCOORD" && s.index <= 7) {
        return 8 + s.index;
    }
    return std::nullopt;
}

// Between the stages: the same semantic gets the same location in both.
std::optional<std::uint32_t> VaryingLocation(const Semantic& s) {
    // The ranges must not overlap, or two varyings would share a location: texture coordinates
    // hold 0 to 7, colors 8 and 9, and the rest one each from 10 to 13. This numbering is separate
    // from that of the vertex inputs.
    if (s.base == "TEXCOORD" && s.index <= 7) {
        return s.index;
    }
    if (s.base == "COLOR" && s.index <= 1) {
        return 8 + s.index;
    }
    if (s.base == "FOG" && s.index == 0) {
        return 10;
    }
    if (s.base == "NORMAL" && s.index == 0) {
        return 11;
    }
    if (s.base == "TANGENT" && s.index == 0) {
        return 12;
    }
    if (s.base == "BINORMAL" && s.index == 0) {
        return 13;
    }
    // POSITION and PSIZE have no entry because they travel as built-ins: FixOutput turns both into
    // built-ins before it asks for a location, and FixInput does so for the position. A pixel
    // shader that reads PSIZE is refused.
    return std::nullopt;
}

// Serves vertex outputs and pixel inputs. Vertex inputs go through VertexInputLocation instead,
// which accepts POSITION alone and not SV_POSITION or VPOS.
bool IsPositionSemantic(const Semantic& s) {
    return (s.base == "POSITION" || s.base == "SV_POSITION" || s.base == "VPOS") && s.index == 0;
}

// [SECTION] Messages

// glslang writes "ERROR: file:12: text"; the effect compiler's shape is
// "file(12): error: text". Its closing count ("N compilation errors") says
// nothing new and is dropped.
void AppendLog(const std::string& log, const std::string& fileName,
               std::vector<std::string>* messages) {
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) {
            line.pop_back();
        }
        if (line.empty() || line.find("compilation errors.") != std::string::npos ||
            line.find("compilation warnings.") != std::string::npos) {
            continue;
        }
        // An empty kind means that the line had neither prefix. Such a line is passed on unchanged
        // at the end of the loop.
        std::string kind;
        std::string rest;
        for (const char* prefix : {"ERROR: ", "WARNING: "}) {
            std::string p = prefix;
            if (line.compare(0, p.size(), p) == 0) {
                kind = p[0] == 'E' ? "error" : "warning";
                rest = line.substr(p.size());
            }
        }
        // With fileName "a.fx", the line "ERROR: a.fx:12: bad" leaves rest as "a.fx:12: bad",
        // number as "12", and becomes "a.fx(12): error: bad".
        std::string head = fileName + ":";
        if (!kind.empty() && rest.compare(0, head.size(), head) == 0) {
            size_t colon = rest.find(':', head.size());
            std::string number = rest.substr(head.size(), colon - head.size());
            // If there is no second colon, number has run to the end of the line, so colon is
            // tested before the result is used. A number that is empty or not all digits also
            // sends the line to the general form below.
            if (colon != std::string::npos && !number.empty() &&
                number.find_first_not_of("0123456789") == std::string::npos) {
                size_t text = rest.find_first_not_of(' ', colon + 1);
                messages->push_back(fileName + "(" + number + "): " + kind + ": " +
                                    (text == std::string::npos ? "" : rest.substr(text)));
                continue;
            }
        }
        // Messages about an included file end up here, since their name is not fileName: "ERROR:
        // b.fxh:3: bad" becomes "a.fx: error: b.fxh:3: bad", which keeps the inner file and line
        // readable.
        if (!kind.empty()) {
            messages->push_back(fileName + ": " + kind + ": " + rest);
        } else {
            messages->push_back(line);
        }
    }
}

// Built from the semantic alone, as in "rd_v_TEXCOORD3", so a vertex output and a pixel input get
// the same GLSL name whatever the HLSL calls them.
std::string VaryingName(const Semantic& s) {
    return "rd_v_" + s.base + std::to_string(s.index);
}

// [SECTION] Fixing a stage for the device

class StageFixer {
public:
    // Keeps references to the compiler, the file name and the entry name, so it must not outlive
    // them. CompileStage creates it as a local beside all three.
    StageFixer(spirv_cross::CompilerGLSL& compiler, ShaderStage stage, const std::string& fileName,
               const std::string& entry, std::vector<std::string>* messages)
        : compiler_(compiler), stage_(stage), fileName_(fileName), entry_(entry),
          messages_(messages) {}

    // Edits names and decorations in the compiler's reflection and fills out with the constants
    // and samplers. It has to run before compile(), which writes the GLSL from those names and
    // decorations.
    bool Fix(const SamplerSlotFn& samplerSlot, CompiledStage* out) {
        spirv_cross::ShaderResources resources = compiler_.get_shader_resources();
        bool ok = true;
        for (const spirv_cross::Resource& input : resources.stage_inputs) {
            // The call stands before "&& ok" so that it still runs after an earlier failure. One
            // pass thus reports the errors of all inputs, outputs and blocks.
            ok = FixInput(input) && ok;
        }
        for (const spirv_cross::Resource& output : resources.stage_outputs) {
            ok = FixOutput(output) && ok;
        }
        for (const spirv_cross::Resource& block : resources.uniform_buffers) {
            ok = FixConstants(block, out) && ok;
        }
        // Every global sampler is declared in every stage; the stage uses
        // only those its entry point reaches.
        auto active = compiler_.get_active_interface_variables();
        for (const spirv_cross::Resource& image : resources.sampled_images) {
            int slot = samplerSlot(image.name);
            bool used = active.count(image.id) != 0;
            // Registers run from 0 to 15. A sampler that the entry point doesn't reach may lack
            // one: it raises no error, keeps its own name and is left out of out->samplers.
            if (used && (slot < 0 || slot > 15)) {
                ok = Error("sampler '" + image.name + "' has no sampler register");
                continue;
            }
            if (slot >= 0 && slot <= 15) {
                compiler_.set_name(image.id, "rd_s" + std::to_string(slot));
            }
            // The automatic mapping in CompileStage hands out bindings, but GLSL 4.10 has no
            // binding qualifier. The number in the rd_sN name carries the register instead.
            compiler_.unset_decoration(image.id, spv::DecorationBinding);
            compiler_.unset_decoration(image.id, spv::DecorationDescriptorSet);
            if (used) {
                out->samplers.push_back(image.name);
            }
        }
        if (!resources.separate_images.empty() || !resources.separate_samplers.empty()) {
            ok = Error("separate texture and sampler objects are not supported; use sampler "
                       "with tex2D");
        }
        return ok;
    }

private:
    // Returns false so that a caller can report and fail in one statement. The message names the
    // entry point and no line, because the fixer works on SPIR-V reflection and not on the source
    // text.
    bool Error(const std::string& text) {
        messages_->push_back(fileName_ + ": error: " + entry_ + ": " + text);
        return false;
    }

    // Has three outcomes: nullopt for a variable that is already a built-in and needs no fixing,
    // an empty base when the semantic is missing and the error has been reported, and otherwise
    // the split semantic.
    std::optional<Semantic> SemanticOf(const spirv_cross::Resource& variable) {
        if (compiler_.has_decoration(variable.id, spv::DecorationBuiltIn)) {
            return std::nullopt;
        }
        std::string text =
            compiler_.get_decoration_string(variable.id, spv::DecorationUserSemantic);
        if (text.empty()) {
            Error("'" + variable.name + "' has no semantic");
            return Semantic{};
        }
        return SplitSemantic(text);
    }

    // The location goes first because a variable must not carry both a Location and a BuiltIn
    // decoration.
    void SetBuiltIn(const spirv_cross::Resource& variable, spv::BuiltIn builtIn) {
        compiler_.unset_decoration(variable.id, spv::DecorationLocation);
        compiler_.set_decoration(variable.id, spv::DecorationBuiltIn, builtIn);
    }

    // Takes the lookup's optional result directly, so an unsupported semantic is reported in one
    // place, for example "vertex input semantic TANGENT0 is not supported".
    bool SetLocation(const spirv_cross::Resource& variable, std::optional<std::uint32_t> location,
                     const Semantic& s, const char* role) {
        if (!location) {
            return Error(std::string(role) + " semantic " + s.base + std::to_string(s.index) +
                         " is not supported");
        }
        compiler_.set_decoration(variable.id, spv::DecorationLocation, *location);
        return true;
    }

    bool FixInput(const spirv_cross::Resource& input) {
        std::optional<Semantic> s = SemanticOf(input);
        if (!s) {
            return true;
        }
        if (s->base.empty()) {
            return false;
        }
        // Vertex inputs keep their HLSL names, since the device finds them by location. Pixel
        // inputs are renamed below to match the vertex outputs.
        if (stage_ == ShaderStage::Vertex) {
            return SetLocation(input, VertexInputLocation(*s), *s, "vertex input");
        }
        if (IsPositionSemantic(*s)) {
            // A pixel shader that reads the position gets the window position.
            SetBuiltIn(input, spv::BuiltInFragCoord);
            return true;
        }
        compiler_.set_name(input.id, VaryingName(*s));
        return SetLocation(input, VaryingLocation(*s), *s, "pixel input");
    }

    bool FixOutput(const spirv_cross::Resource& output) {
        std::optional<Semantic> s = SemanticOf(output);
        if (!s) {
            return true;
        }
        if (s->base.empty()) {
            return false;
        }
        if (stage_ == ShaderStage::Vertex) {
            if (IsPositionSemantic(*s)) {
                SetBuiltIn(output, spv::BuiltInPosition);
                return true;
            }
            // Must be tested before the varyings, because VaryingLocation has no entry for PSIZE
            // and would make a valid point size an error.
            if (s->base == "PSIZE" && s->index == 0) {
                SetBuiltIn(output, spv::BuiltInPointSize);
                return true;
            }
            compiler_.set_name(output.id, VaryingName(*s));
            return SetLocation(output, VaryingLocation(*s), *s, "vertex output");
        }
        if ((s->base == "DEPTH" || s->base == "SV_DEPTH") && s->index == 0) {
            SetBuiltIn(output, spv::BuiltInFragDepth);
            return true;
        }
        // The index is the render target: COLOR2 writes to location 2. Four targets, 0 to 3, are
        // accepted.
        if ((s->base == "COLOR" || s->base == "SV_TARGET") && s->index <= 3) {
            compiler_.set_decoration(output.id, spv::DecorationLocation, s->index);
            return true;
        }
        return Error("pixel output semantic " + s->base + " is not supported");
    }

    // glslang gathers loose globals into one block called $Global, which is the only block
    // accepted here; a cbuffer written in the HLSL is refused. The block gets the name the device
    // expects, then its layout is copied to out.
    bool FixConstants(const spirv_cross::Resource& block, CompiledStage* out) {
        std::string typeName = compiler_.get_name(block.base_type_id);
        // The name may sit on the variable or on its type, so either match is enough.
        if (block.name != "$Global" && typeName != "$Global") {
            return Error("constant buffer '" + block.name + "' is not supported");
        }
        const char* blockName = stage_ == ShaderStage::Vertex ? "VSConstants" : "PSConstants";
        compiler_.set_name(block.base_type_id, blockName);
        compiler_.set_name(block.id, stage_ == ShaderStage::Vertex ? "rd_vc" : "rd_pc");
        compiler_.unset_decoration(block.id, spv::DecorationBinding);
        compiler_.unset_decoration(block.id, spv::DecorationDescriptorSet);

        const spirv_cross::SPIRType& type = compiler_.get_type(block.base_type_id);
        out->constantBytes = static_cast<std::uint32_t>(compiler_.get_declared_struct_size(type));
        for (std::uint32_t i = 0; i < type.member_types.size(); ++i) {
            const spirv_cross::SPIRType& memberType = compiler_.get_type(type.member_types[i]);
            ConstantMember member;
            member.name = compiler_.get_member_name(block.base_type_id, i);
            member.offset = compiler_.type_struct_member_offset(type, i);
            member.size =
                static_cast<std::uint32_t>(compiler_.get_declared_struct_member_size(type, i));
            // The array stride is queried only for arrays, and the matrix stride only for
            // matrices: SPIRV-Cross throws when a member lacks the decoration asked for. Other
            // members keep the defaults of ConstantMember.
            if (!memberType.array.empty()) {
                member.arraySize = memberType.array[0];
                member.arrayStride = compiler_.type_struct_member_array_stride(type, i);
            }
            if (memberType.columns > 1) {
                // glslang turns HLSL's matrices on their side: an HLSL row is a
                // SPIR-V column, so HLSL's column_major packing is SPIR-V's
                // RowMajor, and SPIR-V's column count is HLSL's row count.
                member.columnMajor =
                    compiler_.has_member_decoration(block.base_type_id, i, spv::DecorationRowMajor);
                member.matrixStride = compiler_.type_struct_member_matrix_stride(type, i);
                // A float4x3 arrives with 4 columns and a vecsize of 3, which gives 4 rows and 3
                // cols.
                member.rows = static_cast<int>(memberType.columns);
                member.cols = static_cast<int>(memberType.vecsize);
            } else {
                // Scalars and vectors count as one row: a float3 has 1 row and 3 cols.
                member.rows = 1;
                member.cols = static_cast<int>(memberType.vecsize);
            }
            // Adds one entry per block member, in order, with none skipped. The register count
            // below relies on this when it uses range.index as an index into constants.
            out->constants.push_back(std::move(member));
        }
        std::set<std::uint32_t> used;
        for (const spirv_cross::BufferRange& range : compiler_.get_active_buffer_ranges(block.id)) {
            // The set counts a global once even if several ranges name it. Sizes round up to whole
            // registers: a float4x4 of 64 bytes adds (64 + 15) / 16 = 4, and a float of 4 bytes
            // adds 1.
            if (range.index < out->constants.size() && used.insert(range.index).second) {
                out->usedRegisters += (out->constants[range.index].size + 15) / 16;
            }
        }
        return true;
    }

    spirv_cross::CompilerGLSL& compiler_;
    ShaderStage stage_;
    const std::string& fileName_;
    const std::string& entry_;
    std::vector<std::string>* messages_;
};

// [SECTION] Compiling

// Serves the include files the loader read; anything else is not found.
class SourceIncluder final : public glslang::TShader::Includer {
public:
    explicit SourceIncluder(const ShaderSource& source) : source_(source) {}

    IncludeResult* includeLocal(const char* header, const char* includer, size_t) override {
        // Both the header text and the including file must match, since the same header text in
        // two files can stand for different files.
        for (const IncludedFile& file : source_.includes) {
            if (file.header == header && file.includer == includer) {
                // The result points into file.text and copies nothing, so the ShaderSource must
                // stay alive and unchanged until parsing ends.
                return new IncludeResult(file.name, file.text.data(), file.text.size(), nullptr);
            }
        }
        return nullptr;
    }
    IncludeResult* includeSystem(const char* header, const char* includer, size_t depth) override {
        return includeLocal(header, includer, depth);
    }
    // Frees the result object only; the text still belongs to the ShaderSource.
    void releaseInclude(IncludeResult* result) override { delete result; }

private:
    const ShaderSource& source_;
};

} // namespace

// Compiles a tiny vertex and pixel shader and discards the results and messages. CompileStage uses
// a different once_flag for InitializeGlslangOnce, so calling it inside this call_once cannot
// deadlock.
void WarmUpCompiler() {
    static std::once_flag once;
    std::call_once(once, [] {
        ShaderSource source;
        source.fileName = "warm-up";
        source.hlsl = "float4 c;\n"
                      "float4 V(float4 p : POSITION) : POSITION { return p * c; }\n"
                      "float4 P() : COLOR { return c; }\n";
        std::vector<std::string> messages;
        CompiledStage stage;
        // The fixed shader declares no sampler, so this function only fills the parameter.
        const SamplerSlotFn none = [](const std::string&) { return -1; };
        CompileStage(source, "V", ShaderStage::Vertex, none, &stage, &messages);
        CompileStage(source, "P", ShaderStage::Pixel, none, &stage, &messages);
    });
}

// Wraps the text in a ShaderSource with no includes, so an #include in hlsl finds nothing and the
// compilation fails.
bool CompileStage(const std::string& hlsl, const std::string& fileName, const std::string& entry,
                  ShaderStage stage, const SamplerSlotFn& samplerSlot, CompiledStage* out,
                  std::vector<std::string>* messages) {
    ShaderSource source;
    source.hlsl = hlsl;
    source.fileName = fileName;
    return CompileStage(source, entry, stage, samplerSlot, out, messages);
}

// Runs parse, link, SPIR-V generation, StageFixer and GLSL output in turn, and stops at the first
// step that fails. Pass a fresh CompiledStage: constants, samplers and usedRegisters are added to
// and not reset. After a false return, out may be partly filled.
bool CompileStage(const ShaderSource& source, const std::string& entry, ShaderStage stage,
                  const SamplerSlotFn& samplerSlot, CompiledStage* out,
                  std::vector<std::string>* messages) {
    InitializeGlslangOnce();
    const std::string& hlsl = source.hlsl;
    const std::string& fileName = source.fileName;
    const EShLanguage language = stage == ShaderStage::Vertex ? EShLangVertex : EShLangFragment;
    const auto rules = static_cast<EShMessages>(EShMsgReadHlsl | EShMsgSpvRules |
                                                EShMsgVulkanRules | EShMsgHlslDX9Compatible);

    // Each stage is its own program: a program links stages, and these
    // stages are linked by the device, not here.
    glslang::TShader shader(language);
    // glslang keeps these pointers and does not copy the text, so the strings and the three locals
    // must last until parse returns.
    const char* text = hlsl.c_str();
    const int length = static_cast<int>(hlsl.size());
    const char* name = fileName.c_str();
    shader.setStringsWithLengthsAndNames(&text, &length, &name, 1);
    shader.setEntryPoint(entry.c_str());
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // Keeps the semantics in the SPIR-V, so locations can follow them.
    shader.setEnvTargetHlslFunctionality1();
    shader.setDxPositionW(true);
    // Gives resources that lack an explicit binding a number, as the Vulkan rules want one.
    // StageFixer strips the numbers again.
    shader.setAutoMapBindings(true);
    SourceIncluder includer(source);
    if (!shader.parse(GetDefaultResources(), 100, false, rules, includer)) {
        AppendLog(shader.getInfoLog(), fileName, messages);
        return false;
    }
    // Declared after shader so that it is destroyed first: the program refers to the shader it was
    // given.
    glslang::TProgram program;
    program.addShader(&shader);
    // mapIO works on the linked program, so it has to follow a successful link.
    if (!program.link(rules) || !program.mapIO()) {
        AppendLog(program.getInfoLog(), fileName, messages);
        return false;
    }
    std::vector<std::uint32_t> spirv;
    spv::SpvBuildLogger logger;
    glslang::GlslangToSpv(*program.getIntermediate(language), spirv, &logger);
    if (spirv.empty()) {
        messages->push_back(fileName + ": error: " + entry + ": no code generated");
        return false;
    }

    // SPIRV-Cross reports failure by throwing, and the constructor, the fixer's queries and
    // compile() can each do so. The catch turns that into an ordinary message and a false return.
    try {
        spirv_cross::CompilerGLSL compiler(std::move(spirv));
        StageFixer fixer(compiler, stage, fileName, entry, messages);
        if (!fixer.Fix(samplerSlot, out)) {
            return false;
        }
        spirv_cross::CompilerGLSL::Options options;
        // GLSL 4.10 is the first desktop version with location qualifiers on varyings in the core
        // language, and the matching between separately compiled stages rests on them.
        options.version = 410;
        options.es = false;
        options.enable_420pack_extension = false;
        // Direct3D's clip space stays: the device makes OpenGL's of it.
        options.vertex.fixup_clipspace = false;
        options.vertex.flip_vert_y = false;
        compiler.set_common_options(options);
        out->glsl = compiler.compile();
    } catch (const spirv_cross::CompilerError& error) {
        messages->push_back(fileName + ": error: " + entry + ": " + error.what());
        return false;
    }
    return true;
}

} // namespace rd::fx
