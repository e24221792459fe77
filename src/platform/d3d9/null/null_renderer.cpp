/*
 * Stands in for a drawing renderer by turning clears, draws and presents into NullCall entries in
 * record_.calls, with the vertices of non-indexed draws copied to record_.vertexData. Present
 * closes the frame by moving both lists to the last-frame slots, so a whole frame can be read
 * there while the next one is collected. Shaders still go through the compiler's check, and
 * ReadBackBuffer answers with zeroes sized by the parameters ConfigureBackBuffer stored last.
 */
#include "platform/d3d9/null/null_renderer.h"

#include <cstring>

#include "platform/d3d9/objects.h"
#include "platform/d3d9/shader_module.h"

namespace rd::d3d9 {

std::unique_ptr<Renderer> CreateNullRenderer() {
    return std::make_unique<NullRenderer>();
}

bool NullRenderer::ConfigureBackBuffer(const D3DPRESENT_PARAMETERS& parameters) {
    parameters_ = parameters;
    return true;
}

bool NullRenderer::CompileShader(ShaderObject& shader, std::string* log) {
    // Nothing is drawn, but a shader is still checked as the OpenGL renderer
    // would: GLSL 4.10 core, compiled by glslang (the shader compiler's
    // module, shader_module.h).
    std::string error;
    // The entry point comes back untyped, so CheckGlslFn must match the function the module
    // exports under this name. A null result fails the compile.
    const auto check = reinterpret_cast<CheckGlslFn>(ShaderCompilerEntry(kCheckGlslEntry, &error));
    if (!check) {
        if (log)
            *log += "the shader compiler: " + error + "\n";
        return false;
    }
    const bool vertex = shader.ShaderStage() == ShaderObject::Stage::Vertex;
    return check(vertex, shader.Source().c_str(), log);
}

void NullRenderer::Clear(DWORD count, const D3DRECT*, DWORD flags, D3DCOLOR color, float z,
                         DWORD stencil, const DeviceState&) {
    NullCall& call = record_.calls.emplace_back();
    // Zeroing the whole entry makes the draw-only fields read as zero in a clear record.
    std::memset(&call, 0, sizeof call);
    call.kind = NullCallKind::Clear;
    call.clearFlags = flags;
    call.clearColor = color;
    call.clearZ = z;
    call.clearStencil = stencil;
    call.clearRectCount = count;
}

void NullRenderer::Draw(const DrawRequest& request, const DeviceState& state, std::uint32_t) {
    NullCall& call = record_.calls.emplace_back();
    call.kind = NullCallKind::Draw;
    call.clearFlags = 0;
    call.clearColor = 0;
    call.clearZ = 0.0f;
    call.clearStencil = 0;
    call.clearRectCount = 0;
    call.primitiveType = request.primitiveType;
    call.primitiveCount = request.primitiveCount;
    call.indexed = request.indexed;
    call.userPointer = request.userVertices != nullptr;
    call.startVertex = request.startVertex;
    call.startIndex = request.startIndex;
    call.baseVertexIndex = request.baseVertexIndex;
    call.minVertexIndex = request.minVertexIndex;
    call.numVertices = request.numVertices;
    call.fvf = state.fvf;
    call.stride = request.userVertices ? request.userStride : state.streams[0].stride;
    // A byte position, taken before the insert below moves the end. Two draws of 3 vertices at
    // stride 20 get offsets 0 and 60.
    call.vertexOffset = record_.vertexData.size();
    call.vertexCount = 0;
    // Indexed draws copy no vertices and keep a vertexCount of 0. For the others, a stream offset
    // of 64, startVertex 4 and stride 24 start the copy at byte 160 of the buffer, whose bytes are
    // in memory because KeepsBufferStorage returns false.
    if (!request.indexed) {
        const std::uint8_t* source =
            request.userVertices ? static_cast<const std::uint8_t*>(request.userVertices)
                                 : state.streams[0].buffer->Data() + state.streams[0].offset +
                                       static_cast<std::size_t>(request.startVertex) * call.stride;
        const std::size_t bytes = static_cast<std::size_t>(request.vertexCount) * call.stride;
        record_.vertexData.insert(record_.vertexData.end(), source, source + bytes);
        call.vertexCount = request.vertexCount;
    }
    // The sizes come from the record's arrays, so the state's arrays must be at least as large.
    // For samplers and textures, only slot 0 is recorded.
    std::memcpy(call.renderStates, state.renderStates, sizeof call.renderStates);
    std::memcpy(call.stageStates, state.stageStates, sizeof call.stageStates);
    std::memcpy(call.samplerStates, state.samplerStates[0], sizeof call.samplerStates);
    call.texture0 = state.textures[0];
    call.vertexShader = state.vertexShader;
    call.pixelShader = state.pixelShader;
    call.viewport = state.viewport;
    call.swapInterval = 0;
}

bool NullRenderer::Present(HWND, int swapInterval) {
    NullCall& call = record_.calls.emplace_back();
    std::memset(&call, 0, sizeof call);
    call.kind = NullCallKind::Present;
    call.swapInterval = swapInterval;
    // The frame is done: it becomes the last frame, and the next one starts
    // in the old frame's storage.
    record_.lastFrameCalls.swap(record_.calls);
    // Both lists must be swapped together, since the vertexOffset in each recorded draw points
    // into the vertex data of its own frame.
    record_.lastFrameVertexData.swap(record_.vertexData);
    record_.calls.clear();
    record_.vertexData.clear();
    ++record_.presentCount;
    return true;
}

void NullRenderer::ReadBackBuffer(void* pixels, UINT pitch) {
    // Nothing is drawn: the image reads as black.
    const FormatLayout* layout = FindFormatLayout(parameters_.BackBufferFormat);
    // A format without a layout gives 0 bytes, which leaves the caller's pixels untouched. Padding
    // is left alone too: 400 row bytes with a pitch of 512 leave 112 bytes of each row as they
    // were.
    const UINT rowBytes = layout ? FormatPitch(*layout, parameters_.BackBufferWidth) : 0;
    for (UINT row = 0; row < parameters_.BackBufferHeight; ++row)
        std::memset(static_cast<std::uint8_t*>(pixels) + static_cast<std::size_t>(row) * pitch, 0,
                    rowBytes);
}

} // namespace rd::d3d9
