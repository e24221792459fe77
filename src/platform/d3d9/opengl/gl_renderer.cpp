// The OpenGL 4.1 renderer. A frame is drawn into one of two targets:
// - the window's own framebuffer, when the back buffer is exactly the
//   window's client area (the usual windowed and fullscreen case): its rows
//   run bottom-up, so Direct3D's y is turned over (the viewport, scissor and
//   clear rectangles, and an upper-left clip origin for the vertices);
// - an off-screen framebuffer whose memory rows are top row first, so that
//   OpenGL window coordinates equal Direct3D screen coordinates; its colour
//   texture is what the host shows. Used when the window cannot take the
//   frame (another size, multisampling, another format, a swap that must
//   keep the image, a driver without ARB_clip_control) and by devices
//   without a window.
// Pixel centres sit at integers by shifting every position by half a pixel,
// so attributes are interpolated at exactly the centre Direct3D samples. An
// edge through pixel centres then falls on OpenGL's centres too, and the
// rasteriser's own tie rule decides it: it takes the edge nearer window
// row 0 (Direct3D's top edge in the off-screen target). In the window the
// upper-left clip origin turns that rule over with the rows, so both targets
// keep the platform's top-left rule.
#include <SDL.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/d3d9/formats.h"
#include "platform/d3d9/objects.h"
#include "platform/d3d9/opengl/ff_program.h"
#include "platform/d3d9/opengl/gl_formats.h"
#include "platform/d3d9/renderer.h"
#include "platform/host/host.h"

namespace rd::d3d9 {
namespace {

constexpr float kPixelShift = 0.5f;

GLenum CompareOf(DWORD func) {
    switch (func) {
    case D3DCMP_NEVER:
        return GL_NEVER;
    case D3DCMP_LESS:
        return GL_LESS;
    case D3DCMP_EQUAL:
        return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
        return GL_LEQUAL;
    case D3DCMP_GREATER:
        return GL_GREATER;
    case D3DCMP_NOTEQUAL:
        return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

GLenum BlendOf(DWORD blend) {
    switch (blend) {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR:
        return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
        return GL_ONE;
    }
}

GLenum BlendOpOf(DWORD op) {
    switch (op) {
    case D3DBLENDOP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
        return GL_MIN;
    case D3DBLENDOP_MAX:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

GLenum StencilOpOf(DWORD op) {
    switch (op) {
    case D3DSTENCILOP_ZERO:
        return GL_ZERO;
    case D3DSTENCILOP_REPLACE:
        return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT:
        return GL_INCR;
    case D3DSTENCILOP_DECRSAT:
        return GL_DECR;
    case D3DSTENCILOP_INVERT:
        return GL_INVERT;
    case D3DSTENCILOP_INCR:
        return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR:
        return GL_DECR_WRAP;
    default:
        return GL_KEEP;
    }
}

GLenum AddressOf(DWORD address) {
    switch (address) {
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
        return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE:
        return GL_MIRRORED_REPEAT;
    default:
        return GL_REPEAT;
    }
}

GLenum PrimitiveOf(D3DPRIMITIVETYPE type) {
    switch (type) {
    case D3DPT_POINTLIST:
        return GL_POINTS;
    case D3DPT_LINELIST:
        return GL_LINES;
    case D3DPT_LINESTRIP:
        return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN:
        return GL_TRIANGLE_FAN;
    default:
        return GL_TRIANGLES;
    }
}

GLenum DepthBufferFormat(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
        return GL_DEPTH_COMPONENT16;
    case D3DFMT_D24X8:
        return GL_DEPTH_COMPONENT24;
    case D3DFMT_D24S8:
        return GL_DEPTH24_STENCIL8;
    case D3DFMT_D32:
        return GL_DEPTH_COMPONENT32;
    default:
        return 0;
    }
}

void Vec4OfColor(D3DCOLOR c, float out[4]) {
    out[0] = ((c >> 16) & 0xff) / 255.0f;
    out[1] = ((c >> 8) & 0xff) / 255.0f;
    out[2] = (c & 0xff) / 255.0f;
    out[3] = ((c >> 24) & 0xff) / 255.0f;
}

void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX* out) {
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        a.m[i][3] * b.m[3][j];
    *out = r;
}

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
        const std::size_t at = source.find("#version");
        versionEnd = source.find('\n', at);
        versionEnd = versionEnd == std::string::npos ? source.size() : versionEnd + 1;
        out = source.substr(0, versionEnd);
    } else {
        out = "#version 410 core\n";
    }
    out += "#define main rd_user_main\n";
    out += source.substr(versionEnd);
    out += "\n#undef main\nuniform vec4 rd_posFixup;\nvoid main() {\n  rd_user_main();\n"
           "  gl_Position = vec4(gl_Position.x + rd_posFixup.x * gl_Position.w,\n"
           "                     rd_posFixup.z * gl_Position.y + rd_posFixup.y * gl_Position.w,\n"
           "                     2.0 * gl_Position.z - gl_Position.w, gl_Position.w);\n}\n";
    return out;
}

struct Program {
    GLuint name = 0;
    GLint screen = -1, posFixup = -1, wvp = -1, worldView = -1, tfactor = -1, alphaRef = -1;
    GLint matDiffuse = -1, matAmbient = -1, matSpecular = -1, matEmissive = -1, ambient = -1;
    GLint lightPos = -1, lightDir = -1, lightDiffuse = -1, lightAmbient = -1, lightAtt = -1;
    GLint stageConstant = -1;
    bool fixedFunction = false;
};

struct PairKey {
    std::uint64_t vs;
    std::uint64_t ps;
    bool operator==(const PairKey& o) const { return vs == o.vs && ps == o.ps; }
};
struct PairKeyHash {
    std::size_t operator()(const PairKey& k) const {
        return static_cast<std::size_t>(k.vs * 1000003u ^ k.ps);
    }
};

class GlRenderer final : public Renderer {
public:
    ~GlRenderer() override;
    bool Open(HWND window, std::string* error);

