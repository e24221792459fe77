// plain_gl_reference [--frames N] [--print-times] [--text-cells] OUT.png
//
// The demo's picture drawn by a plain OpenGL 4.1 program on the same driver:
// dog.x loaded with Assimp, the same Oren-Nayar shading in GLSL with a
// 256 x 256 sin*tan lookup texture, four overlay lines as textured quads from
// a FreeType glyph atlas, the 128 x 128 lookup view, a cleared colour and
// depth buffer, 512 x 512. The last frame is read back and written as a PNG,
// as roughdiffuse-capture does, so both programs do the same work. It is the
// yardstick of tools/perf/compare.sh. Run from the folder that holds dog.x.
// With --print-times it reports, on standard error, the milliseconds from
// main() to the context, the loaded model, the textures, the first presented
// frame and the end of the last one. With --text-cells each glyph's quad is
// its whole cell as the framework's texture font lays it out (the advance
// box and cellMargin empty texels on each side, the line's cell height), from
// an atlas packed in those cells: the same pixels, the font's rasterised area.
#include <epoxy/gl.h>

#include <SDL.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <stb_image_write.h>

#include <assimp/Importer.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "glyph_atlas.h"

namespace {

double NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

constexpr int Size = 512;

// Row-major matrices applied to row vectors (p' = p * M), as the demo uses
// them; uploaded untransposed, GLSL's M * p then computes the same product.
struct Mat4 {
    float m[4][4];
};

Mat4 Identity() {
    Mat4 r{};
    for (int i = 0; i < 4; ++i)
        r.m[i][i] = 1.0f;
    return r;
}

Mat4 Multiply(const Mat4& a, const Mat4& b) {
    Mat4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

Mat4 RotationX(float a) {
    Mat4 r = Identity();
    r.m[1][1] = std::cos(a);
    r.m[1][2] = std::sin(a);
    r.m[2][1] = -std::sin(a);
    r.m[2][2] = std::cos(a);
    return r;
}

Mat4 RotationY(float a) {
    Mat4 r = Identity();
    r.m[0][0] = std::cos(a);
    r.m[0][2] = -std::sin(a);
    r.m[2][0] = std::sin(a);
    r.m[2][2] = std::cos(a);
    return r;
}

Mat4 Translation(float x, float y, float z) {
    Mat4 r = Identity();
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

// Left-handed perspective, depth 0..1 as Direct3D has it; the vertex shader
// maps it to OpenGL's -1..1.
Mat4 PerspectiveFovLH(float fov, float aspect, float zn, float zf) {
    Mat4 r{};
    const float ys = 1.0f / std::tan(fov / 2.0f);
    r.m[0][0] = ys / aspect;
    r.m[1][1] = ys;
    r.m[2][2] = zf / (zf - zn);
    r.m[2][3] = 1.0f;
    r.m[3][2] = -zn * zf / (zf - zn);
    return r;
}

// Inverse of a rotation followed by a translation.
Mat4 RigidInverse(const Mat4& a) {
    Mat4 r = Identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[j][i];
    for (int j = 0; j < 3; ++j)
        r.m[3][j] = -(a.m[3][0] * r.m[0][j] + a.m[3][1] * r.m[1][j] + a.m[3][2] * r.m[2][j]);
    return r;
}

void Transform(const float v[4], const Mat4& a, float out[4]) {
    for (int j = 0; j < 4; ++j)
        out[j] = v[0] * a.m[0][j] + v[1] * a.m[1][j] + v[2] * a.m[2][j] + v[3] * a.m[3][j];
}

const char* MeshVS = R"(#version 410 core
uniform mat4 mWVP;
layout(location = 0) in vec3 inPos;
layout(location = 1) in vec3 inNormal;
out vec3 surface;
out vec3 normal;
void main() {
    vec4 p = mWVP * vec4(inPos, 1.0);
    gl_Position = vec4(p.x, p.y, 2.0 * p.z - p.w, p.w);
    surface = inPos;
    normal = inNormal;
}
)";

const char* MeshFS = R"(#version 410 core
uniform vec4 vLightPos;
uniform vec4 vCamPos;
uniform float A;
uniform float B;
uniform vec4 vCol;
uniform sampler2D tSinTan;
in vec3 surface;
in vec3 normal;
out vec4 colour;
void main() {
    vec3 n = normalize(normal);
    vec3 l = normalize(vLightPos.xyz);
    vec3 v = normalize(vCamPos.xyz - surface);
    float cosI = clamp(dot(n, l), -1.0, 1.0);
    float cosR = clamp(dot(n, v), -1.0, 1.0);
    vec3 lt = l - n * cosI;
    vec3 vt = v - n * cosR;
    float lengths = length(lt) * length(vt);
    float cosPhi = lengths > 1e-6 ? dot(lt, vt) / max(lengths, 1e-6) : 0.0;
    float sinTan = texture(tSinTan, vec2((cosI + 1.0) * 0.5, (cosR + 1.0) * 0.5)).r;
    colour = vCol * (max(0.0, cosI) * (A + B * max(0.0, cosPhi) * sinTan));
}
)";

// Screen-space quads in pixels (y down), for the text and the lookup view.
const char* ScreenVS = R"(#version 410 core
uniform vec2 viewport;
layout(location = 0) in vec2 inPos;
layout(location = 1) in vec4 inColour;
layout(location = 2) in vec2 inUV;
out vec4 colour;
out vec2 uv;
void main() {
    gl_Position = vec4(inPos.x / viewport.x * 2.0 - 1.0, 1.0 - inPos.y / viewport.y * 2.0, 0.0, 1.0);
    colour = inColour;
    uv = inUV;
}
)";

