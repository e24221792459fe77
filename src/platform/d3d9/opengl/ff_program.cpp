/*
 * Turns fixed-function state into GLSL 4.10 source in two steps joined by a byte key. MakeFfKey
 * reduces the device state to the choices that shape the program, and GenerateFfProgram writes
 * both stages from that key without looking at the state again. Anything new that alters the
 * generated text must therefore enter the key first, while matrices, colours and light parameters
 * stay out of it and reach the program as uniforms. ArgText, OpText and CompareText each return a
 * GLSL expression, which the fragment half strings together stage by stage through the variables
 * current and temp.
 */
#include "platform/d3d9/opengl/ff_program.h"

#include <cstdio>

#include "platform/d3d9/formats.h"
#include "platform/d3d9/objects.h"

namespace rd::d3d9 {
namespace {

// Layout of the key's bytes.
enum : int {
    // The entries up to kLightCount take one byte each. The blocks after them must not overlap:
    // light types fill bytes 12 to 19, coordinate sizes 20 to 27, stage records 28 to 91, and one
    // further byte per stage starts at kStages + 64 = 92.
    kRhw = 0,
    kNormal,
    kDiffuse,
    kSpecular,
    kTexCount,
    kLighting,
    kDiffuseSource,
    kAmbientSource,
    kEmissiveSource,
    kSpecularEnable,
    kAlphaFunc, // 0 when the test is off
    kLightCount,
    kLightTypes,    // 8 bytes
    kTexSizes = 20, // 8 bytes
    kStages = 28,   // 8 stages × 8 bytes
};
// Offsets within a stage's 8-byte record; stage 2's sAlphaOp, for example, is byte 28 + 2 * 8 + 4
// = 48.
enum : int {
    sColorOp,
    sColorArg0,
    sColorArg1,
    sColorArg2,
    sAlphaOp,
    sAlphaArg0,
    sAlphaArg1,
    sAlphaArg2
};
// Per stage the arguments keep their modifier bits; the stage's texture
// coordinate set and result target sit in the high nibbles below.

std::uint8_t Arg(DWORD value) {
    // Six bits hold the source selector and the complement (0x10) and alpha-replicate (0x20)
    // flags, so a complemented texture argument is kept as 0x12.
    return static_cast<std::uint8_t>(value & 0x3f);
}

} // namespace

std::size_t FfKeyHash::operator()(const FfKey& key) const {
    // Xor and multiply alternate, so the position of a byte counts as well as its value. Two keys
    // may still share a hash; FfKey's operator== tells them apart.
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t b : key.bytes)
        h = (h ^ b) * 1099511628211ull;
    return static_cast<std::size_t>(h);
}

