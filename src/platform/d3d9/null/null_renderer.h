// The null renderer: draws nothing and records every clear, draw and present
// with the vertices and state it was given.
#pragma once

#include "platform/d3d9/d3d9_testing.h"
#include "platform/d3d9/renderer.h"

namespace rd::d3d9 {

class NullRenderer final : public Renderer {
public:
    NullRecord& Record() { return record_; }

    bool ConfigureBackBuffer(const D3DPRESENT_PARAMETERS& parameters) override;
    void CreateTexture(Texture&) override {}
    void DestroyTexture(Texture&) override {}
    void UploadTextureLevel(Texture&, UINT) override {}
    void CreateBuffer(Buffer&) override {}
    void DestroyBuffer(Buffer&) override {}
    void UploadBuffer(Buffer&, UINT, UINT, bool) override {}
    // Draws read the buffers' own bytes: they keep them.
    bool KeepsBufferStorage() const override { return false; }
    void ReadBuffer(Buffer&, void*) override {}
    bool CompileShader(ShaderObject& shader, std::string* log) override;
    void DestroyShader(ShaderObject&) override {}
    void Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
               DWORD stencil, const DeviceState& state) override;
    void Draw(const DrawRequest& request, const DeviceState& state, std::uint32_t dirty) override;
    bool Present(HWND window, int swapInterval) override;
    void Forget(HWND) override {}
    void ReadBackBuffer(void* pixels, UINT pitch) override;
    void InvalidateCachedState() override {}

private:
    NullRecord record_;
    D3DPRESENT_PARAMETERS parameters_{};
};

} // namespace rd::d3d9