const char* TextFS = R"(#version 410 core
uniform sampler2D atlas;
in vec4 colour;
in vec2 uv;
out vec4 result;
void main() {
    vec4 c = vec4(1.0, 1.0, 1.0, texture(atlas, uv).r) * colour;
    if (c.a < 8.0 / 255.0)
        discard;
    result = c;
}
)";

// A one-channel float texture reads (r, 1, 1, 1) in Direct3D 9.
const char* LookupFS = R"(#version 410 core
uniform sampler2D lookup;
in vec4 colour;
in vec2 uv;
out vec4 result;
void main() {
    result = vec4(texture(lookup, uv).r, 1.0, 1.0, 1.0);
}
)";

GLuint Compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "plain_gl_reference: shader: %s\n", log);
        std::exit(1);
    }
    return shader;
}

GLuint Link(const char* vs, const char* fs) {
    GLuint program = glCreateProgram();
    GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::fprintf(stderr, "plain_gl_reference: program did not link\n");
        std::exit(1);
    }
    return program;
}

struct Subset {
    GLuint vao = 0, buffers[2] = {0, 0};
    GLsizei indexCount = 0;
    float colour[4] = {1, 1, 1, 1};
};

// Assimp turns the X file's left-handed scene right-handed by negating z;
// z is negated back here, so positions and normals are the file's.
bool LoadModel(const char* path, std::vector<Subset>* subsets) {
    Assimp::Importer importer;
    const aiScene* scene =
        importer.ReadFile(path, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices);
    if (!scene || !scene->mRootNode) {
        std::fprintf(stderr, "plain_gl_reference: cannot load %s: %s\n", path,
                     importer.GetErrorString());
        return false;
    }
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
        const aiMesh* mesh = scene->mMeshes[i];
        if (!mesh->HasNormals())
            continue;
        std::vector<float> vertices(size_t(mesh->mNumVertices) * 6);
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            const aiVector3D& p = mesh->mVertices[v];
            const aiVector3D& n = mesh->mNormals[v];
            float* out = &vertices[size_t(v) * 6];
            out[0] = p.x, out[1] = p.y, out[2] = -p.z;
            out[3] = n.x, out[4] = n.y, out[5] = -n.z;
        }
        std::vector<unsigned> indices;
        indices.reserve(size_t(mesh->mNumFaces) * 3);
        for (unsigned f = 0; f < mesh->mNumFaces; ++f)
            if (mesh->mFaces[f].mNumIndices == 3)
                indices.insert(indices.end(), mesh->mFaces[f].mIndices,
                               mesh->mFaces[f].mIndices + 3);
        Subset s;
        aiColor4D diffuse(1, 1, 1, 1);
        scene->mMaterials[mesh->mMaterialIndex]->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
        s.colour[0] = diffuse.r, s.colour[1] = diffuse.g, s.colour[2] = diffuse.b,
        s.colour[3] = diffuse.a;
        s.indexCount = static_cast<GLsizei>(indices.size());
        glGenVertexArrays(1, &s.vao);
        glBindVertexArray(s.vao);
        glGenBuffers(2, s.buffers);
        glBindBuffer(GL_ARRAY_BUFFER, s.buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(unsigned)),
                     indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(12));
        subsets->push_back(s);
    }
    glBindVertexArray(0);
    return !subsets->empty();
}