FfKey MakeFfKey(const DeviceState& s) {
    // The bytes start at zero, and what does not apply stays zero. States that differ only in
    // something without effect, such as a light while lighting is off, thus share one key and one
    // program.
    FfKey key;
    auto& k = key.bytes;
    const DWORD fvf = s.fvf;
    k[kRhw] = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    k[kNormal] = (fvf & D3DFVF_NORMAL) != 0;
    k[kDiffuse] = (fvf & D3DFVF_DIFFUSE) != 0;
    k[kSpecular] = (fvf & D3DFVF_SPECULAR) != 0;
    const UINT texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The FVF field can hold up to 15, but the key has room for eight sizes and the shader for
    // eight sets.
    k[kTexCount] = static_cast<std::uint8_t>(texCount > 8 ? 8 : texCount);
    for (UINT i = 0; i < k[kTexCount]; ++i)
        k[kTexSizes + i] = static_cast<std::uint8_t>(FvfTexCoordSize(fvf, i));
    const DWORD* rs = s.renderStates;
    // Pre-transformed vertices are not lit, whatever D3DRS_LIGHTING says. GenerateFfProgram relies
    // on this: its lighting code needs the three-component inPos.
    const bool lighting = !k[kRhw] && rs[D3DRS_LIGHTING];
    k[kLighting] = lighting;
    if (lighting) {
        const bool colorVertex = rs[D3DRS_COLORVERTEX] != 0;
        // Gives 0 for the material, 1 for the vertex's diffuse and 2 for its specular colour. A
        // source that names a colour the vertex lacks falls back to the material, so the generator
        // does not refer to an undeclared input.
        auto source = [&](DWORD value) -> std::uint8_t {
            if (!colorVertex)
                return 0;
            if (value == D3DMCS_COLOR1 && k[kDiffuse])
                return 1;
            if (value == D3DMCS_COLOR2 && k[kSpecular])
                return 2;
            return 0;
        };
        k[kDiffuseSource] = source(rs[D3DRS_DIFFUSEMATERIALSOURCE]);
        k[kAmbientSource] = source(rs[D3DRS_AMBIENTMATERIALSOURCE]);
        k[kEmissiveSource] = source(rs[D3DRS_EMISSIVEMATERIALSOURCE]);
        // Enabled lights are packed without gaps, in slot order, and those past the eighth are
        // dropped. With slots 0 and 3 enabled, slot 3 becomes light 1 in the shader, so the
        // rd_light uniform arrays have to be filled in the same packed order.
        int count = 0;
        for (const LightSlot& slot : s.lights)
            if (slot.enabled && count < 8)
                k[kLightTypes + count++] = static_cast<std::uint8_t>(slot.light.Type);
        k[kLightCount] = static_cast<std::uint8_t>(count);
    }
    k[kSpecularEnable] = rs[D3DRS_SPECULARENABLE] != 0;
    // The compare functions start at D3DCMP_NEVER = 1, which leaves 0 free to mean that the test
    // is off.
    k[kAlphaFunc] = rs[D3DRS_ALPHATESTENABLE] ? static_cast<std::uint8_t>(rs[D3DRS_ALPHAFUNC]) : 0;
    for (int stage = 0; stage < D3D_MAX_TEXTURE_STAGES; ++stage) {
        const DWORD* tss = s.stageStates[stage];
        std::uint8_t* out = &k[kStages + stage * 8];
        // The first disabled stage ends the chain. Later records stay zero even if their states
        // are set, and the generator stops at a zero colour operation.
        if (tss[D3DTSS_COLOROP] == D3DTOP_DISABLE)
            break;
        out[sColorOp] = static_cast<std::uint8_t>(tss[D3DTSS_COLOROP]);
        out[sColorArg0] = Arg(tss[D3DTSS_COLORARG0]);
        out[sColorArg1] = Arg(tss[D3DTSS_COLORARG1]);
        out[sColorArg2] = Arg(tss[D3DTSS_COLORARG2]);
        out[sAlphaOp] = static_cast<std::uint8_t>(tss[D3DTSS_ALPHAOP]);
        out[sAlphaArg0] = Arg(tss[D3DTSS_ALPHAARG0]);
        out[sAlphaArg1] = Arg(tss[D3DTSS_ALPHAARG1]);
        out[sAlphaArg2] = Arg(tss[D3DTSS_ALPHAARG2]);
        // Texture coordinate set, result target, whether a texture is bound,
        // whether its sampler filters linearly and whether the level of
        // detail decides anything: it picks the minifying or the magnifying
        // filter, the mip levels and the anisotropic footprint, and nothing
        // when both filters are the same, neither anisotropic, and one level
        // is all the sampler reads.
        const DWORD* ss = s.samplerStates[stage];
        const DWORD minFilter = ss[D3DSAMP_MINFILTER], magFilter = ss[D3DSAMP_MAGFILTER];
        const bool linear = minFilter >= D3DTEXF_LINEAR || magFilter >= D3DTEXF_LINEAR;
        const Texture* texture = s.textures[stage];
        // Without a texture this is false and lodDecides becomes true, which does no harm: the
        // bits below that depend on the texture are masked by the same null check.
        const bool oneLevel = texture != nullptr &&
                              (texture->LevelCount() == 1 || ss[D3DSAMP_MIPFILTER] == D3DTEXF_NONE);
        const bool lodDecides =
            !oneLevel || (minFilter >= D3DTEXF_LINEAR) != (magFilter >= D3DTEXF_LINEAR) ||
            minFilter == D3DTEXF_ANISOTROPIC || magFilter == D3DTEXF_ANISOTROPIC;
        // Bits 0 to 2 hold the coordinate set, 3 the temp target, 4 a bound texture, 5 linear
        // filtering and 6 sampling of the top level alone. Set 1 with a linearly filtered
        // one-level texture, written to current, gives 1 + 16 + 32 + 64 = 0x71.
        k[kStages + 64 + stage] = static_cast<std::uint8_t>(
            (tss[D3DTSS_TEXCOORDINDEX] & 7) | ((tss[D3DTSS_RESULTARG] == D3DTA_TEMP) << 3) |
            ((texture != nullptr) << 4) | ((texture != nullptr && linear) << 5) |
            ((texture != nullptr && !lodDecides) << 6));
    }
    return key;
}

