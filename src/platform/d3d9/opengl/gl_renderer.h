// The OpenGL 4.1 renderer: the class, shared by the files that make it up.
//
//   gl_renderer.cpp   the context: opening, making it current, leaving it to the host
//   gl_targets.cpp    the back buffer and the frame's target; clearing, resolving,
//                     presenting and reading back
//   gl_resources.cpp  textures and buffers
//   gl_programs.cpp   shaders, programs (the GLSL contract's and fixed function) and
//                     their uniforms
//   gl_draw.cpp       pipeline state and the draw
//   gl_enums.*        Direct3D's state values as OpenGL's
//
// A frame is drawn into one of two targets:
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
#pragma once

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/d3d9/opengl/ff_program.h"
#include "platform/d3d9/renderer.h"

namespace rd::d3d9 {

struct GlProgram {
    GLuint name = 0;
    GLint screen = -1, posFixup = -1, wvp = -1, worldView = -1, tfactor = -1, alphaRef = -1;
    GLint matDiffuse = -1, matAmbient = -1, matSpecular = -1, matEmissive = -1, ambient = -1;
    GLint lightPos = -1, lightDir = -1, lightDiffuse = -1, lightAmbient = -1, lightAtt = -1;
    GLint stageConstant = -1;
    bool fixedFunction = false;
    // The values last given to the uniforms: a program object keeps its
    // uniforms whatever else happens to the context, so a draw sends only
    // those that differ. Every byte 0xff (NaN) until first sent.
    struct Sent {
        float screen[4], posFixup[4], wvp[16], worldView[16], tfactor[4], alphaRef[1];
        float stageConstant[32], matDiffuse[4], matAmbient[4], matEmissive[4], ambient[4];
        float lightPos[32], lightDir[32], lightDiffuse[32], lightAmbient[32], lightAtt[32];
        Sent() { std::memset(this, 0xff, sizeof *this); }
    };
    Sent sent;
};

struct GlPairKey {
    std::uint64_t vs;
    std::uint64_t ps;
    bool operator==(const GlPairKey& o) const { return vs == o.vs && ps == o.ps; }
};
struct GlPairKeyHash {
    std::size_t operator()(const GlPairKey& k) const {
        return static_cast<std::size_t>(k.vs * 1000003u ^ k.ps);
    }
};

// A sampler object's parameters, as a draw's sampler states give them.
struct SamplerParameters {
    GLint minFilter, magFilter, wrapS, wrapT;
    float border[4];
    float minLod, lodBias, anisotropy;
    bool operator==(const SamplerParameters&) const = default;
};

class GlRenderer final : public Renderer {
public:
    // Frames whose commands may still be queued behind a Present, as
    // Direct3D 9 drivers allow by default: the next Present waits for the
    // oldest of them.
    static constexpr std::size_t MaxFramesInFlight = 3;

    ~GlRenderer() override;
    bool Open(HWND window, std::string* error);

