// Shaders and programs: the GLSL contract's shaders with the vertex fix-up,
// the pairs linked from them, the fixed-function programs generated from the
// state, and the uniforms every draw sets.
#include "platform/d3d9/opengl/gl_renderer.h"

#include <cmath>
#include <cstring>

#include "platform/d3d9/objects.h"
#include "platform/d3d9/opengl/gl_enums.h"

namespace rd::d3d9 {
namespace {

// Half a pixel, in pixel units. SetProgramUniforms uses it as it stands for rd_screen and scaled
// to clip units for rd_posFixup, so both ways of placing vertices must shift by the same amount.
constexpr float kPixelShift = 0.5f;

// Matrices act on row vectors, so the product applies a first and then b. It is built in r and
// stored last, which lets out be the same matrix as a or b.
void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX* out) {
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        a.m[i][3] * b.m[3][j];
    *out = r;
}

// The length OpenGL reports includes the closing NUL. The trailing NULs are taken off because
// Compile appends this text to a longer log, and one left in the middle would cut off the rest
// when it is printed with %s.
std::string ShaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0)
        glGetShaderInfoLog(shader, length, nullptr, log.data());
    while (!log.empty() && log.back() == '\0')
        log.pop_back();
    return log;
}

// Link appends the result to a log that is printed as a C string, so the closing NUL is removed
// here as in ShaderLog.
std::string ProgramLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0)
        glGetProgramInfoLog(program, length, nullptr, log.data());
    while (!log.empty() && log.back() == '\0')
        log.pop_back();
    return log;
}

// Returns a shader name the caller must delete, or 0 when compilation fails. On failure the shader
// is already deleted and its messages are appended to log, which may be null; on success log is
// left alone, so callers can take a log that is not empty as a sign of failure.
GLuint Compile(GLenum stage, const std::string& source, std::string* log) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        if (log)
            *log += ShaderLog(shader);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The vertex stage of the GLSL contract writes Direct3D clip space; its main
// is renamed and wrapped so that the device's fix-up follows it.
std::string WrapVertexSource(const std::string& source) {
    std::string out;
    std::size_t versionEnd = 0;
    if (source.compare(0, 8, "#version") == 0 || source.find("#version") != std::string::npos) {
        // GLSL wants #version ahead of any other directive, so everything up to the end of that
        // line is kept in front and the #define goes after it.
        const std::size_t at = source.find("#version");
        versionEnd = source.find('\n', at);
        versionEnd = versionEnd == std::string::npos ? source.size() : versionEnd + 1;
        out = source.substr(0, versionEnd);
    } else {
        out = "#version 410 core\n";
    }
    // The preprocessor renames the shader's own main. The #undef that follows the source is
    // needed, as the wrapper's main would otherwise be renamed too and the program would have no
    // entry point.
    out += "#define main rd_user_main\n";
    out += source.substr(versionEnd);
    // The x and y shifts are multiplied by w so that they keep their size after the perspective
    // divide. Depth goes from Direct3D's 0..w to OpenGL's -w..w: z = 0 becomes -w, z = w / 2
    // becomes 0 and z = w stays w.
    out += "\n#undef main\nuniform vec4 rd_posFixup;\nvoid main() {\n  rd_user_main();\n"
           "  gl_Position = vec4(gl_Position.x + rd_posFixup.x * gl_Position.w,\n"
           "                     rd_posFixup.z * gl_Position.y + rd_posFixup.y * gl_Position.w,\n"
           "                     2.0 * gl_Position.z - gl_Position.w, gl_Position.w);\n}\n";
    return out;
}

} // namespace

// Only vertex shaders are wrapped. The handle is stored even on failure, as 0; linking waits until
// ChooseProgram first meets the shader in a pair.
bool GlRenderer::CompileShader(ShaderObject& shader, std::string* log) {
    Use();
    const bool vertex = shader.ShaderStage() == ShaderObject::Stage::Vertex;
    const GLuint name = Compile(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER,
                                vertex ? WrapVertexSource(shader.Source()) : shader.Source(), log);
    shader.rendererHandle = name;
    return name != 0;
}