namespace {

// Returns a vec4 expression; the caller picks .rgb or .a from it. At stage 0 no earlier result
// exists, so D3DTA_CURRENT reads the diffuse colour. An unknown selector reads as opaque white.
std::string ArgText(std::uint8_t arg, int stage) {
    std::string base;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
        base = "vDiffuse";
        break;
    case D3DTA_CURRENT:
        base = stage == 0 ? "vDiffuse" : "current";
        break;
    case D3DTA_TEXTURE:
        base = "tex" + std::to_string(stage);
        break;
    case D3DTA_TFACTOR:
        base = "rd_tfactor";
        break;
    case D3DTA_SPECULAR:
        base = "vSpecular";
        break;
    case D3DTA_TEMP:
        base = "temp";
        break;
    case D3DTA_CONSTANT:
        base = "rd_stageConstant[" + std::to_string(stage) + "]";
        break;
    default:
        base = "vec4(1.0)";
        break;
    }
    // Replication has to come before the complement, so that the replicated alpha is what gets
    // inverted: 0x32 at stage 0 becomes (vec4(1.0) - vec4((tex0).a)).
    if (arg & D3DTA_ALPHAREPLICATE)
        base = "vec4((" + base + ").a)";
    if (arg & D3DTA_COMPLEMENT)
        base = "(vec4(1.0) - " + base + ")";
    return base;
}