// sin(alpha) * tan(beta) at each texel centre, alpha and beta the arc
// cosines of the smaller and larger coordinate mapped to -1..1.
GLuint MakeLookupTexture() {
    constexpr int N = 256;
    std::vector<float> texels(N * N);
    for (int row = 0; row < N; ++row)
        for (int col = 0; col < N; ++col) {
            const float u = (col + 0.5f) / N, v = (row + 0.5f) / N;
            const float lo = u < v ? u : v, hi = u < v ? v : u;
            const float alpha = static_cast<float>(std::acos(double(2.0f * lo - 1.0f)));
            const float beta = static_cast<float>(std::acos(double(2.0f * hi - 1.0f)));
            const float sinAlpha = static_cast<float>(std::sin(double(alpha)));
            texels[size_t(row) * N + col] = static_cast<float>(sinAlpha * std::tan(double(beta)));
        }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, N, N, 0, GL_RED, GL_FLOAT, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

struct ScreenVertex {
    float x, y;
    unsigned char rgba[4];
    float u, v;
};

// Appends the quads of one line of text with its top at y: each glyph's ink
// box, or with `cells` its cell (every glyph but the space, as the texture
// font draws them; the cells of neighbours overlap by two margins).
void AppendText(const plain::GlyphAtlas& atlas, bool cells, float x, float y, const char* text,
                std::vector<ScreenVertex>* out) {
    const unsigned char yellow[4] = {255, 255, 0, 255};
    const float baseline = y + static_cast<float>(atlas.ascender);
    const float margin = static_cast<float>(atlas.cellMargin);
    for (const char* p = text; *p; ++p) {
        const int ch = static_cast<unsigned char>(*p);
        if (ch < 32 || ch >= 128)
            continue;
        const plain::Glyph& g = atlas.glyphs[ch - 32];
        const bool drawn = cells ? ch != ' ' && g.cellU2 > g.cellU1 : g.width > 0 && g.height > 0;
        if (drawn) {
            // OpenGL's pixel centres lie at half-integer window coordinates:
            // a quad on whole pixels puts each texel's centre on a pixel's
            // centre, as Direct3D's half-pixel shift does there. (Shifted by
            // half a pixel here, every pixel would sample on a texel edge,
            // where the nearest texel is either neighbour, by rounding.)
            float x0 = x + g.bearingX, y0 = baseline - g.bearingY;
            float x1 = x0 + g.width, y1 = y0 + g.height;
            float u1 = g.u1, v1 = g.v1, u2 = g.u2, v2 = g.v2;
            if (cells) {
                x0 = x - margin, y0 = y;
                x1 = x0 + float(g.advance) + 2.0f * margin, y1 = y0 + float(atlas.cellHeight);
                u1 = g.cellU1, v1 = g.cellV1, u2 = g.cellU2, v2 = g.cellV2;
            }
            const ScreenVertex quad[6] = {{x0, y1, {}, u1, v2}, {x0, y0, {}, u1, v1},
                                          {x1, y1, {}, u2, v2}, {x1, y0, {}, u2, v1},
                                          {x1, y1, {}, u2, v2}, {x0, y0, {}, u1, v1}};
            for (ScreenVertex vertex : quad) {
                std::memcpy(vertex.rgba, yellow, 4);
                out->push_back(vertex);
            }
        }
        x += static_cast<float>(g.advance);
    }
}

void SetScreenLayout() {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ScreenVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ScreenVertex),
                          reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(ScreenVertex),
                          reinterpret_cast<void*>(12));
}