    bool ConfigureBackBuffer(const D3DPRESENT_PARAMETERS& parameters) override;
    void CreateTexture(Texture& texture) override;
    void DestroyTexture(Texture& texture) override;
    void UploadTextureLevel(Texture& texture, UINT level) override;
    void CreateBuffer(Buffer& buffer) override;
    void DestroyBuffer(Buffer& buffer) override;
    void UploadBuffer(Buffer& buffer, UINT offset, UINT size, bool discard) override;
    bool KeepsBufferStorage() const override { return true; }
    void ReadBuffer(Buffer& buffer, void* bytes) override;
    bool CompileShader(ShaderObject& shader, std::string* log) override;
    void DestroyShader(ShaderObject& shader) override;
    void Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
               DWORD stencil, const DeviceState& state) override;
    void Draw(const DrawRequest& request, const DeviceState& state, std::uint32_t dirty) override;
    bool Present(HWND window, int swapInterval) override;
    void Forget(HWND window) override;
    void ReadBackBuffer(void* pixels, UINT pitch) override;
    void InvalidateCachedState() override;

private:
    void Use();
    void BeginFrame();
    GLuint Target() const { return windowTarget_ ? 0 : framebuffer_; }
    // OpenGL's first row of a span of Direct3D rows [y, y + height).
    GLint RowOf(LONG y, LONG height) const;
    bool ContextAlive() const;
    static GLsizei SamplesOf(const D3DPRESENT_PARAMETERS& parameters);
    bool MakeOffscreenTarget();
    void DestroyTargets();
    void LeaveForHost();
    // What the host may have changed since the renderer last had the
    // context (host.h, "Presenting"): forgotten, so it is set again.
    void ForgetHostState();
    // The pipeline state OpenGL holds, as last set through the setters
    // below; anything unknown holds values that match nothing.
    void ForgetGlState();
    void SetCap(int cap, bool on);
    void SetColorMask(bool r, bool g, bool b, bool a);
    void SetDepthMask(bool on);
    void SetStencilMask(GLuint mask);
    void SetViewport(GLint x, GLint y, GLsizei width, GLsizei height);
    void SetDepthRange(double nearZ, double farZ);
    void SetClipOrigin(GLenum origin);
    void SetFramebuffer(GLuint framebuffer);
    // Binds a buffer to GL_UNIFORM_BUFFER or GL_COPY_WRITE_BUFFER (the
    // targets only the renderer uses) unless it is bound there already.
    void BindUniformBuffer(GLuint buffer);
    void BindCopyWriteBuffer(GLuint buffer);
    // The sampler object that holds p (one is made the first time a set of
    // parameters is seen), bound to unit.
    void BindSamplerFor(int unit, const SamplerParameters& p);
    // Sends the registers of a constant buffer that differ from what it holds.
    void SendConstants(int which, const float (*registers)[4], int count);
    void Resolve();
    // After a Present: the frame's fence, and a wait for the one from
    // MaxFramesInFlight frames ago.
    void LimitFramesInFlight();
    void DeleteFences();
    void ApplyRenderStates(const DeviceState& s);
    void ApplyViewport(const DeviceState& s, bool pretransformed);
    void ApplySamplers(const DeviceState& s);
    // Gives a texture held in its point-sampled storage its own storage
    // back when a stage filters it.
    void NarrowFilteredTextures(const DeviceState& s);
    void ApplyTextures(const DeviceState& s);
    void ApplyVertexInput(const DeviceState& s, const DrawRequest& request);
    GlProgram* ChooseProgram(const DeviceState& s);
    void SetProgramUniforms(GlProgram& program, const DeviceState& s);
    GlProgram Link(GLuint vs, GLuint ps, bool fixedFunction, std::string* log);

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    HWND hostWindow_ = nullptr; // the host's window whose context this is
    bool ownsWindow_ = false;
    // forceAll_: the vertex input set up again and the whole pipeline state
    // compared again at the next draw (what OpenGL holds is in gl_, so only
    // what differs is sent). bindingsLost_: only the bindings set again
    // (framebuffer, clip origin, vertex array, program, constant buffers)
    // and the viewport, as after the host has had the context.
    bool forceAll_ = true;
    bool bindingsLost_ = true;
    // A clear or a resolve has set masks or the scissor test: the device's
    // render states are compared again at the next draw.
    bool renderStatesLost_ = false;
    // Constant buffers not yet sent since the device changed them (a draw
    // that found no program sends them with the next one).
    std::uint32_t constantsPending_ = DirtyVertexConstants | DirtyPixelConstants;