    bool ConfigureBackBuffer(const D3DPRESENT_PARAMETERS& parameters) override;
    void CreateTexture(Texture& texture) override;
    void DestroyTexture(Texture& texture) override;
    void UploadTextureLevel(Texture& texture, UINT level) override;
    void CreateBuffer(Buffer& buffer) override;
    void DestroyBuffer(Buffer& buffer) override;
    void UploadBuffer(Buffer& buffer, UINT offset, UINT size, bool discard) override;
    bool CompileShader(ShaderObject& shader, std::string* log) override;
    void DestroyShader(ShaderObject& shader) override;
    void Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
               DWORD stencil, const DeviceState& state) override;
    void Draw(const DrawRequest& request, const DeviceState& state, std::uint32_t dirty) override;
    bool Present(HWND window, int swapInterval) override;
    void Forget(HWND window) override;
    void ReadBackBuffer(void* pixels, UINT pitch) override;
    void InvalidateCachedState() override {
        unitsKnown_ = false;
        forceAll_ = true;
    }

private:
    void Use();
    void BeginFrame();
    GLuint Target() const { return windowTarget_ ? 0 : framebuffer_; }
    // OpenGL's first row of a span of Direct3D rows [y, y + height).
    GLint RowOf(LONG y, LONG height) const;
    bool ContextAlive() const;
    void DestroyTargets();
    void LeaveForHost();
    void Resolve();
    void ApplyRenderStates(const DeviceState& s);
    void ApplyViewport(const DeviceState& s, bool pretransformed);
    void ApplySamplers(const DeviceState& s);
    void ApplyTextures(const DeviceState& s);
    void ApplyVertexInput(const DeviceState& s, const DrawRequest& request);
    Program* ChooseProgram(const DeviceState& s);
    void SetProgramUniforms(Program& program, const DeviceState& s);
    Program Link(GLuint vs, GLuint ps, bool fixedFunction, std::string* log);

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    HWND hostWindow_ = nullptr; // the host's window whose context this is
    bool ownsWindow_ = false;
    bool forceAll_ = true;

    D3DPRESENT_PARAMETERS parameters_{};
    GLuint framebuffer_ = 0, colorBuffer_ = 0, depthBuffer_ = 0;
    GLuint resolveFramebuffer_ = 0, resolveTexture_ = 0;
    bool hasDepth_ = false, hasStencil_ = false;
    // The back buffer could be the window's framebuffer; whether this frame
    // is drawn there is decided when it begins.
    bool windowCapable_ = false;
    bool windowTarget_ = false;
    bool frameBegun_ = false;

    GLuint vertexArray_ = 0;
    GLuint streamBuffer_ = 0;
    GLuint samplers_[D3D_MAX_SAMPLERS] = {};
    // What each unit has bound, so that a draw binds only what changed
    // (every binding makes the driver validate its texture state again).
    // Unknown after the host has had the context.
    GLuint boundTextures_[D3D_MAX_SAMPLERS] = {};
    bool unitsKnown_ = false;
    // The parameters last given to each sampler object; the host never uses them.
    struct SamplerParameters {
        GLint minFilter, magFilter, wrapS, wrapT;
        float border[4];
        float minLod, lodBias, anisotropy;
        bool operator==(const SamplerParameters&) const = default;
    };
    SamplerParameters samplerParameters_[D3D_MAX_SAMPLERS] = {};
    GLuint constantBuffers_[2] = {};
    bool maxAnisotropy_ = false;
    // The window's frames need an upper-left clip origin (ARB_clip_control,
    // core in OpenGL 4.5); without it every frame goes off-screen.
    bool clipControl_ = false;