// Deletes every linked pair that uses the shader before the shader itself, since pairs are found
// by shader id and would otherwise stay in the map for good.
void GlRenderer::DestroyShader(ShaderObject& shader) {
    Use();
    const bool vertex = shader.ShaderStage() == ShaderObject::Stage::Vertex;
    for (auto it = pairPrograms_.begin(); it != pairPrograms_.end();) {
        if ((vertex ? it->first.vs : it->first.ps) == shader.Id()) {
            // current_ points into the map entry, so it must be cleared before the erase leaves it
            // dangling.
            if (current_ == &it->second)
                current_ = nullptr;
            glDeleteProgram(it->second.name);
            it = pairPrograms_.erase(it);
        } else {
            ++it;
        }
    }
    if (shader.rendererHandle)
        glDeleteShader(static_cast<GLuint>(shader.rendererHandle));
    shader.rendererHandle = 0;
    forceAll_ = true;
}

// On success the result has a program name and its uniform locations; on failure the name is 0 and
// the locations stay -1. The two shaders remain the caller's.
GlProgram GlRenderer::Link(GLuint vs, GLuint ps, bool fixedFunction, std::string* log) {
    GlProgram p;
    p.fixedFunction = fixedFunction;
    p.name = glCreateProgram();
    glAttachShader(p.name, vs);
    glAttachShader(p.name, ps);
    glLinkProgram(p.name);
    GLint ok = 0;
    glGetProgramiv(p.name, GL_LINK_STATUS, &ok);
    // A shader deleted while attached lives on until its program goes. Detaching lets the caller's
    // glDeleteShader free it at once; the linked program keeps its own code.
    glDetachShader(p.name, vs);
    glDetachShader(p.name, ps);
    if (!ok) {
        if (log)
            *log += ProgramLog(p.name);
        glDeleteProgram(p.name);
        p.name = 0;
        return p;
    }
    // glUniform1i writes to the program in use, so the new one must be current before its samplers
    // are set.
    glUseProgram(p.name);
    // Sampler rd_sN reads texture unit N, for example rd_s3 reads unit 3. The program keeps these
    // values, so they are set just once; samplers the shaders don't use have no location and are
    // passed over.
    for (int unit = 0; unit < D3D_MAX_SAMPLERS; ++unit) {
        const std::string name = "rd_s" + std::to_string(unit);
        const GLint location = glGetUniformLocation(p.name, name.c_str());
        if (location >= 0)
            glUniform1i(location, unit);
    }
    // GLSL 4.10 has no binding qualifier for blocks, so the binding points are given here: 0 for
    // vertex constants and 1 for pixel constants, the order of constantBuffers_.
    const GLuint vsBlock = glGetUniformBlockIndex(p.name, "VSConstants");
    if (vsBlock != GL_INVALID_INDEX)
        glUniformBlockBinding(p.name, vsBlock, 0);
    const GLuint psBlock = glGetUniformBlockIndex(p.name, "PSConstants");
    if (psBlock != GL_INVALID_INDEX)
        glUniformBlockBinding(p.name, psBlock, 1);
    auto at = [&](const char* name) { return glGetUniformLocation(p.name, name); };
    p.screen = at("rd_screen");
    p.posFixup = at("rd_posFixup");
    p.wvp = at("rd_wvp");
    p.worldView = at("rd_worldView");
    p.tfactor = at("rd_tfactor");
    p.alphaRef = at("rd_alphaRef");
    p.matDiffuse = at("rd_matDiffuse");
    p.matAmbient = at("rd_matAmbient");
    p.matSpecular = at("rd_matSpecular");
    p.matEmissive = at("rd_matEmissive");
    p.ambient = at("rd_ambient");
    p.lightPos = at("rd_lightPos");
    p.lightDir = at("rd_lightDir");
    p.lightDiffuse = at("rd_lightDiffuse");
    p.lightAmbient = at("rd_lightAmbient");
    p.lightAtt = at("rd_lightAtt");
    p.stageConstant = at("rd_stageConstant");
    return p;
}