int Usage() {
    std::fprintf(stderr,
                 "usage: plain_gl_reference [--frames N] [--print-times] [--text-cells] OUT.png\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const double start = NowMs();
    int frames = 1;
    bool printTimes = false;
    bool textCells = false;
    const char* outPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--print-times") == 0)
            printTimes = true;
        else if (std::strcmp(argv[i], "--text-cells") == 0)
            textCells = true;
        else if (argv[i][0] != '-' && !outPath)
            outPath = argv[i];
        else
            return Usage();
    }
    if (!outPath || frames < 1)
        return Usage();

    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "plain_gl_reference: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_Window* window =
        SDL_CreateWindow("plain_gl_reference", 0, 0, Size, Size, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "plain_gl_reference: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    const double contextReady = NowMs() - start;
    // The demo's device line: the device type and vertex processing, then
    // the adapter's description, the renderer on its display (the offscreen
    // driver's first display is "display 1"), at most 89 characters. Part of
    // it lies under the lookup view, but its glyphs are drawn all the same.
    char deviceStats[90];
    std::snprintf(deviceStats, sizeof deviceStats, "HAL (pure hw vp): %s on display 1",
                  reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    std::vector<Subset> subsets;
    if (!LoadModel("dog.x", &subsets))
        return 1;
    const double modelLoaded = NowMs() - start;
    plain::GlyphAtlas atlas;
    std::string error;
    if (!plain::BuildGlyphAtlas(
            "Arial:bold", 16, textCells ? plain::AtlasLayout::Cells : plain::AtlasLayout::InkBoxes,
            &atlas, &error)) {
        std::fprintf(stderr, "plain_gl_reference: %s\n", error.c_str());
        return 1;
    }
    GLuint atlasTexture = 0;
    glGenTextures(1, &atlasTexture);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.size, atlas.size, 0, GL_RED, GL_UNSIGNED_BYTE,
                 atlas.coverage.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const GLuint lookupTexture = MakeLookupTexture();
    const double texturesMade = NowMs() - start;

    const GLuint meshProgram = Link(MeshVS, MeshFS);
    const GLuint textProgram = Link(ScreenVS, TextFS);
    const GLuint lookupProgram = Link(ScreenVS, LookupFS);
    const GLint uWVP = glGetUniformLocation(meshProgram, "mWVP");
    const GLint uLight = glGetUniformLocation(meshProgram, "vLightPos");
    const GLint uCam = glGetUniformLocation(meshProgram, "vCamPos");
    const GLint uA = glGetUniformLocation(meshProgram, "A");
    const GLint uB = glGetUniformLocation(meshProgram, "B");
    const GLint uCol = glGetUniformLocation(meshProgram, "vCol");
    glUseProgram(meshProgram);
    glUniform1i(glGetUniformLocation(meshProgram, "tSinTan"), 0);
    for (GLuint program : {textProgram, lookupProgram}) {
        glUseProgram(program);
        glUniform2f(glGetUniformLocation(program, "viewport"), float(Size), float(Size));
    }

    // The text's vertex buffer is orphaned and refilled every frame, as a
    // discarded dynamic buffer is; the lookup view's quad the same way.
    GLuint screenVao = 0, screenBuffer = 0;
    glGenVertexArrays(1, &screenVao);
    glBindVertexArray(screenVao);
    glGenBuffers(1, &screenBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, screenBuffer);
    SetScreenLayout();
    std::vector<ScreenVertex> textVertices;
    textVertices.reserve(1200);

    const float pitch = -0.412715345621109f, yaw = 1.5707963705062866f, distance = 2.5f;
    float roughness = 0.7f;
    const float lightVector[4] = {-0.6f, 2.2f, -2.0f, 0.0f};
    const Mat4 projection = PerspectiveFovLH(0.7853982f, 1.0f, 1.0f, 100.0f);
    double firstPresent = 0.0;
    std::vector<unsigned char> pixels(size_t(Size) * Size * 4);
    // A fence per frame and a wait for the one from three frames ago, as
    // the device does at Present: the swap to the offscreen pixel buffer
    // is no flush, and without a wait the driver would queue every frame.
    std::deque<GLsync> frameFences;

    for (int frame = 0; frame < frames; ++frame) {
        const Mat4 world = Multiply(RotationY(yaw), RotationX(pitch));
        const Mat4 view = Translation(0.0f, 0.0f, distance);
        const Mat4 model = Multiply(Translation(0.0f, -0.5f, 0.0f), world);
        const Mat4 wvp = Multiply(Multiply(model, view), projection);
        const Mat4 inverse = RigidInverse(model);
        float light[4], eye[4];
        const float eyeWorld[4] = {0.0f, 0.0f, -distance, 1.0f};
        Transform(lightVector, inverse, light);
        Transform(eyeWorld, inverse, eye);
        const float s2 = roughness * roughness;

        glViewport(0, 0, Size, Size);
        glDepthMask(GL_TRUE);
        glClearColor(0x20 / 255.0f, 0x20 / 255.0f, 0x40 / 255.0f, 0.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glUseProgram(meshProgram);
        glUniformMatrix4fv(uWVP, 1, GL_FALSE, &wvp.m[0][0]);
        glUniform4fv(uLight, 1, light);
        glUniform4fv(uCam, 1, eye);
        glUniform1f(uA, 1.0f - (s2 / (s2 + 0.33f)) * 0.5f);
        glUniform1f(uB, (s2 / (s2 + 0.09f)) * 0.45f);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, lookupTexture);
        for (const Subset& s : subsets) {
            glUniform4fv(uCol, 1, s.colour);
            glBindVertexArray(s.vao);
            glDrawElements(GL_TRIANGLES, s.indexCount, GL_UNSIGNED_INT, nullptr);
        }

        // Overlay: four lines, the lowest first, 20 pixels apart.
        char lines[4][260];
        std::snprintf(lines[0], sizeof lines[0], "Press 'F2' to configure display");
        std::snprintf(lines[1], sizeof lines[1], "Roughness = %f (Change[Q]-[W])",
                      double(roughness));
        std::snprintf(lines[2], sizeof lines[2], "%s", deviceStats);
        // The frame rate is known from the second frame on.
        if (frame == 0)
            lines[3][0] = '\0';
        else
            std::snprintf(lines[3], sizeof lines[3], "%.2f fps (512x512), X8R8G8B8 (D16)", 60.0);
        textVertices.clear();
        float y = float(Size);
        for (const char* line : lines) {
            y -= 20.0f;
            AppendText(atlas, textCells, 2.0f, y, line, &textVertices);
        }
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(textProgram);
        glBindTexture(GL_TEXTURE_2D, atlasTexture);
        glBindVertexArray(screenVao);
        glBindBuffer(GL_ARRAY_BUFFER, screenBuffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(textVertices.size() * sizeof(ScreenVertex)),
                     textVertices.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(textVertices.size()));

        // The lookup view in the lower right corner.
        const float w = float(Size), h = float(Size);
        const ScreenVertex fan[4] = {{w - 128, h - 128, {}, 0, 0},
                                     {w, h - 128, {}, 1, 0},
                                     {w, h, {}, 1, 1},
                                     {w - 128, h, {}, 0, 1}};
        glDisable(GL_BLEND);
        glUseProgram(lookupProgram);
        glBindTexture(GL_TEXTURE_2D, lookupTexture);
        glBufferData(GL_ARRAY_BUFFER, sizeof fan, fan, GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);

        if (frame == frames - 1) {
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, Size, Size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        }
        SDL_GL_SwapWindow(window);
        if (frameFences.size() >= 3) {
            GLenum status = GL_TIMEOUT_EXPIRED;
            while (status == GL_TIMEOUT_EXPIRED)
                status =
                    glClientWaitSync(frameFences.front(), GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000u);
            glDeleteSync(frameFences.front());
            frameFences.pop_front();
        }
        if (const GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0))
            frameFences.push_back(fence);
        glFlush();
        if (frame == 0) {
            glFinish();
            firstPresent = NowMs() - start;
        }
    }
    glFinish();
    const double end = NowMs() - start;
    for (const GLsync fence : frameFences)
        glDeleteSync(fence);

    // Rows come bottom first from OpenGL; the picture file wants the top first.
    std::vector<unsigned char> rgb(size_t(Size) * Size * 3);
    for (int row = 0; row < Size; ++row)
        for (int col = 0; col < Size; ++col)
            std::memcpy(&rgb[(size_t(row) * Size + col) * 3],
                        &pixels[(size_t(Size - 1 - row) * Size + col) * 4], 3);
    if (!stbi_write_png(outPath, Size, Size, 3, rgb.data(), Size * 3)) {
        std::fprintf(stderr, "plain_gl_reference: cannot write %s\n", outPath);
        return 1;
    }
    if (printTimes)
        std::fprintf(stderr,
                     "context-ms %.3f\nmodel-ms %.3f\ntextures-ms %.3f\nfirst-present-ms "
                     "%.3f\nend-ms %.3f\n",
                     contextReady, modelLoaded, texturesMade, firstPresent, end);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