    std::unordered_map<FfKey, Program, FfKeyHash> ffPrograms_;
    std::unordered_map<PairKey, Program, PairKeyHash> pairPrograms_;
    Program* current_ = nullptr;
    const ShaderObject* boundVs_ = nullptr;
    std::uint64_t boundVsId_ = 0, boundPsId_ = 0;
    // What the vertex array points at, to skip setting it up again.
    const void* inputBuffer_ = nullptr;
    UINT inputOffset_ = ~0u, inputStride_ = 0;
    DWORD inputFvf_ = 0;
    const void* inputIndices_ = nullptr;
};

GlRenderer::~GlRenderer() {
    if (context_ && ContextAlive()) {
        Use();
        DestroyTargets();
        for (auto& entry : ffPrograms_)
            glDeleteProgram(entry.second.name);
        for (auto& entry : pairPrograms_)
            glDeleteProgram(entry.second.name);
        glDeleteVertexArrays(1, &vertexArray_);
        glDeleteBuffers(1, &streamBuffer_);
        glDeleteBuffers(2, constantBuffers_);
        glDeleteSamplers(D3D_MAX_SAMPLERS, samplers_);
        LeaveForHost();
        if (ownsWindow_) {
            SDL_GL_MakeCurrent(window_, nullptr);
            SDL_GL_DeleteContext(context_);
        }
    }
    // SDL's video stays up for the process, as the host keeps it: taking it
    // down would unload the OpenGL driver under the allocations it keeps.
    if (ownsWindow_ && window_)
        SDL_DestroyWindow(window_);
}

bool GlRenderer::Open(HWND window, std::string* error) {
    // The device draws in its window's context, so that the frame it hands
    // the host is a texture there. A device without a host window (tests,
    // tools) draws in a context of its own on a hidden window.
    if (window && rd::host::GlContextOf(window) && rd::host::SdlWindowOf(window)) {
        window_ = rd::host::SdlWindowOf(window);
        context_ = rd::host::GlContextOf(window);
        hostWindow_ = window;
    } else {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            *error = SDL_GetError();
            return false;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        window_ =
            SDL_CreateWindow("rd device", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ownsWindow_ = true;
        if (!window_) {
            *error = SDL_GetError();
            return false;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            *error = SDL_GetError();
            return false;
        }
    }
    Use();
    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    glGenBuffers(1, &streamBuffer_);
    glGenBuffers(2, constantBuffers_);
    glBindBuffer(GL_UNIFORM_BUFFER, constantBuffers_[0]);
    glBufferData(GL_UNIFORM_BUFFER, kVertexConstants * 16, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, constantBuffers_[1]);
    glBufferData(GL_UNIFORM_BUFFER, kPixelConstants * 16, nullptr, GL_DYNAMIC_DRAW);
    glGenSamplers(D3D_MAX_SAMPLERS, samplers_);
    maxAnisotropy_ = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic");
    clipControl_ = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    return true;
}

bool GlRenderer::ContextAlive() const {
    // A host window destroyed before its device took the context with it.
    return ownsWindow_ || rd::host::GlContextOf(hostWindow_) == context_;
}

void GlRenderer::Use() {
    if (SDL_GL_GetCurrentContext() != context_) {
        SDL_GL_MakeCurrent(window_, context_);
        unitsKnown_ = false;
        forceAll_ = true;
    }
}

// The window's size may have changed since the back buffer was made (a
// drag before the reset): such a frame goes to the texture, which the host
// stretches.
void GlRenderer::BeginFrame() {
    if (frameBegun_)
        return;
    frameBegun_ = true;
    int width = 0, height = 0;
    const bool window = windowCapable_ &&
                        rd::host::ClientAreaFramebuffer(hostWindow_, &width, &height) &&
                        width == static_cast<int>(parameters_.BackBufferWidth) &&
                        height == static_cast<int>(parameters_.BackBufferHeight);
    if (window != windowTarget_) {
        windowTarget_ = window;
        forceAll_ = true;
    }
}

GLint GlRenderer::RowOf(LONG y, LONG height) const {
    if (!windowTarget_)
        return static_cast<GLint>(y);
    return static_cast<GLint>(static_cast<LONG>(parameters_.BackBufferHeight) - (y + height));
}

void GlRenderer::DestroyTargets() {
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteFramebuffers(1, &resolveFramebuffer_);
    glDeleteRenderbuffers(1, &colorBuffer_);
    glDeleteRenderbuffers(1, &depthBuffer_);
    glDeleteTextures(1, &resolveTexture_);
    framebuffer_ = resolveFramebuffer_ = colorBuffer_ = depthBuffer_ = resolveTexture_ = 0;
}

bool GlRenderer::ConfigureBackBuffer(const D3DPRESENT_PARAMETERS& p) {
    Use();
    // The host must not show the old image once its texture is gone.
    if (hostWindow_)
        rd::host::ForgetFrame(hostWindow_);
    DestroyTargets();
    const GLenum color = BackBufferStorage(p.BackBufferFormat);
    if (!color)
        return false;
    const GLsizei w = static_cast<GLsizei>(p.BackBufferWidth);
    const GLsizei h = static_cast<GLsizei>(p.BackBufferHeight);
    // Non-maskable quality q stands for 2 << q samples (the real machine's
    // description offers it so).
    GLsizei samples = 0;
    if (p.MultiSampleType >= D3DMULTISAMPLE_2_SAMPLES)
        samples = static_cast<GLsizei>(p.MultiSampleType);
    else if (p.MultiSampleType == D3DMULTISAMPLE_NONMASKABLE)
        samples = static_cast<GLsizei>(2u << (p.MultiSampleQuality < 3 ? p.MultiSampleQuality : 3));
    // The host shows resolveTexture_. A single-sampled back buffer is that
    // texture itself, so presenting copies nothing (each extra pass into
    // another target also makes a software driver hand its work to its
    // threads once more); only a multisampled one is resolved into it.
    glGenTextures(1, &resolveTexture_);
    glBindTexture(GL_TEXTURE_2D, resolveTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(color), w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (samples > 0) {
        glGenFramebuffers(1, &resolveFramebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveTexture_,
                               0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return false;
    }
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (samples > 0) {
        glGenRenderbuffers(1, &colorBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, color, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  colorBuffer_);
    } else {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveTexture_,
                               0);
    }
    hasDepth_ = hasStencil_ = false;
    if (p.EnableAutoDepthStencil) {
        const GLenum depth = DepthBufferFormat(p.AutoDepthStencilFormat);
        if (!depth)
            return false;
        glGenRenderbuffers(1, &depthBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, depth, w, h);
        hasStencil_ = depth == GL_DEPTH24_STENCIL8;
        glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                                  hasStencil_ ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, depthBuffer_);
        hasDepth_ = true;
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return false;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    parameters_ = p;
    // The window's buffers are 8-bit RGB with 24-bit depth and 8-bit
    // stencil: a back buffer they hold as well as its own storage would. An
    // A8R8G8B8 one keeps its own storage for the alpha it may blend with.
    const bool colourFits = p.BackBufferFormat == D3DFMT_X8R8G8B8;
    const bool depthFits = !p.EnableAutoDepthStencil || p.AutoDepthStencilFormat == D3DFMT_D16 ||
                           p.AutoDepthStencilFormat == D3DFMT_D24X8 ||
                           p.AutoDepthStencilFormat == D3DFMT_D24S8;
    windowCapable_ = hostWindow_ && clipControl_ && samples == 0 &&
                     p.SwapEffect != D3DSWAPEFFECT_COPY && colourFits && depthFits;
    windowTarget_ = frameBegun_ = false;
    unitsKnown_ = false;
    forceAll_ = true;
    return true;
}

// [SECTION] Textures and buffers
void GlRenderer::CreateTexture(Texture& texture) {
    Use();
    const GlFormat* format = FindGlFormat(texture.Format());
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL,
                    static_cast<GLint>(texture.LevelCount() - 1));
    if (format) {
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, format->swizzle);
        for (UINT level = 0; level < texture.LevelCount(); ++level)
            UploadTextureLevel(texture, level);
    }
    texture.rendererHandle = name;
    unitsKnown_ = false;
    forceAll_ = true;
}

void GlRenderer::DestroyTexture(Texture& texture) {
    Use();
    GLuint name = static_cast<GLuint>(texture.rendererHandle);
    glDeleteTextures(1, &name);
    texture.rendererHandle = 0;
    // A name given back may come again for another texture.
    unitsKnown_ = false;
    forceAll_ = true;
}

void GlRenderer::UploadTextureLevel(Texture& texture, UINT levelIndex) {
    Use();
    const GlFormat* format = FindGlFormat(texture.Format());
    const Texture::Level& level = texture.LevelAt(levelIndex);
    if (!format)
        return;
    GLuint name = static_cast<GLuint>(texture.rendererHandle);
    if (name == 0) {
        // Called from CreateTexture before the name is stored.
        glGetIntegerv(GL_TEXTURE_BINDING_2D, reinterpret_cast<GLint*>(&name));
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    unitsKnown_ = false;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLsizei w = static_cast<GLsizei>(level.width);
    const GLsizei h = static_cast<GLsizei>(level.height);
    if (format->uploadFormat == 0) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(levelIndex),
                               format->internalFormat, w, h, 0,
                               static_cast<GLsizei>(level.memory.size()), level.memory.data());
    } else {
        glPixelStorei(GL_UNPACK_ROW_LENGTH,
                      static_cast<GLint>(level.pitch / texture.Layout().bytesPerBlock));
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(levelIndex),
                     static_cast<GLint>(format->internalFormat), w, h, 0, format->uploadFormat,
                     format->uploadType, level.memory.data());
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    forceAll_ = true;
}