// A state with both shaders takes a linked pair; any other takes a program generated from its key.
// Programs are made on first use, and a failure is stored too, with name 0, so it is neither
// retried nor logged at each draw; the caller then gets null. The pointer returned stays valid
// when the map grows, as unordered_map does not move its elements, and ends only when the entry is
// erased.
GlProgram* GlRenderer::ChooseProgram(const DeviceState& s) {
    if (s.vertexShader && s.pixelShader) {
        const GlPairKey key{s.vertexShader->Id(), s.pixelShader->Id()};
        auto it = pairPrograms_.find(key);
        if (it == pairPrograms_.end()) {
            std::string log;
            GlProgram p = Link(static_cast<GLuint>(s.vertexShader->rendererHandle),
                               static_cast<GLuint>(s.pixelShader->rendererHandle), false, &log);
            if (!log.empty())
                SDL_LogWarn(SDL_LOG_CATEGORY_RENDER, "shader pair does not link: %s", log.c_str());
            it = pairPrograms_.emplace(key, p).first;
        }
        return it->second.name ? &it->second : nullptr;
    }
    const FfKey key = MakeFfKey(s);
    auto it = ffPrograms_.find(key);
    if (it == ffPrograms_.end()) {
        std::string vsText, fsText, log;
        GenerateFfProgram(key, &vsText, &fsText);
        // The generated vertex text is compiled as it is, without the wrapper CompileShader adds.
        // If either stage fails, nothing is linked and the empty program is stored.
        const GLuint vs = Compile(GL_VERTEX_SHADER, vsText, &log);
        const GLuint fs = Compile(GL_FRAGMENT_SHADER, fsText, &log);
        GlProgram p;
        if (vs && fs)
            p = Link(vs, fs, true, &log);
        if (vs)
            glDeleteShader(vs);
        if (fs)
            glDeleteShader(fs);
        if (!log.empty())
            SDL_LogWarn(SDL_LOG_CATEGORY_RENDER, "fixed-function program: %s", log.c_str());
        it = ffPrograms_.emplace(key, p).first;
    }
    return it->second.name ? &it->second : nullptr;
}

namespace {

// Sends a uniform of count vec4s (or of one float) when its value differs
// from the one the program holds, and keeps the new one.
template <std::size_t N> bool Differs(float (&sent)[N], const float* value) {
    // The comparison is by bytes, so the 0xff fill of a new program differs from ordinary values
    // and the first send goes through. N comes from the sent array: value must point at that many
    // floats.
    if (std::memcmp(sent, value, sizeof sent) == 0)
        return false;
    std::memcpy(sent, value, sizeof sent);
    return true;
}

} // namespace