    enum Cap {
        CapBlend,
        CapDepthTest,
        CapStencilTest,
        CapCullFace,
        CapPolygonOffset,
        CapScissor,
        CapMultisample,
        CapCount
    };
    struct GlPipelineState {
        std::int8_t caps[CapCount];
        GLenum blendSrc, blendDst, blendSrcAlpha, blendDstAlpha, blendOp, blendOpAlpha;
        float blendColor[4];
        GLenum depthFunc;
        std::int8_t depthMask;
        GLenum stencilFunc;
        GLint stencilRef;
        GLuint stencilValueMask, stencilWriteMask;
        GLenum stencilFail, stencilDepthFail, stencilPass;
        GLenum frontFace, cullFace, polygonMode;
        std::int8_t colorMask;
        float offsetFactor, offsetUnits;
        GLint viewport[4];
        double depthRange[2];
        GLenum clipOrigin;
        float clearColor[4];
        double clearDepth;
        GLint clearStencil;
        GLuint framebuffer; // bound to GL_FRAMEBUFFER
        GLuint uniformBuffer, copyWriteBuffer;
        // The current values of the attributes a draw without colours
        // reads (white diffuse, black specular): set (1), or unknown.
        std::int8_t defaultColors[2];
    };
    GlPipelineState gl_{};

    D3DPRESENT_PARAMETERS parameters_{};
    GLuint framebuffer_ = 0, colorBuffer_ = 0, depthBuffer_ = 0;
    GLuint resolveFramebuffer_ = 0, resolveTexture_ = 0;
    // One fence per presented frame not yet known to be finished, oldest
    // first. A swap to a pixel buffer (the offscreen host) is no flush and
    // nothing else waits for the driver: without these the commands of
    // every frame would queue without bound, as llvmpipe keeps them (and
    // the memory of each) until something waits.
    std::deque<GLsync> frameFences_;
    bool hasDepth_ = false, hasStencil_ = false;
    // The back buffer could be the window's framebuffer; whether this frame
    // is drawn there is decided when it begins.
    bool windowCapable_ = false;
    bool windowTarget_ = false;
    bool frameBegun_ = false;

    GLuint vertexArray_ = 0;
    GLuint streamBuffer_ = 0;
    // What each unit has bound, so that a draw binds only what changed
    // (every binding makes the driver validate its texture state again).
    // Unknown after the host has had the context.
    GLuint boundTextures_[D3D_MAX_SAMPLERS] = {};
    bool unitsKnown_ = false;
    // One sampler object for each set of sampler parameters seen (up to
    // kMaxSamplerObjects; past that the least recently made one not bound
    // is given the new parameters): a draw whose units sample otherwise than
    // the last one's binds other objects, which tells the driver less than
    // setting every parameter again would. The host never uses them.
    static constexpr std::size_t kMaxSamplerObjects = 64;
    struct SamplerObject {
        SamplerParameters parameters;
        GLuint name;
    };
    std::vector<SamplerObject> samplerObjects_;
    std::size_t nextSamplerReuse_ = 0;
    // The sampler object bound to each unit; ~0u when unknown.
    GLuint boundSamplers_[D3D_MAX_SAMPLERS] = {};
    GLuint constantBuffers_[2] = {};
    // What each constant buffer holds, as last sent.
    float sentConstants_[2][kVertexConstants][4] = {};
    bool constantsKnown_[2] = {};
    bool maxAnisotropy_ = false;
    // The window's frames need an upper-left clip origin (ARB_clip_control,
    // core in OpenGL 4.5); without it every frame goes off-screen.
    bool clipControl_ = false;

    std::unordered_map<FfKey, GlProgram, FfKeyHash> ffPrograms_;
    std::unordered_map<GlPairKey, GlProgram, GlPairKeyHash> pairPrograms_;
    GlProgram* current_ = nullptr;
    const ShaderObject* boundVs_ = nullptr;
    std::uint64_t boundVsId_ = 0, boundPsId_ = 0;
    // What the vertex array points at, to skip setting it up again.
    const void* inputBuffer_ = nullptr;
    UINT inputOffset_ = ~0u, inputStride_ = 0;
    DWORD inputFvf_ = 0;
    std::uint32_t enabledAttributes_ = 0; // bit n: attribute n is enabled in vertexArray_
    const void* inputIndices_ = nullptr;
};

} // namespace rd::d3d9