void GlRenderer::CreateBuffer(Buffer& buffer) {
    Use();
    GLuint name = 0;
    glGenBuffers(1, &name);
    glBindBuffer(GL_COPY_WRITE_BUFFER, name);
    glBufferData(GL_COPY_WRITE_BUFFER, buffer.Size(), buffer.Data(),
                 (buffer.Usage() & D3DUSAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    buffer.rendererHandle = name;
}

void GlRenderer::DestroyBuffer(Buffer& buffer) {
    Use();
    GLuint name = static_cast<GLuint>(buffer.rendererHandle);
    if (inputBuffer_ == &buffer)
        inputBuffer_ = nullptr;
    if (inputIndices_ == &buffer)
        inputIndices_ = nullptr;
    glDeleteBuffers(1, &name);
    buffer.rendererHandle = 0;
}

void GlRenderer::UploadBuffer(Buffer& buffer, UINT offset, UINT size, bool discard) {
    Use();
    glBindBuffer(GL_COPY_WRITE_BUFFER, static_cast<GLuint>(buffer.rendererHandle));
    if (discard) {
        // Orphan the old storage so that a draw still reading it is not waited for.
        glBufferData(GL_COPY_WRITE_BUFFER, buffer.Size(), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_COPY_WRITE_BUFFER, offset, size, buffer.Data() + offset);
    } else {
        glBufferSubData(GL_COPY_WRITE_BUFFER, offset, size, buffer.Data() + offset);
    }
}

// [SECTION] Shaders and programs
bool GlRenderer::CompileShader(ShaderObject& shader, std::string* log) {
    Use();
    const bool vertex = shader.ShaderStage() == ShaderObject::Stage::Vertex;
    const GLuint name = Compile(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER,
                                vertex ? WrapVertexSource(shader.Source()) : shader.Source(), log);
    shader.rendererHandle = name;
    return name != 0;
}

void GlRenderer::DestroyShader(ShaderObject& shader) {
    Use();
    const bool vertex = shader.ShaderStage() == ShaderObject::Stage::Vertex;
    for (auto it = pairPrograms_.begin(); it != pairPrograms_.end();) {
        if ((vertex ? it->first.vs : it->first.ps) == shader.Id()) {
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

Program GlRenderer::Link(GLuint vs, GLuint ps, bool fixedFunction, std::string* log) {
    Program p;
    p.fixedFunction = fixedFunction;
    p.name = glCreateProgram();
    glAttachShader(p.name, vs);
    glAttachShader(p.name, ps);
    glLinkProgram(p.name);
    GLint ok = 0;
    glGetProgramiv(p.name, GL_LINK_STATUS, &ok);
    glDetachShader(p.name, vs);
    glDetachShader(p.name, ps);
    if (!ok) {
        if (log)
            *log += ProgramLog(p.name);
        glDeleteProgram(p.name);
        p.name = 0;
        return p;
    }
    glUseProgram(p.name);
    for (int unit = 0; unit < D3D_MAX_SAMPLERS; ++unit) {
        const std::string name = "rd_s" + std::to_string(unit);
        const GLint location = glGetUniformLocation(p.name, name.c_str());
        if (location >= 0)
            glUniform1i(location, unit);
    }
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

Program* GlRenderer::ChooseProgram(const DeviceState& s) {
    if (s.vertexShader && s.pixelShader) {
        const PairKey key{s.vertexShader->Id(), s.pixelShader->Id()};
        auto it = pairPrograms_.find(key);
        if (it == pairPrograms_.end()) {
            std::string log;
            Program p = Link(static_cast<GLuint>(s.vertexShader->rendererHandle),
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
        const GLuint vs = Compile(GL_VERTEX_SHADER, vsText, &log);
        const GLuint fs = Compile(GL_FRAGMENT_SHADER, fsText, &log);
        Program p;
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

void GlRenderer::SetProgramUniforms(Program& p, const DeviceState& s) {
    const D3DVIEWPORT9& vp = s.viewport;
    if (p.screen >= 0)
        glUniform4f(p.screen, 2.0f / static_cast<float>(vp.Width),
                    2.0f / static_cast<float>(vp.Height), kPixelShift - static_cast<float>(vp.X),
                    kPixelShift - static_cast<float>(vp.Y));
    // z: Direct3D's clip-space y as OpenGL's (turned over: window row 0 is
    // the top, in the off-screen target as in the window with its upper-left
    // clip origin); x, y: the pixel shift right and down.
    if (p.posFixup >= 0)
        glUniform4f(p.posFixup, 2.0f * kPixelShift / static_cast<float>(vp.Width),
                    2.0f * kPixelShift / static_cast<float>(vp.Height), -1.0f, 0.0f);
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
    if (p.wvp >= 0)
        glUniformMatrix4fv(p.wvp, 1, GL_FALSE, &wvp.m[0][0]);
    if (p.worldView >= 0)
        glUniformMatrix4fv(p.worldView, 1, GL_FALSE, &worldView.m[0][0]);
    float color[4];
    Vec4OfColor(s.renderStates[D3DRS_TEXTUREFACTOR], color);
    if (p.tfactor >= 0)
        glUniform4fv(p.tfactor, 1, color);
    if (p.alphaRef >= 0)
        glUniform1f(p.alphaRef, static_cast<float>(s.renderStates[D3DRS_ALPHAREF] & 0xff) / 255.0f);
    if (p.stageConstant >= 0) {
        float constants[8][4];
        for (int i = 0; i < 8; ++i)
            Vec4OfColor(s.stageStates[i][D3DTSS_CONSTANT], constants[i]);
        glUniform4fv(p.stageConstant, 8, &constants[0][0]);
    }
    if (p.matDiffuse >= 0) {
        glUniform4fv(p.matDiffuse, 1, &s.material.Diffuse.r);
        glUniform4fv(p.matAmbient, 1, &s.material.Ambient.r);
        glUniform4fv(p.matEmissive, 1, &s.material.Emissive.r);
        Vec4OfColor(s.renderStates[D3DRS_AMBIENT], color);
        glUniform4fv(p.ambient, 1, color);
        float pos[8][4] = {}, dir[8][4] = {}, diffuse[8][4] = {}, ambient[8][4] = {},
              att[8][4] = {};
        int n = 0;
        for (const LightSlot& slot : s.lights) {
            if (!slot.enabled || n >= 8)
                continue;
            const D3DLIGHT9& l = slot.light;
            // Lights are given in world space and lit in view space.
            const D3DVECTOR& P = l.Position;
            const D3DVECTOR& D = l.Direction;
            for (int c = 0; c < 3; ++c) {
                pos[n][c] =
                    P.x * view.m[0][c] + P.y * view.m[1][c] + P.z * view.m[2][c] + view.m[3][c];
                dir[n][c] = D.x * view.m[0][c] + D.y * view.m[1][c] + D.z * view.m[2][c];
            }
            float length =
                std::sqrt(dir[n][0] * dir[n][0] + dir[n][1] * dir[n][1] + dir[n][2] * dir[n][2]);
            if (length > 0.0f)
                for (int c = 0; c < 3; ++c)
                    dir[n][c] /= length;
            std::memcpy(diffuse[n], &l.Diffuse, sizeof diffuse[n]);
            std::memcpy(ambient[n], &l.Ambient, sizeof ambient[n]);
            att[n][0] = l.Attenuation0;
            att[n][1] = l.Attenuation1;
            att[n][2] = l.Attenuation2;
            att[n][3] = l.Range;
            ++n;
        }
        glUniform4fv(p.lightPos, 8, &pos[0][0]);
        glUniform4fv(p.lightDir, 8, &dir[0][0]);
        glUniform4fv(p.lightDiffuse, 8, &diffuse[0][0]);
        glUniform4fv(p.lightAmbient, 8, &ambient[0][0]);
        glUniform4fv(p.lightAtt, 8, &att[0][0]);
    }
}

// [SECTION] Pipeline state
void GlRenderer::ApplyRenderStates(const DeviceState& s) {
    const DWORD* rs = s.renderStates;
    if (rs[D3DRS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
        if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
            glBlendFuncSeparate(BlendOf(rs[D3DRS_SRCBLEND]), BlendOf(rs[D3DRS_DESTBLEND]),
                                BlendOf(rs[D3DRS_SRCBLENDALPHA]),
                                BlendOf(rs[D3DRS_DESTBLENDALPHA]));
            glBlendEquationSeparate(BlendOpOf(rs[D3DRS_BLENDOP]),
                                    BlendOpOf(rs[D3DRS_BLENDOPALPHA]));
        } else {
            glBlendFunc(BlendOf(rs[D3DRS_SRCBLEND]), BlendOf(rs[D3DRS_DESTBLEND]));
            glBlendEquation(BlendOpOf(rs[D3DRS_BLENDOP]));
        }
        float factor[4];
        Vec4OfColor(rs[D3DRS_BLENDFACTOR], factor);
        glBlendColor(factor[0], factor[1], factor[2], factor[3]);
    } else {
        glDisable(GL_BLEND);
    }
    if (hasDepth_ && rs[D3DRS_ZENABLE] != D3DZB_FALSE) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareOf(rs[D3DRS_ZFUNC]));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(rs[D3DRS_ZWRITEENABLE] && hasDepth_ && rs[D3DRS_ZENABLE] != D3DZB_FALSE ? GL_TRUE
                                                                                        : GL_FALSE);
    if (hasStencil_ && rs[D3DRS_STENCILENABLE]) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(CompareOf(rs[D3DRS_STENCILFUNC]), static_cast<GLint>(rs[D3DRS_STENCILREF]),
                      rs[D3DRS_STENCILMASK]);
        glStencilOp(StencilOpOf(rs[D3DRS_STENCILFAIL]), StencilOpOf(rs[D3DRS_STENCILZFAIL]),
                    StencilOpOf(rs[D3DRS_STENCILPASS]));
        glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    // In the texture, window coordinates equal screen coordinates, so a
    // triangle that is clockwise on screen is counter-clockwise to OpenGL.
    // In the window the upper-left clip origin turns the rows over and, by
    // OpenGL's rule, the facing with them: the same front face holds.
    glFrontFace(GL_CCW);
    switch (rs[D3DRS_CULLMODE]) {
    case D3DCULL_CW:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
    case D3DCULL_CCW:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
    default:
        glDisable(GL_CULL_FACE);
        break;
    }
    switch (rs[D3DRS_FILLMODE]) {
    case D3DFILL_POINT:
        glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
        break;
    case D3DFILL_WIREFRAME:
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        break;
    default:
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        break;
    }
    const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
    glColorMask((mask & D3DCOLORWRITEENABLE_RED) != 0, (mask & D3DCOLORWRITEENABLE_GREEN) != 0,
                (mask & D3DCOLORWRITEENABLE_BLUE) != 0, (mask & D3DCOLORWRITEENABLE_ALPHA) != 0);
    float bias, slope;
    std::memcpy(&bias, &rs[D3DRS_DEPTHBIAS], sizeof bias);
    std::memcpy(&slope, &rs[D3DRS_SLOPESCALEDEPTHBIAS], sizeof slope);
    if (bias != 0.0f || slope != 0.0f) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(slope, bias * 16777216.0f);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    glDisable(GL_SCISSOR_TEST);
    if (parameters_.MultiSampleType != D3DMULTISAMPLE_NONE && rs[D3DRS_MULTISAMPLEANTIALIAS])
        glEnable(GL_MULTISAMPLE);
    else
        glDisable(GL_MULTISAMPLE);
}

void GlRenderer::ApplyViewport(const DeviceState& s, bool pretransformed) {
    const D3DVIEWPORT9& vp = s.viewport;
    glViewport(static_cast<GLint>(vp.X),
               RowOf(static_cast<LONG>(vp.Y), static_cast<LONG>(vp.Height)),
               static_cast<GLsizei>(vp.Width), static_cast<GLsizei>(vp.Height));
    // Pre-transformed depth goes to the buffer as it is.
    if (pretransformed)
        glDepthRange(0.0, 1.0);
    else
        glDepthRange(vp.MinZ, vp.MaxZ);
}

void GlRenderer::ApplySamplers(const DeviceState& s) {
    for (int unit = 0; unit < D3D_MAX_SAMPLERS; ++unit) {
        if (!s.textures[unit])
            continue;
        const DWORD* ss = s.samplerStates[unit];
        const bool mipmapped = s.textures[unit]->LevelCount() > 1;
        const bool linearMin = ss[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
        GLenum minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
        if (mipmapped && ss[D3DSAMP_MIPFILTER] == D3DTEXF_POINT)
            minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else if (mipmapped && ss[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR)
            minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        SamplerParameters p{};
        p.minFilter = static_cast<GLint>(minFilter);
        p.magFilter = ss[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
        p.wrapS = static_cast<GLint>(AddressOf(ss[D3DSAMP_ADDRESSU]));
        p.wrapT = static_cast<GLint>(AddressOf(ss[D3DSAMP_ADDRESSV]));
        Vec4OfColor(ss[D3DSAMP_BORDERCOLOR], p.border);
        p.minLod = static_cast<float>(ss[D3DSAMP_MAXMIPLEVEL]);
        std::memcpy(&p.lodBias, &ss[D3DSAMP_MIPMAPLODBIAS], sizeof p.lodBias);
        const bool anisotropic = ss[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC ||
                                 ss[D3DSAMP_MAGFILTER] == D3DTEXF_ANISOTROPIC;
        p.anisotropy = anisotropic ? static_cast<float>(ss[D3DSAMP_MAXANISOTROPY]) : 1.0f;
        SamplerParameters& last = samplerParameters_[unit];
        if (p == last)
            continue;
        const GLuint sampler = samplers_[unit];
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, p.minFilter);
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, p.magFilter);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, p.wrapS);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, p.wrapT);
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, p.border);
        glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, p.minLod);
        glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, p.lodBias);
        if (maxAnisotropy_)
            glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, p.anisotropy);
        last = p;
    }
}

void GlRenderer::ApplyTextures(const DeviceState& s) {
    if (!unitsKnown_) {
        for (int unit = 0; unit < D3D_MAX_SAMPLERS; ++unit) {
            glBindSampler(static_cast<GLuint>(unit), samplers_[unit]);
            boundTextures_[unit] = ~0u;
        }
        unitsKnown_ = true;
    }
    for (int unit = 0; unit < D3D_MAX_SAMPLERS; ++unit) {
        const GLuint name =
            s.textures[unit] ? static_cast<GLuint>(s.textures[unit]->rendererHandle) : 0;
        if (name == boundTextures_[unit])
            continue;
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, name);
        boundTextures_[unit] = name;
    }
}

void GlRenderer::ApplyVertexInput(const DeviceState& s, const DrawRequest& request) {
    const void* source = request.userVertices ? static_cast<const void*>(&streamBuffer_)
                                              : static_cast<const void*>(s.streams[0].buffer);
    const UINT offset = request.userVertices ? 0 : s.streams[0].offset;
    const UINT stride = request.userVertices ? request.userStride : s.streams[0].stride;
    const void* indices = request.indexed ? static_cast<const void*>(s.indices) : nullptr;
    if (indices && indices != inputIndices_) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(s.indices->rendererHandle));
        inputIndices_ = indices;
    }
    if (!forceAll_ && source == inputBuffer_ && offset == inputOffset_ && stride == inputStride_ &&
        s.fvf == inputFvf_)
        return;
    inputBuffer_ = source;
    inputOffset_ = offset;
    inputStride_ = stride;
    inputFvf_ = s.fvf;
    glBindBuffer(GL_ARRAY_BUFFER, request.userVertices
                                      ? streamBuffer_
                                      : static_cast<GLuint>(s.streams[0].buffer->rendererHandle));
    for (GLuint location = 0; location < 16; ++location)
        glDisableVertexAttribArray(location);
    glVertexAttrib4f(5, 1.0f, 1.0f, 1.0f, 1.0f); // no diffuse: white
    glVertexAttrib4f(6, 0.0f, 0.0f, 0.0f, 0.0f);
    const DWORD fvf = s.fvf;
    std::uintptr_t at = offset;
    auto floats = [&](GLuint location, GLint count) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, count, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(at));
        at += 4u * static_cast<unsigned>(count);
    };
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position == D3DFVF_XYZRHW || position == 0x4002) {
        floats(0, 4);
    } else {
        floats(0, 3);
        const int weights =
            position >= 0x006 && position <= 0x00e ? static_cast<int>((position - 0x004) / 2) : 0;
        if (weights > 0) {
            const int floatsOfWeights = (fvf & 0x1000) || (fvf & 0x8000) ? weights - 1 : weights;
            if (floatsOfWeights > 0)
                floats(1, floatsOfWeights > 4 ? 4 : floatsOfWeights);
            if (floatsOfWeights < weights) {
                glEnableVertexAttribArray(2);
                glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_FALSE,
                                      static_cast<GLsizei>(stride),
                                      reinterpret_cast<const void*>(at));
                at += 4;
            }
        }
    }
    if (fvf & D3DFVF_NORMAL)
        floats(3, 3);
    if (fvf & D3DFVF_PSIZE)
        floats(4, 1);
    auto color = [&](GLuint location) {
        glEnableVertexAttribArray(location);
        // The ARGB DWORD's bytes are B, G, R, A.
        glVertexAttribPointer(location, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE,
                              static_cast<GLsizei>(stride), reinterpret_cast<const void*>(at));
        at += 4;
    };
    if (fvf & D3DFVF_DIFFUSE)
        color(5);
    if (fvf & D3DFVF_SPECULAR)
        color(6);
    const UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    for (UINT i = 0; i < sets && i < 8; ++i)
        floats(8 + i, static_cast<GLint>(FvfTexCoordSize(fvf, i)));
}