// The program must be in use when this is called, since glUniform writes to the current one, while
// the record of sent values belongs to p. The two would disagree if another program were bound.
void GlRenderer::SetProgramUniforms(GlProgram& p, const DeviceState& s) {
    const D3DVIEWPORT9& vp = s.viewport;
    GlProgram::Sent& sent = p.sent;
    if (p.screen >= 0) {
        // The first two values scale pixels to clip units, the last two move the viewport's corner
        // to the origin with the half-pixel shift. An 800 wide viewport at X = 100 gives 2 / 800 =
        // 0.0025 and 0.5 - 100 = -99.5.
        const float screen[4] = {
            2.0f / static_cast<float>(vp.Width), 2.0f / static_cast<float>(vp.Height),
            kPixelShift - static_cast<float>(vp.X), kPixelShift - static_cast<float>(vp.Y)};
        if (Differs(sent.screen, screen))
            glUniform4fv(p.screen, 1, screen);
    }
    // z: Direct3D's clip-space y as OpenGL's (turned over: window row 0 is
    // the top, in the off-screen target as in the window with its upper-left
    // clip origin); x, y: the pixel shift right and down.
    if (p.posFixup >= 0) {
        // Clip space is 2 units wide, so one pixel of an 800 wide viewport is 0.0025 and the
        // half-pixel shift 0.00125.
        const float fixup[4] = {2.0f * kPixelShift / static_cast<float>(vp.Width),
                                2.0f * kPixelShift / static_cast<float>(vp.Height), -1.0f, 0.0f};
        if (Differs(sent.posFixup, fixup))
            glUniform4fv(p.posFixup, 1, fixup);
    }
    // Programs linked from the device's shaders read their constants from the uniform blocks; what
    // follows serves only generated programs.
    if (!p.fixedFunction)
        return;
    const D3DMATRIX& world = s.transforms[10];
    const D3DMATRIX& view = s.transforms[0];
    const D3DMATRIX& projection = s.transforms[1];
    D3DMATRIX worldView, wvp;
    Multiply(world, view, &worldView);
    Multiply(worldView, projection, &wvp);
    // Row-vector matrices uploaded as they are read as their transposes:
    // M * v in GLSL is v × M.
    if (p.wvp >= 0 && Differs(sent.wvp, &wvp.m[0][0]))
        glUniformMatrix4fv(p.wvp, 1, GL_FALSE, &wvp.m[0][0]);
    if (p.worldView >= 0 && Differs(sent.worldView, &worldView.m[0][0]))
        glUniformMatrix4fv(p.worldView, 1, GL_FALSE, &worldView.m[0][0]);
    float color[4];
    Vec4OfColor(s.renderStates[D3DRS_TEXTUREFACTOR], color);
    if (p.tfactor >= 0 && Differs(sent.tfactor, color))
        glUniform4fv(p.tfactor, 1, color);
    if (p.alphaRef >= 0) {
        // Only the low byte counts: 0x80 gives 128 / 255, about 0.502.
        const float ref = static_cast<float>(s.renderStates[D3DRS_ALPHAREF] & 0xff) / 255.0f;
        if (Differs(sent.alphaRef, &ref))
            glUniform1f(p.alphaRef, ref);
    }
    if (p.stageConstant >= 0) {
        float constants[8][4];
        for (int i = 0; i < 8; ++i)
            Vec4OfColor(s.stageStates[i][D3DTSS_CONSTANT], constants[i]);
        if (Differs(sent.stageConstant, &constants[0][0]))
            glUniform4fv(p.stageConstant, 8, &constants[0][0]);
    }
    // This one location decides for the whole lighting group. The others are not tested, as OpenGL
    // ignores a glUniform call with location -1.
    if (p.matDiffuse >= 0) {
        if (Differs(sent.matDiffuse, &s.material.Diffuse.r))
            glUniform4fv(p.matDiffuse, 1, &s.material.Diffuse.r);
        if (Differs(sent.matAmbient, &s.material.Ambient.r))
            glUniform4fv(p.matAmbient, 1, &s.material.Ambient.r);
        if (Differs(sent.matEmissive, &s.material.Emissive.r))
            glUniform4fv(p.matEmissive, 1, &s.material.Emissive.r);
        Vec4OfColor(s.renderStates[D3DRS_AMBIENT], color);
        if (Differs(sent.ambient, color))
            glUniform4fv(p.ambient, 1, color);
        // Zeroed so that unused slots hold the same bytes at every draw and Differs sees only real
        // changes.
        float pos[8][4] = {}, dir[8][4] = {}, diffuse[8][4] = {}, ambient[8][4] = {},
              att[8][4] = {};
        int n = 0;
        // Enabled lights are packed without gaps: with lights 0, 2 and 5 on, they fill slots 0, 1
        // and 2. Enabled lights after the eighth are left out.
        for (const LightSlot& slot : s.lights) {
            if (!slot.enabled || n >= 8)
                continue;
            const D3DLIGHT9& l = slot.light;
            // Lights are given in world space and lit in view space.
            const D3DVECTOR& P = l.Position;
            const D3DVECTOR& D = l.Direction;
            for (int c = 0; c < 3; ++c) {
                // A position takes the view's translation row, a direction does not. With a view
                // that only moves by (0, 0, 5), a light at the origin goes to (0, 0, 5) while its
                // direction stays the same.
                pos[n][c] =
                    P.x * view.m[0][c] + P.y * view.m[1][c] + P.z * view.m[2][c] + view.m[3][c];
                dir[n][c] = D.x * view.m[0][c] + D.y * view.m[1][c] + D.z * view.m[2][c];
            }
            float length =
                std::sqrt(dir[n][0] * dir[n][0] + dir[n][1] * dir[n][1] + dir[n][2] * dir[n][2]);
            // A direction of zero length stays zero; dividing it would give NaN.
            if (length > 0.0f)
                for (int c = 0; c < 3; ++c)
                    dir[n][c] /= length;
            std::memcpy(diffuse[n], &l.Diffuse, sizeof diffuse[n]);
            std::memcpy(ambient[n], &l.Ambient, sizeof ambient[n]);
            // The three attenuation factors and the range share one vec4, with the range in w.
            att[n][0] = l.Attenuation0;
            att[n][1] = l.Attenuation1;
            att[n][2] = l.Attenuation2;
            att[n][3] = l.Range;
            ++n;
        }
        if (Differs(sent.lightPos, &pos[0][0]))
            glUniform4fv(p.lightPos, 8, &pos[0][0]);
        if (Differs(sent.lightDir, &dir[0][0]))
            glUniform4fv(p.lightDir, 8, &dir[0][0]);
        if (Differs(sent.lightDiffuse, &diffuse[0][0]))
            glUniform4fv(p.lightDiffuse, 8, &diffuse[0][0]);
        if (Differs(sent.lightAmbient, &ambient[0][0]))
            glUniform4fv(p.lightAmbient, 8, &ambient[0][0]);
        if (Differs(sent.lightAtt, &att[0][0]))
            glUniform4fv(p.lightAtt, 8, &att[0][0]);
    }
}

} // namespace rd::d3d9
