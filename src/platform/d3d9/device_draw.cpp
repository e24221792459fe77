// Scenes, clears and draws: validated here, drawn by the renderer.
#include <cstdint>

#include "platform/d3d9/device.h"
#include "platform/d3d9/objects.h"
#include "platform/d3d9/refusal.h"

namespace rd::d3d9 {
namespace {

// Vertices a primitive count uses; 0 for an unknown primitive type.
UINT VerticesOf(D3DPRIMITIVETYPE type, UINT count) {
    // Lists use fresh vertices for each primitive, while strips and fans share them: 4 triangles
    // take 12 vertices as a list but 6 as a strip or fan, and 4 lines take 8 as a list but 5 as a
    // strip.
    switch (type) {
    case D3DPT_POINTLIST:
        return count;
    case D3DPT_LINELIST:
        return count * 2;
    case D3DPT_LINESTRIP:
        return count + 1;
    case D3DPT_TRIANGLELIST:
        return count * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return count + 2;
    // The draw calls refuse unknown types by their own range check, so they do not depend on this
    // 0 to detect one.
    default:
        return 0;
    }
}

} // namespace

HRESULT Device::BeginScene() {
    // A second begin is refused before anything changes, so the open scene goes on. The device's
    // life is not tested here; a scene can open while draws are being skipped.
    if (inScene_)
        return Refuse(Refusal::SceneBegun);
    inScene_ = true;
    // Between frames the host may have drawn in the same context.
    renderer_->InvalidateCachedState();
    return D3D_OK;
}

HRESULT Device::EndScene() {
    if (!inScene_)
        return Refuse(Refusal::SceneNotBegun);
    inScene_ = false;
    return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                      DWORD stencil) {
    // A count of 0 needs no rectangles. With a positive count the array must be given, and a flag
    // outside the three known ones refuses the whole call.
    if ((count != 0 && !rects) ||
        (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        return Refuse(Refusal::ClearArguments);
    // Depth and stencil can be cleared only where the buffer has them.
    const FormatLayout* depth = parameters_.EnableAutoDepthStencil
                                    ? FindFormatLayout(parameters_.AutoDepthStencilFormat)
                                    : nullptr;
    // depth is null both without an automatic depth buffer and when its format has no known
    // layout.
    if ((flags & D3DCLEAR_ZBUFFER) && !depth)
        return Refuse(Refusal::ClearDepthWithoutBuffer);
    // A depth format without stencil bits accepts a depth clear but refuses a stencil clear.
    if ((flags & D3DCLEAR_STENCIL) && (!depth || depth->stencilBits == 0))
        return Refuse(Refusal::ClearStencilWithoutStencil);
    // The range matters just when depth is cleared: z = 5 passes with D3DCLEAR_TARGET alone.
    if ((flags & D3DCLEAR_ZBUFFER) && (z < 0.0f || z > 1.0f))
        return Refuse(Refusal::ClearDepthOutsideRange);
    // This stands after the checks so that wrong arguments fail even on a lost device.
    if (flags == 0 || life_ != DeviceLife::Operational)
        return D3D_OK;
    renderer_->Clear(count, rects, flags, color, z, stencil, *state_);
    return D3D_OK;
}

HRESULT Device::SubmitDraw(const DrawRequest& request) {
    if (!inScene_)
        return Refuse(Refusal::DrawOutsideScene);
    const DeviceState& s = *state_;
    // Vertices come in by the FVF, for fixed function and shaders alike.
    const UINT fvfStride = FvfStride(s.fvf);
    // A zero size would also make the stride tests below pass for any stride.
    if (fvfStride == 0)
        return Refuse(Refusal::DrawWithoutFvf);
    // A shader pair needs both halves, and a pre-transformed vertex has no
    // vertex shader to run.
    if ((s.vertexShader != nullptr) != (s.pixelShader != nullptr))
        return Refuse(Refusal::ShaderPairIncomplete);
    // Vertices from the caller's memory have no known length, so just the stride can be checked;
    // streams and index buffer are not consulted.
    if (request.userVertices) {
        if (request.userStride < fvfStride)
            return Refuse(Refusal::UserStrideShort);
    } else {
        // Vertices are read from stream 0. Its stride may exceed the FVF's size, as with padding,
        // but must not be smaller: the subtraction in the end test below relies on that and would
        // wrap otherwise.
        const StreamBinding& stream = s.streams[0];
        if (!stream.buffer || stream.stride < fvfStride)
            return Refuse(Refusal::StreamUnfitForFvf);
        // A negative sum becomes a huge unsigned number here, which is why the signed test that
        // follows must refuse it before firstVertex is used.
        const std::uint64_t firstVertex =
            request.indexed
                ? static_cast<std::int64_t>(request.baseVertexIndex) + request.minVertexIndex
                : request.startVertex;
        const std::uint64_t vertices = request.indexed ? request.numVertices : request.vertexCount;
        if (request.indexed && static_cast<std::int64_t>(request.baseVertexIndex) +
                                       static_cast<std::int64_t>(request.minVertexIndex) <
                                   0)
            return Refuse(Refusal::BaseVertexNegative);
        // The sum is done in 64 bits, so a large start vertex cannot wrap around and look as if it
        // fits.
        const std::uint64_t end = stream.offset + (firstVertex + vertices) * stream.stride;
        // The last vertex needs its FVF bytes but not the padding after them. With stride 32, FVF
        // size 24, offset 0 and 10 vertices, end is 320, and a buffer of 312 bytes passes because
        // 312 + 8 = 320.
        if (vertices == 0 || end > stream.buffer->Size() + (stream.stride - fvfStride))
            return Refuse(Refusal::DrawPastVertexBuffer);
        if (request.indexed) {
            if (!s.indices)
                return Refuse(Refusal::DrawWithoutIndices);
            // vertexCount counts indices here: two listed triangles from startIndex 6 with 2-byte
            // indices end at (6 + 6) * 2 = 24 bytes.
            const std::uint64_t indexEnd =
                (static_cast<std::uint64_t>(request.startIndex) + request.vertexCount) *
                s.indices->IndexSize();
            if (indexEnd > s.indices->Size())
                return Refuse(Refusal::DrawPastIndexBuffer);
        }
    }
    // Returning before Draw keeps dirty_ as it is, so changes made meanwhile still reach the
    // renderer at the next real draw.
    if (life_ != DeviceLife::Operational)
        return D3D_OK;
    renderer_->Draw(request, s, dirty_);
    dirty_ = 0;
    return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex,
                              UINT primitiveCount) {
    const UINT vertices = VerticesOf(primitiveType, primitiveCount);
    if (primitiveType < D3DPT_POINTLIST || primitiveType > D3DPT_TRIANGLEFAN)
        return Refuse(Refusal::PrimitiveTypeUnknown);
    // Zero primitives must be settled here: a triangle list would give 0 vertices, which
    // SubmitDraw refuses, while a strip would give 0 + 2 and ask for two vertices.
    if (primitiveCount == 0)
        return inScene_ ? D3D_OK : Refuse(Refusal::DrawOutsideScene);
    DrawRequest request{};
    request.primitiveType = primitiveType;
    request.primitiveCount = primitiveCount;
    request.vertexCount = vertices;
    request.startVertex = startVertex;
    return SubmitDraw(request);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, INT baseVertexIndex,
                                     UINT minVertexIndex, UINT numVertices, UINT startIndex,
                                     UINT primitiveCount) {
    if (primitiveType < D3DPT_POINTLIST || primitiveType > D3DPT_TRIANGLEFAN)
        return Refuse(Refusal::PrimitiveTypeUnknown);
    if (primitiveCount == 0)
        return inScene_ ? D3D_OK : Refuse(Refusal::DrawOutsideScene);
    DrawRequest request{};
    request.primitiveType = primitiveType;
    request.primitiveCount = primitiveCount;
    // This is the number of indices, not of distinct vertices: a quad of two listed triangles has
    // 6 here and 4 in numVertices.
    request.vertexCount = VerticesOf(primitiveType, primitiveCount);
    request.indexed = true;
    request.startIndex = startIndex;
    request.baseVertexIndex = baseVertexIndex;
    request.minVertexIndex = minVertexIndex;
    request.numVertices = numVertices;
    return SubmitDraw(request);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount,
                                const void* vertexStreamZeroData, UINT vertexStreamZeroStride) {
    // Both faults share one test, and an unknown type is reported first when the vertices are
    // missing too.
    if (primitiveType < D3DPT_POINTLIST || primitiveType > D3DPT_TRIANGLEFAN ||
        !vertexStreamZeroData || vertexStreamZeroStride == 0)
        return Refuse(primitiveType < D3DPT_POINTLIST || primitiveType > D3DPT_TRIANGLEFAN
                          ? Refusal::PrimitiveTypeUnknown
                          : Refusal::UserVerticesMissing);
    // Returning here also leaves stream 0 bound, since nothing was drawn.
    if (primitiveCount == 0)
        return inScene_ ? D3D_OK : Refuse(Refusal::DrawOutsideScene);
    DrawRequest request{};
    request.primitiveType = primitiveType;
    request.primitiveCount = primitiveCount;
    request.vertexCount = VerticesOf(primitiveType, primitiveCount);
    request.userVertices = vertexStreamZeroData;
    request.userStride = vertexStreamZeroStride;
    const HRESULT hr = SubmitDraw(request);
    // As on the platform, the draw leaves stream 0 unset.
    if (hr >= 0 && !recording_)
        SetStreamSource(0, nullptr, 0, 0);
    // The draw's own result is returned; that of unbinding the stream is not looked at.
    return hr;
}

} // namespace rd::d3d9