// [SECTION] Clearing, drawing, presenting
void GlRenderer::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                       DWORD stencil, const DeviceState& state) {
    Use();
    BeginFrame();
    glBindFramebuffer(GL_FRAMEBUFFER, Target());
    float c[4];
    Vec4OfColor(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glClearDepth(z);
    glClearStencil(static_cast<GLint>(stencil));
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xffffffffu);
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET)
        mask |= GL_COLOR_BUFFER_BIT;
    if ((flags & D3DCLEAR_ZBUFFER) && hasDepth_)
        mask |= GL_DEPTH_BUFFER_BIT;
    if ((flags & D3DCLEAR_STENCIL) && hasStencil_)
        mask |= GL_STENCIL_BUFFER_BIT;
    // A clear covers the viewport, or the given rectangles within it.
    const D3DVIEWPORT9& vp = state.viewport;
    const LONG vx1 = static_cast<LONG>(vp.X), vy1 = static_cast<LONG>(vp.Y);
    const LONG vx2 = vx1 + static_cast<LONG>(vp.Width), vy2 = vy1 + static_cast<LONG>(vp.Height);
    auto clearRect = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
        x1 = x1 > vx1 ? x1 : vx1;
        y1 = y1 > vy1 ? y1 : vy1;
        x2 = x2 < vx2 ? x2 : vx2;
        y2 = y2 < vy2 ? y2 : vy2;
        if (x2 <= x1 || y2 <= y1)
            return;
        // A clear of the whole back buffer clears the whole framebuffer:
        // drivers clear a whole buffer without drawing (llvmpipe marks its
        // tiles), a part of one with a quad. In the window that takes the
        // menu band along, which the host paints again before every swap.
        const bool whole = x1 == 0 && y1 == 0 &&
                           x2 == static_cast<LONG>(parameters_.BackBufferWidth) &&
                           y2 == static_cast<LONG>(parameters_.BackBufferHeight);
        if (whole) {
            glDisable(GL_SCISSOR_TEST);
        } else {
            glEnable(GL_SCISSOR_TEST);
            glScissor(x1, RowOf(y1, y2 - y1), x2 - x1, y2 - y1);
        }
        glClear(mask);
    };
    if (count == 0)
        clearRect(vx1, vy1, vx2, vy2);
    for (DWORD i = 0; i < count; ++i)
        clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    glDisable(GL_SCISSOR_TEST);
    forceAll_ = true;
}