// The operation on vec4 arguments; sel picks .rgb or .a.
std::string OpText(std::uint8_t op, const std::string& a0, const std::string& a1,
                   const std::string& a2, int stage, const char* sel) {
    // The parentheses make the selector apply to the whole argument, which may itself be an
    // expression such as a complement.
    auto s = [&](const std::string& v) { return "(" + v + ")" + sel; };
    const std::string tex = "tex" + std::to_string(stage);
    // A blend alpha of 1 gives the first argument, 0 the second.
    auto blend = [&](const std::string& alpha) {
        return "mix(" + s(a2) + ", " + s(a1) + ", (" + alpha + ").a)";
    };
    switch (op) {
    case D3DTOP_SELECTARG1:
        return s(a1);
    case D3DTOP_SELECTARG2:
        return s(a2);
    case D3DTOP_MODULATE:
        return s(a1) + " * " + s(a2);
    case D3DTOP_MODULATE2X:
        return "2.0 * " + s(a1) + " * " + s(a2);
    case D3DTOP_MODULATE4X:
        return "4.0 * " + s(a1) + " * " + s(a2);
    case D3DTOP_ADD:
        return s(a1) + " + " + s(a2);
    case D3DTOP_ADDSIGNED:
        return s(a1) + " + " + s(a2) + " - 0.5";
    case D3DTOP_ADDSIGNED2X:
        return "2.0 * (" + s(a1) + " + " + s(a2) + " - 0.5)";
    case D3DTOP_SUBTRACT:
        return s(a1) + " - " + s(a2);
    // The product keeps the sum of two values in [0, 1] within that range: 0.5 and 0.5 give 0.75.
    case D3DTOP_ADDSMOOTH:
        return s(a1) + " + " + s(a2) + " - " + s(a1) + " * " + s(a2);
    case D3DTOP_BLENDDIFFUSEALPHA:
        return blend("vDiffuse");
    case D3DTOP_BLENDTEXTUREALPHA:
        return blend(tex);
    case D3DTOP_BLENDFACTORALPHA:
        return blend("rd_tfactor");
    case D3DTOP_BLENDCURRENTALPHA:
        return blend(stage == 0 ? "vDiffuse" : "current");
    case D3DTOP_BLENDTEXTUREALPHAPM:
        // The first argument is taken as already multiplied by the texture's alpha, so only the
        // second is scaled.
        return s(a1) + " + " + s(a2) + " * (1.0 - " + tex + ".a)";
    // In this and the next three operations the first argument's alpha is a scalar, which GLSL
    // spreads over the three colour components.
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
        return s(a1) + " + (" + a1 + ").a * " + s(a2);
    case D3DTOP_MODULATECOLOR_ADDALPHA:
        return s(a1) + " * " + s(a2) + " + (" + a1 + ").a";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
        return "(1.0 - (" + a1 + ").a) * " + s(a2) + " + " + s(a1);
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        return "(1.0 - " + s(a1) + ") * " + s(a2) + " + (" + a1 + ").a";
    // Both arguments are widened from [0, 1] to [-1, 1] first: (0.5, 0.5, 1.0) stands for the
    // vector (0, 0, 1), and with itself gives 1. The vec4 around the scalar lets sel pick either a
    // colour or an alpha.
    case D3DTOP_DOTPRODUCT3:
        return "(vec4(clamp(dot((" + a1 + ").rgb * 2.0 - 1.0, (" + a2 +
               ").rgb * 2.0 - 1.0), 0.0, 1.0)))" + sel;
    case D3DTOP_MULTIPLYADD:
        return s(a0) + " + " + s(a1) + " * " + s(a2);
    case D3DTOP_LERP:
        return "mix(" + s(a2) + ", " + s(a1) + ", " + s(a0) + ")";
    default:
        return s(a1);
    }
}

// The condition under which a fragment passes. It names the locals a and ref, which the alpha test
// at the end of GenerateFfProgram declares. D3DCMP_ALWAYS and unknown values end in the default.
const char* CompareText(int func) {
    switch (func) {
    case D3DCMP_NEVER:
        return "false";
    case D3DCMP_LESS:
        return "a < ref";
    case D3DCMP_EQUAL:
        return "a == ref";
    case D3DCMP_LESSEQUAL:
        return "a <= ref";
    case D3DCMP_GREATER:
        return "a > ref";
    case D3DCMP_NOTEQUAL:
        return "a != ref";
    case D3DCMP_GREATEREQUAL:
        return "a >= ref";
    default:
        return "true";
    }
}

} // namespace

