// A state block: the list of states it covers and their values. Recorded
// between BeginStateBlock and EndStateBlock it covers exactly the states set
// in between; made by CreateStateBlock it covers the type's states. Capture
// refreshes the values from the device, Apply sets them on the device.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d9/objects.h"

namespace rd::d3d9 {

enum class StateKind : std::uint8_t {
    Render,
    Stage,
    Sampler,
    Transform,
    Material,
    Light,
    LightEnable,
    Texture,
    Fvf,
    VertexShader,
    PixelShader,
    VertexConstant,
    PixelConstant,
    Stream,
    Indices,
    Viewport,
};

struct StateKey {
    StateKind kind;
    std::uint8_t unit;   // stage, sampler, stream
    std::uint16_t index; // state type, slot or register
    bool operator<(const StateKey& other) const;
    bool operator==(const StateKey& other) const;
};

class StateBlock final : public IDirect3DStateBlock9, public DeviceObject {
public:
    explicit StateBlock(Device* device);

    ULONG AddRef() override { return AddPublicRef(); }
    ULONG Release() override { return ReleasePublicRef(); }
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT Capture() override;
    HRESULT Apply() override;

    // While recording: the device's setters land here.
    DeviceState& Values() { return *values_; }
    void Record(StateKey key) { keys_.push_back(key); }
    // Recording ended: each state once, in a fixed order.
    void Finish();
    // The block takes the states of a D3DSTATEBLOCKTYPE.
    void CoverType(D3DSTATEBLOCKTYPE type);
    // Bindings the block holds (textures, buffers, shaders) are internal
    // references; set through here so that they are counted.
    void HoldTexture(int sampler, Texture* texture);
    void HoldStream(int stream, VertexBuffer* buffer);
    void HoldIndices(IndexBuffer* buffer);
    void HoldVertexShader(VertexShader* shader);
    void HoldPixelShader(PixelShader* shader);

    const std::vector<StateKey>& Keys() const { return keys_; }

protected:
    void OnPublicRefsGone() override;
    void OnDestroy() override;

private:
    void ReleaseHeld();

    std::unique_ptr<DeviceState> values_;
    std::vector<StateKey> keys_;
};

} // namespace rd::d3d9