void GlRenderer::Draw(const DrawRequest& request, const DeviceState& s, std::uint32_t dirty) {
    Use();
    BeginFrame();
    const bool all = forceAll_;
    if (all) {
        glBindFramebuffer(GL_FRAMEBUFFER, Target());
        if (clipControl_)
            glClipControl(windowTarget_ ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
        glBindVertexArray(vertexArray_);
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, constantBuffers_[0]);
        glBindBufferBase(GL_UNIFORM_BUFFER, 1, constantBuffers_[1]);
        inputIndices_ = nullptr;
        current_ = nullptr;
        dirty = DirtyAll;
    }
    const bool pretransformed = (s.fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    if (dirty & DirtyRenderStates)
        ApplyRenderStates(s);
    if (dirty & (DirtyViewport | DirtyVertexInput | DirtyRenderStates))
        ApplyViewport(s, pretransformed);
    if (dirty & (DirtyTextures | DirtySamplers))
        ApplySamplers(s);
    if (dirty & DirtyTextures)
        ApplyTextures(s);
    if (request.userVertices) {
        const GLsizeiptr bytes = static_cast<GLsizeiptr>(request.vertexCount) * request.userStride;
        glBindBuffer(GL_ARRAY_BUFFER, streamBuffer_);
        glBufferData(GL_ARRAY_BUFFER, bytes, request.userVertices, GL_STREAM_DRAW);
    }
    ApplyVertexInput(s, request);
    forceAll_ = false;

    Program* program = ChooseProgram(s);
    if (!program)
        return;
    if (program != current_) {
        glUseProgram(program->name);
        current_ = program;
    }
    SetProgramUniforms(*program, s);
    if (!program->fixedFunction) {
        if (dirty & DirtyVertexConstants) {
            glBindBuffer(GL_UNIFORM_BUFFER, constantBuffers_[0]);
            glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof s.vertexConstants, s.vertexConstants);
        }
        if (dirty & DirtyPixelConstants) {
            glBindBuffer(GL_UNIFORM_BUFFER, constantBuffers_[1]);
            glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof s.pixelConstants, s.pixelConstants);
        }
    } else if (dirty & (DirtyVertexConstants | DirtyPixelConstants)) {
        // Kept for the next shader draw.
        glBindBuffer(GL_UNIFORM_BUFFER, constantBuffers_[0]);
        glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof s.vertexConstants, s.vertexConstants);
        glBindBuffer(GL_UNIFORM_BUFFER, constantBuffers_[1]);
        glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof s.pixelConstants, s.pixelConstants);
    }
    const GLenum mode = PrimitiveOf(request.primitiveType);
    if (request.indexed) {
        const UINT size = s.indices->IndexSize();
        glDrawElementsBaseVertex(
            mode, static_cast<GLsizei>(request.vertexCount),
            size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
            reinterpret_cast<const void*>(static_cast<std::uintptr_t>(request.startIndex) * size),
            request.baseVertexIndex);
    } else {
        glDrawArrays(mode, request.userVertices ? 0 : static_cast<GLint>(request.startVertex),
                     static_cast<GLsizei>(request.vertexCount));
    }
}