// The attribute locations are a contract with GlRenderer::ApplyVertexInput: 0 position, 3 normal,
// 5 diffuse, 6 specular, 8 and up the texture coordinates. Change them in both places or in
// neither.
void GenerateFfProgram(const FfKey& key, std::string* vs, std::string* fs) {
    const auto& k = key.bytes;
    const int texCount = k[kTexCount];
    std::string v = "#version 410 core\n";
    v +=
        k[kRhw] ? "layout(location = 0) in vec4 inPos;\n" : "layout(location = 0) in vec3 inPos;\n";
    if (k[kNormal])
        v += "layout(location = 3) in vec3 inNormal;\n";
    if (k[kDiffuse])
        v += "layout(location = 5) in vec4 inDiffuse;\n";
    if (k[kSpecular])
        v += "layout(location = 6) in vec4 inSpecular;\n";
    // Declared as vec4 whatever the set's size: OpenGL fills missing components from (0, 0, 0, 1).
    for (int i = 0; i < texCount; ++i)
        v += "layout(location = " + std::to_string(8 + i) + ") in vec4 inTex" + std::to_string(i) +
             ";\n";
    v += "uniform vec4 rd_screen;\nuniform vec4 rd_posFixup;\nuniform mat4 rd_wvp;\n"
         "uniform mat4 rd_worldView;\n"
         "uniform vec4 rd_matDiffuse, rd_matAmbient, rd_matSpecular, rd_matEmissive;\n"
         "uniform vec4 rd_ambient;\n"
         "uniform vec4 rd_lightPos[8], rd_lightDir[8], rd_lightDiffuse[8], rd_lightAmbient[8],"
         " rd_lightAtt[8];\n"
         "out vec4 vDiffuse;\nout vec4 vSpecular;\n";
    for (int i = 0; i < 8; ++i)
        v += "out vec4 vTex" + std::to_string(i) + ";\n";
    v += "void main() {\n";
    // Multiplying by w cancels the later perspective division: rhw 0.5 gives w = 2, and an ndc.x
    // of 0.25 is written as 0.5 and divided back to 0.25. A zero rhw takes w = 1 rather than
    // divide by zero. Screen y grows downwards, hence the sign of rd_posFixup.z opposite to the
    // other branch.
    if (k[kRhw]) {
        // Screen pixels to clip space; w = 1/rhw keeps texturing perspective-correct.
        v += "  float w = inPos.w != 0.0 ? 1.0 / inPos.w : 1.0;\n"
             "  vec2 ndc = (inPos.xy + rd_screen.zw) * rd_screen.xy - 1.0;\n"
             "  ndc.y *= -rd_posFixup.z;\n"
             "  gl_Position = vec4(ndc * w, (2.0 * inPos.z - 1.0) * w, w);\n";
    } else {
        // The x and y shifts are scaled by p.w so that they are constant after the division.
        // Direct3D's clip depth runs from 0 to w and OpenGL's from -w to w, so z = 0 becomes -w
        // and z = w stays w.
        v += "  vec4 p = rd_wvp * vec4(inPos, 1.0);\n"
             "  gl_Position = vec4(p.x + rd_posFixup.x * p.w,"
             " rd_posFixup.z * p.y + rd_posFixup.y * p.w,"
             " 2.0 * p.z - p.w, p.w);\n";
    }
    const std::string vertexDiffuse = k[kDiffuse] ? "inDiffuse" : "vec4(1.0)";
    const std::string vertexSpecular = k[kSpecular] ? "inSpecular" : "vec4(0.0)";
    if (k[kLighting]) {
        auto source = [&](int which, const char* material) -> std::string {
            if (k[which] == 1)
                return vertexDiffuse;
            if (k[which] == 2)
                return vertexSpecular;
            return material;
        };
        v += "  vec4 md = " + source(kDiffuseSource, "rd_matDiffuse") + ";\n";
        v += "  vec4 ma = " + source(kAmbientSource, "rd_matAmbient") + ";\n";
        v += "  vec4 me = " + source(kEmissiveSource, "rd_matEmissive") + ";\n";
        v += "  vec3 pv = (rd_worldView * vec4(inPos, 1.0)).xyz;\n";
        // Without a normal the zero vector makes each dot product 0, which leaves only emissive
        // and ambient light. Normalising takes out a uniform scale in the matrix.
        v += k[kNormal] ? "  vec3 n = normalize(mat3(rd_worldView) * inNormal);\n"
                        : "  vec3 n = vec3(0.0);\n";
        v += "  vec3 ambient = rd_ambient.rgb;\n  vec3 diffuse = vec3(0.0);\n";
        // Each light gets its own braces, so the local names l and att can be declared again for
        // the next one.
        for (int i = 0; i < k[kLightCount]; ++i) {
            const std::string n = std::to_string(i);
            if (k[kLightTypes + i] == D3DLIGHT_DIRECTIONAL) {
                v += "  { vec3 l = -rd_lightDir[" + n + "].xyz; float att = 1.0;\n";
            } else {
                // The attenuation holds three factors and, in w, the range. With (1, 0.5, 0, 10) a
                // distance of 2 gives 1 / (1 + 1) = 0.5 and a distance of 12 gives 0. The 1e-6
                // floors prevent a division by zero when the light sits on the vertex or the
                // factors are all zero.
                v += "  { vec3 d = rd_lightPos[" + n +
                     "].xyz - pv; float dist = length(d);"
                     " vec3 l = d / max(dist, 1e-6);\n"
                     "    vec4 a = rd_lightAtt[" +
                     n +
                     "];\n"
                     "    float att = dist > a.w ? 0.0 : 1.0 / max(a.x + a.y * dist + a.z * dist"
                     " * dist, 1e-6);\n";
            }
            v += "    ambient += att * rd_lightAmbient[" + n +
                 "].rgb;\n"
                 "    diffuse += att * max(dot(n, l), 0.0) * rd_lightDiffuse[" +
                 n + "].rgb; }\n";
        }
        v += "  vDiffuse = clamp(vec4(me.rgb + ma.rgb * ambient + md.rgb * diffuse, md.a), 0.0, "
             "1.0);\n"
             "  vSpecular = vec4(0.0);\n";
    } else {
        v += "  vDiffuse = " + vertexDiffuse + ";\n  vSpecular = " + vertexSpecular + ";\n";
    }
    // All eight outputs are written, so a stage may name a coordinate set the vertex lacks and
    // still read a defined value.
    for (int i = 0; i < 8; ++i) {
        const std::string n = std::to_string(i);
        v += "  vTex" + n + " = " + (i < texCount ? "inTex" + n : "vec4(0.0, 0.0, 0.0, 1.0)") +
             ";\n";
    }
    v += "}\n";

    std::string f = "#version 410 core\n"
                    "in vec4 vDiffuse;\nin vec4 vSpecular;\n";
    for (int i = 0; i < 8; ++i)
        f += "in vec4 vTex" + std::to_string(i) + ";\n";
    for (int i = 0; i < 8; ++i)
        f += "uniform sampler2D rd_s" + std::to_string(i) + ";\n";
    // The platform's linear filters weigh texels with 8 bits of subtexel
    // precision: the coordinate's position between texels is snapped to
    // 1/256 of a texel (of the top level) before sampling. A sample at the
    // exact centre between two texels is then their plain average, whatever
    // the last bits of the rasteriser's interpolation; the level of detail
    // still comes from the coordinate as interpolated. Point sampling takes
    // the coordinate as it is. Where the level of detail decides nothing,
    // the top level is sampled without it (llvmpipe then spends nothing on
    // the coordinate's derivatives).
    f += "vec2 rd_snap(sampler2D s, vec2 uv) {\n"
         "  vec2 size = vec2(textureSize(s, 0));\n"
         "  vec2 t = uv * size;\n"
         "  vec2 whole = floor(t);\n"
         "  return (whole + floor((t - whole) * 256.0 + 0.5) / 256.0) / size;\n"
         "}\n"
         "vec4 rd_sample(sampler2D s, vec2 uv) {\n"
         "  return textureGrad(s, rd_snap(s, uv), dFdx(uv), dFdy(uv));\n"
         "}\n"
         "vec4 rd_sampleTop(sampler2D s, vec2 uv) {\n"
         "  return textureLod(s, rd_snap(s, uv), 0.0);\n"
         "}\n";
    // Because current starts as the diffuse colour, a program without stages simply outputs it.
    f += "uniform vec4 rd_tfactor;\nuniform vec4 rd_stageConstant[8];\nuniform float rd_alphaRef;\n"
         "out vec4 rd_fragColor;\n"
         "void main() {\n  vec4 current = vDiffuse;\n  vec4 temp = vec4(0.0);\n";
    int stages = 0;
    while (stages < 8 && k[kStages + stages * 8 + sColorOp] != 0 &&
           k[kStages + stages * 8 + sColorOp] != D3DTOP_DISABLE)
        ++stages;
    for (int stage = 0; stage < stages; ++stage) {
        const std::uint8_t* st = &k[kStages + stage * 8];
        const std::uint8_t extra = k[kStages + 64 + stage];
        const int coordSet = extra & 7;
        const bool toTemp = (extra >> 3) & 1;
        const bool hasTexture = (extra >> 4) & 1;
        const bool linear = (extra >> 5) & 1;
        const bool topLevel = (extra >> 6) & 1;
        const std::string n = std::to_string(stage);
        // Snapping is for linear filtering: a coordinate at texel 1.5004 moves to 1.5, as 0.5004 *
        // 256 rounds to 128.
        const char* sample = !linear ? "texture" : topLevel ? "rd_sampleTop" : "rd_sample";
        // A stage without a texture reads its texture argument as opaque white.
        f += "  vec4 tex" + n + " = " +
             (hasTexture
                  ? std::string(sample) + "(rd_s" + n + ", vTex" + std::to_string(coordSet) + ".xy)"
                  : std::string("vec4(1.0)")) +
             ";\n";
        const std::string c =
            OpText(st[sColorOp], ArgText(st[sColorArg0], stage), ArgText(st[sColorArg1], stage),
                   ArgText(st[sColorArg2], stage), stage, ".rgb");
        // A disabled alpha operation passes on the running alpha, even when the stage's result
        // goes to temp.
        std::string a;
        if (st[sAlphaOp] == D3DTOP_DISABLE || st[sAlphaOp] == 0)
            a = stage == 0 ? "vDiffuse.a" : "current.a";
        else
            a = OpText(st[sAlphaOp], ArgText(st[sAlphaArg0], stage), ArgText(st[sAlphaArg1], stage),
                       ArgText(st[sAlphaArg2], stage), stage, ".a");
        const std::string target = toTemp ? "temp" : "current";
        // Each stage's result is clamped to [0, 1]. The last one's goes to
        // the back buffer, whose formats are all fixed-point: OpenGL clamps
        // the colour there itself, before blending too. Its colour is
        // clamped here only when the specular sum still reads it, its alpha
        // when the alpha test compares it.
        const bool last = stage == stages - 1 && !toTemp;
        const bool clampColor = !last || k[kSpecularEnable];
        const bool clampAlpha = !last || k[kAlphaFunc];
        // Colour and alpha are both computed into locals before the target is assigned. Writing
        // the colour straight to current would let the alpha expression, which may read current,
        // see the new value.
        f += "  { vec3 c = " + (clampColor ? "clamp(" + c + ", 0.0, 1.0)" : "(" + c + ")") +
             "; float a = " + (clampAlpha ? "clamp(" + a + ", 0.0, 1.0)" : "(" + a + ")") + "; " +
             target + " = vec4(c, a); }\n";
    }
    if (k[kSpecularEnable])
        f += "  current.rgb = clamp(current.rgb + vSpecular.rgb, 0.0, 1.0);\n";
    // With D3DCMP_GREATER and a reference of 128 / 255 (about 0.502), an alpha of 0.5 fails and
    // the fragment is discarded.
    if (k[kAlphaFunc]) {
        // The platform compares the alpha as it comes out of the stages,
        // unrounded, with ALPHAREF / 255.
        f += "  { float a = current.a; float ref = rd_alphaRef;\n"
             "    if (!(" +
             std::string(CompareText(k[kAlphaFunc])) + ")) discard; }\n";
    }
    f += "  rd_fragColor = current;\n}\n";
    *vs = std::move(v);
    *fs = std::move(f);
}

} // namespace rd::d3d9