void GlRenderer::Resolve() {
    if (!resolveFramebuffer_)
        return; // the back buffer is the texture the host shows
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer_);
    const GLint w = static_cast<GLint>(parameters_.BackBufferWidth);
    const GLint h = static_cast<GLint>(parameters_.BackBufferHeight);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    forceAll_ = true;
}

// The host draws in this context too: it finds the plain defaults it
// expects, and everything of the device's is bound again at the next draw.
void GlRenderer::LeaveForHost() {
    for (int unit = D3D_MAX_SAMPLERS - 1; unit >= 0; --unit) {
        glBindSampler(static_cast<GLuint>(unit), 0);
        // A unit known to be empty needs no visit; unit 0 is left active.
        if (unitsKnown_ && boundTextures_[unit] == 0 && unit != 0)
            continue;
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    unitsKnown_ = false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(0);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDepthRange(0.0, 1.0);
    if (clipControl_)
        glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    current_ = nullptr;
    forceAll_ = true;
}

bool GlRenderer::Present(HWND window, int swapInterval) {
    Use();
    BeginFrame();
    frameBegun_ = false;
    const int width = static_cast<int>(parameters_.BackBufferWidth);
    const int height = static_cast<int>(parameters_.BackBufferHeight);
    if (windowTarget_ && window == hostWindow_) {
        LeaveForHost();
        rd::host::PresentClientArea(hostWindow_, width, height, swapInterval);
        return true;
    }
    // The resolved image is top row first, as the host takes it.
    Resolve();
    if (!hostWindow_ || window != hostWindow_) {
        glFlush();
        return hostWindow_ == nullptr;
    }
    LeaveForHost();
    rd::host::PresentFrame(hostWindow_, resolveTexture_, width, height, swapInterval);
    forceAll_ = true;
    return true;
}

void GlRenderer::Forget(HWND) {
    if (hostWindow_)
        rd::host::ForgetFrame(hostWindow_);
}

void GlRenderer::ReadBackBuffer(void* pixels, UINT pitch) {
    Use();
    BeginFrame();
    const FormatLayout* layout = FindFormatLayout(parameters_.BackBufferFormat);
    const GlFormat* format = FindGlFormat(parameters_.BackBufferFormat);
    const GLsizei width = static_cast<GLsizei>(parameters_.BackBufferWidth);
    const GLsizei height = static_cast<GLsizei>(parameters_.BackBufferHeight);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(pitch / layout->bytesPerBlock));
    if (windowTarget_) {
        // Bottom-up rows: each one read into its place from the top.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        auto* rows = static_cast<std::uint8_t*>(pixels);
        for (GLsizei y = 0; y < height; ++y)
            glReadPixels(0, height - 1 - y, width, 1, format->uploadFormat, format->uploadType,
                         rows + static_cast<std::size_t>(y) * pitch);
    } else {
        Resolve();
        glBindFramebuffer(GL_READ_FRAMEBUFFER,
                          resolveFramebuffer_ ? resolveFramebuffer_ : framebuffer_);
        glReadPixels(0, 0, width, height, format->uploadFormat, format->uploadType, pixels);
    }
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, Target());
    forceAll_ = true;
}

} // namespace

std::unique_ptr<Renderer> CreateOpenGlRenderer(HWND window, std::string* error) {
    auto renderer = std::make_unique<GlRenderer>();
    std::string ignored;
    if (!renderer->Open(window, error ? error : &ignored))
        return nullptr;
    return renderer;
}

} // namespace rd::d3d9
