// The device's state: setters (recorded into the state block while one is
// being recorded, as on the platform) and getters.
//
// Index
//   [SECTION] Viewport and transforms
//   [SECTION] Material and lights
//   [SECTION] Render states and state blocks
//   [SECTION] Textures, stage and sampler states
//   [SECTION] Vertex input
//   [SECTION] Shaders and their constants
#include <cstring>
#include <utility>

#include "platform/d3d9/device.h"
#include "platform/d3d9/objects.h"
#include "platform/d3d9/refusal.h"
#include "platform/d3d9/state_block.h"

namespace rd::d3d9 {
namespace {

// Holds the device's current state and lets callers change and read it. A setter checks its
// arguments, then takes one of two paths: while recording_ is set, the value goes into that block
// and Record notes which state was touched; otherwise it goes into state_ and the matching bit is
// raised in dirty_. Getters read state_ alone, so a value set during a recording does not show
// through them. Bound objects are kept by internal references, while getters that return objects
// add a public reference for the caller to release.
template <typename T> void Bind(T*& slot, T* object) {
    // Binding the same object again leaves its count alone.
    if (slot == object)
        return;
    // The new object is referenced before the slot takes it, so the slot never holds a pointer
    // without a reference behind it.
    if (object)
        object->AddInternalRef();
    // The slot already points to the new object when the old one is released, so it cannot be left
    // pointing at an object which that release destroys.
    T* old = std::exchange(slot, object);
    if (old)
        old->ReleaseInternalRef();
}

// An empty slot is not an error: the caller gets null and D3D_OK. Out is the public interface and
// T the device's own class, so the assignment converts one to the other.
template <typename Out, typename T> HRESULT HandOut(T* object, Out** out) {
    if (!out)
        return Refuse(Refusal::NullPointer);
    // An object the caller released while bound is handed out again, as
    // the platform does: it counts on the device once more.
    if (object)
        object->AddRef();
    *out = object;
    return D3D_OK;
}

} // namespace

// [SECTION] Viewport and transforms
HRESULT Device::SetViewport(const D3DVIEWPORT9* viewport) {
    // An empty area is refused. Depth must lie within 0 to 1 and not run backwards, but equal MinZ
    // and MaxZ pass. Whatever fails, a non-null viewport is reported under the same Refusal.
    if (!viewport || viewport->Width == 0 || viewport->Height == 0 ||
        viewport->X + viewport->Width > parameters_.BackBufferWidth ||
        viewport->Y + viewport->Height > parameters_.BackBufferHeight || viewport->MinZ < 0.0f ||
        viewport->MaxZ > 1.0f || viewport->MinZ > viewport->MaxZ)
        return Refuse(viewport ? Refusal::ViewportOutside : Refusal::NullPointer);
    // The early return matters: it leaves state_ and dirty_ untouched, so recording a value does
    // not change what the device currently uses. The other setters follow the same pattern.
    if (recording_) {
        recording_->Values().viewport = *viewport;
        // The key is the kind of state followed by two numbers. States that exist only once, like
        // this one, leave both numbers zero.
        recording_->Record({StateKind::Viewport, 0, 0});
        return D3D_OK;
    }
    state_->viewport = *viewport;
    dirty_ |= DirtyViewport;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* viewport) {
    if (!viewport)
        return Refuse(Refusal::NullPointer);
    *viewport = state_->viewport;
    return D3D_OK;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    // The platform's transform numbers are not used as array indexes. TransformSlot turns them
    // into a slot, and a negative answer marks one the device does not keep.
    const int slot = TransformSlot(state);
    if (slot < 0 || !matrix)
        return Refuse(slot < 0 ? Refusal::TransformUnknown : Refusal::NullPointer);
    if (recording_) {
        recording_->Values().transforms[slot] = *matrix;
        // The slot is recorded, not the platform's number, so the key matches the index used in
        // Values().transforms.
        recording_->Record({StateKind::Transform, 0, static_cast<std::uint16_t>(slot)});
        return D3D_OK;
    }
    state_->transforms[slot] = *matrix;
    dirty_ |= DirtyTransforms;
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    const int slot = TransformSlot(state);
    // An unknown transform is reported ahead of a null matrix when both apply.
    if (slot < 0 || !matrix)
        return Refuse(slot < 0 ? Refusal::TransformUnknown : Refusal::NullPointer);
    *matrix = state_->transforms[slot];
    return D3D_OK;
}

// [SECTION] Material and lights
HRESULT Device::SetMaterial(const D3DMATERIAL9* material) {
    if (!material)
        return Refuse(Refusal::NullPointer);
    if (recording_) {
        recording_->Values().material = *material;
        recording_->Record({StateKind::Material, 0, 0});
        return D3D_OK;
    }
    state_->material = *material;
    // Material, light contents and light switches all share this one bit.
    dirty_ |= DirtyLighting;
    return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9* material) {
    if (!material)
        return Refuse(Refusal::NullPointer);
    *material = state_->material;
    return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT9* light) {
    // Valid types run from point through spot to directional. The bounds on the index also keep
    // the array access below in range.
    if (!light || index >= static_cast<DWORD>(kLightSlots) || light->Type < D3DLIGHT_POINT ||
        light->Type > D3DLIGHT_DIRECTIONAL)
        return Refuse(!light                                     ? Refusal::NullPointer
                      : index >= static_cast<DWORD>(kLightSlots) ? Refusal::LightIndexPastSlots
                                                                 : Refusal::LightTypeUnknown);
    if (recording_) {
        // Only the light's description is replaced. Whether it is switched on is kept beside it
        // and belongs to LightEnable, so changing a light does not turn it on or off.
        recording_->Values().lights[index].light = *light;
        recording_->Record({StateKind::Light, 0, static_cast<std::uint16_t>(index)});
        return D3D_OK;
    }
    state_->lights[index].light = *light;
    dirty_ |= DirtyLighting;
    return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT9* light) {
    if (!light || index >= static_cast<DWORD>(kLightSlots))
        return Refuse(light ? Refusal::LightIndexPastSlots : Refusal::NullPointer);
    *light = state_->lights[index].light;
    return D3D_OK;
}

// Switching is independent of SetLight: a slot can be enabled without a light having been set in
// it first.
HRESULT Device::LightEnable(DWORD index, BOOL enable) {
    if (index >= static_cast<DWORD>(kLightSlots))
        return Refuse(Refusal::LightIndexPastSlots);
    if (recording_) {
        recording_->Values().lights[index].enabled = enable != FALSE;
        recording_->Record({StateKind::LightEnable, 0, static_cast<std::uint16_t>(index)});
        return D3D_OK;
    }
    // Any non-zero BOOL counts as on, so enabling with 5 reads back as TRUE, which is 1, from
    // GetLightEnable.
    state_->lights[index].enabled = enable != FALSE;
    dirty_ |= DirtyLighting;
    return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
    if (!enable || index >= static_cast<DWORD>(kLightSlots))
        return Refuse(enable ? Refusal::LightIndexPastSlots : Refusal::NullPointer);
    *enable = state_->lights[index].enabled ? TRUE : FALSE;
    return D3D_OK;
}

// [SECTION] Render states and state blocks
HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // The state number indexes the array directly, so this range check guards the access. The
    // value itself is stored as given, without a check on its meaning.
    if (state < 0 || state >= D3D_RENDERSTATE_COUNT)
        return Refuse(Refusal::RenderStateUnknown);
    if (recording_) {
        recording_->Values().renderStates[state] = value;
        recording_->Record({StateKind::Render, 0, static_cast<std::uint16_t>(state)});
        return D3D_OK;
    }
    state_->renderStates[state] = value;
    dirty_ |= DirtyRenderStates;
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    // A null output is reported ahead of an unknown state, here and in the other getters for
    // numbered states, apart from GetTransform and GetStreamSource.
    if (!value || state < 0 || state >= D3D_RENDERSTATE_COUNT)
        return Refuse(value ? Refusal::RenderStateUnknown : Refusal::NullPointer);
    *value = state_->renderStates[state];
    return D3D_OK;
}

// Recordings do not nest: a second call is refused and the first recording carries on.
HRESULT Device::BeginStateBlock() {
    if (recording_)
        return Refuse(Refusal::StateBlockRecording);
    // The device holds the block through recording_ until EndStateBlock passes it to the caller.
    recording_ = new StateBlock(this);
    // Counted when the recording starts, which is why EndStateBlock does not count the block
    // again.
    NoteDefaultPoolObject(1);
    return D3D_OK;
}

HRESULT Device::EndStateBlock(IDirect3DStateBlock9** stateBlock) {
    // A null output is refused without ending the recording, so the caller can call again with a
    // valid pointer and lose nothing.
    if (!stateBlock || !recording_)
        return Refuse(stateBlock ? Refusal::StateBlockNotRecording : Refusal::NullPointer);
    // Finish runs while the device still holds the block. The exchange then hands it over and
    // clears recording_ in one step, after which setters act on the live state again.
    recording_->Finish();
    *stateBlock = std::exchange(recording_, nullptr);
    return D3D_OK;
}

HRESULT Device::CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** stateBlock) {
    // Creating a block is refused during a recording, even for a valid type, and the recording
    // stays open.
    if (!stateBlock || recording_ ||
        (type != D3DSBT_ALL && type != D3DSBT_PIXELSTATE && type != D3DSBT_VERTEXSTATE))
        return Refuse(!stateBlock  ? Refusal::NullPointer
                      : recording_ ? Refusal::StateBlockRecording
                                   : Refusal::StateBlockTypeUnknown);
    auto* block = new StateBlock(this);
    NoteDefaultPoolObject(1);
    // The type decides which states the block covers, so it has to be set before Capture takes
    // their current values.
    block->CoverType(type);
    block->Capture();
    *stateBlock = block;
    return D3D_OK;
}

// [SECTION] Textures, stage and sampler states
HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
    if (stage >= static_cast<DWORD>(D3D_MAX_SAMPLERS))
        return Refuse(Refusal::StagePastSamplers);
    // The stage is checked here because it indexes the array; HandOut deals with the null output
    // and the caller's reference.
    return HandOut(state_->textures[stage], texture);
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    if (stage >= static_cast<DWORD>(D3D_MAX_SAMPLERS))
        return Refuse(Refusal::StagePastSamplers);
    // Stays null when the caller passes null, which means unbind on both the recording and the
    // live path.
    Texture* made = nullptr;
    if (texture) {
        // The cast gives null for an object of another class, so a foreign implementation of the
        // interface is refused just like a texture of another device.
        made = dynamic_cast<Texture*>(texture);
        // Only textures the renderer holds can be sampled.
        if (!made || made->OwnerDevice() != this || !made->OnRenderer())
            return Refuse(Refusal::TextureNotOnDevice);
    }
    if (recording_) {
        // Objects reach the block through a Hold call rather than a plain write into Values(),
        // because a bound object needs its lifetime looked after, unlike a number or a matrix.
        recording_->HoldTexture(static_cast<int>(stage), made);
        recording_->Record({StateKind::Texture, 0, static_cast<std::uint16_t>(stage)});
        return D3D_OK;
    }
    // Bind moves the internal references along with the pointer. A plain assignment would leave
    // the old texture's count raised and the new one unheld.
    Bind(state_->textures[stage], made);
    dirty_ |= DirtyTextures;
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    // A stage or a type out of range gives the same Refusal, so the reason does not tell which of
    // the two was wrong.
    if (!value || stage >= static_cast<DWORD>(D3D_MAX_TEXTURE_STAGES) || type < 0 ||
        type >= D3D_TEXTURESTAGESTATE_COUNT)
        return Refuse(value ? Refusal::TextureStageStateUnknown : Refusal::NullPointer);
    *value = state_->stageStates[stage][type];
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    // The limit is the number of texture stages, not the number of samplers that SetTexture and
    // SetSamplerState check against.
    if (stage >= static_cast<DWORD>(D3D_MAX_TEXTURE_STAGES) || type < 0 ||
        type >= D3D_TEXTURESTAGESTATE_COUNT)
        return Refuse(Refusal::TextureStageStateUnknown);
    if (recording_) {
        recording_->Values().stageStates[stage][type] = value;
        // This key needs both numbers: type 4 on stage 1 is recorded as stage 1, index 4, apart
        // from type 4 on stage 0.
        recording_->Record(
            {StateKind::Stage, static_cast<std::uint8_t>(stage), static_cast<std::uint16_t>(type)});
        return D3D_OK;
    }
    state_->stageStates[stage][type] = value;
    dirty_ |= DirtyStageStates;
    return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    if (!value || sampler >= static_cast<DWORD>(D3D_MAX_SAMPLERS) || type < D3DSAMP_ADDRESSU ||
        type >= D3D_SAMPLERSTATE_COUNT)
        return Refuse(value ? Refusal::SamplerStateUnknown : Refusal::NullPointer);
    *value = state_->samplerStates[sampler][type];
    return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    // Sampler types start at D3DSAMP_ADDRESSU, which is 1, so type 0 is refused here although the
    // range check for stage states lets 0 through.
    if (sampler >= static_cast<DWORD>(D3D_MAX_SAMPLERS) || type < D3DSAMP_ADDRESSU ||
        type >= D3D_SAMPLERSTATE_COUNT)
        return Refuse(Refusal::SamplerStateUnknown);
    if (recording_) {
        recording_->Values().samplerStates[sampler][type] = value;
        recording_->Record({StateKind::Sampler, static_cast<std::uint8_t>(sampler),
                            static_cast<std::uint16_t>(type)});
        return D3D_OK;
    }
    state_->samplerStates[sampler][type] = value;
    dirty_ |= DirtySamplers;
    return D3D_OK;
}

// [SECTION] Vertex input
HRESULT Device::SetFVF(DWORD fvf) {
    // Zero is accepted and means no vertex format is set. Any other code must be one that
    // FvfStride can size.
    if (fvf != 0 && FvfStride(fvf) == 0)
        return Refuse(Refusal::FvfUnknown);
    if (recording_) {
        recording_->Values().fvf = fvf;
        recording_->Record({StateKind::Fvf, 0, 0});
        return D3D_OK;
    }
    state_->fvf = fvf;
    // The vertex format, the streams and the index buffer share this bit.
    dirty_ |= DirtyVertexInput;
    return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf) {
    if (!fvf)
        return Refuse(Refusal::NullPointer);
    *fvf = state_->fvf;
    return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* streamData,
                                UINT offsetInBytes, UINT stride) {
    if (streamNumber >= static_cast<UINT>(kStreams))
        return Refuse(Refusal::StreamPastStreams);
    // Null unbinds the stream. The offset is then stored without the checks below, which need a
    // buffer to measure against.
    VertexBuffer* buffer = nullptr;
    if (streamData) {
        buffer = dynamic_cast<VertexBuffer*>(streamData);
        // The offset must fall inside the buffer and be a multiple of 4. With 64 bytes, 60 passes,
        // 62 is misaligned and 64 is already past the end.
        if (!buffer || buffer->OwnerDevice() != this || !buffer->OnRenderer() ||
            offsetInBytes >= buffer->Size() || (offsetInBytes & 3))
            return Refuse(Refusal::StreamBufferUnfit);
    }
    if (recording_) {
        // The buffer goes through HoldStream while offset and stride are plain values, yet one
        // Record covers all three, as they belong to one stream.
        recording_->HoldStream(static_cast<int>(streamNumber), buffer);
        recording_->Values().streams[streamNumber].offset = offsetInBytes;
        recording_->Values().streams[streamNumber].stride = stride;
        recording_->Record({StateKind::Stream, 0, static_cast<std::uint16_t>(streamNumber)});
        return D3D_OK;
    }
    Bind(state_->streams[streamNumber].buffer, buffer);
    state_->streams[streamNumber].offset = offsetInBytes;
    state_->streams[streamNumber].stride = stride;
    dirty_ |= DirtyVertexInput;
    return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9** streamData,
                                UINT* offsetInBytes, UINT* stride) {
    // Offset and stride are required even when the caller only wants the buffer. A bad stream
    // number is reported first.
    if (streamNumber >= static_cast<UINT>(kStreams) || !offsetInBytes || !stride)
        return Refuse(streamNumber >= static_cast<UINT>(kStreams) ? Refusal::StreamPastStreams
                                                                  : Refusal::NullPointer);
    *offsetInBytes = state_->streams[streamNumber].offset;
    *stride = state_->streams[streamNumber].stride;
    // The buffer comes with a public reference that the caller must release; an unbound stream
    // gives null.
    return HandOut(state_->streams[streamNumber].buffer, streamData);
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* indexData) {
    IndexBuffer* buffer = nullptr;
    if (indexData) {
        buffer = dynamic_cast<IndexBuffer*>(indexData);
        // The buffer must be this device's own and one the renderer holds; a system memory buffer
        // that is not on the renderer cannot be bound.
        if (!buffer || buffer->OwnerDevice() != this || !buffer->OnRenderer())
            return Refuse(Refusal::IndexBufferNotOnDevice);
    }
    if (recording_) {
        recording_->HoldIndices(buffer);
        recording_->Record({StateKind::Indices, 0, 0});
        return D3D_OK;
    }
    Bind(state_->indices, buffer);
    dirty_ |= DirtyVertexInput;
    return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** indexData) {
    return HandOut(state_->indices, indexData);
}

// [SECTION] Shaders and their constants
HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader) {
    VertexShader* made = nullptr;
    if (shader) {
        made = dynamic_cast<VertexShader*>(shader);
        // Unlike textures and buffers, only the owner is checked: CreateShader hands out a shader
        // only after the renderer has compiled it.
        if (!made || made->OwnerDevice() != this)
            return Refuse(Refusal::ShaderNotOnDevice);
    }
    if (recording_) {
        recording_->HoldVertexShader(made);
        recording_->Record({StateKind::VertexShader, 0, 0});
        return D3D_OK;
    }
    Bind(state_->vertexShader, made);
    // Both shader stages raise the same bit.
    dirty_ |= DirtyShaders;
    return D3D_OK;
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9** shader) {
    return HandOut(state_->vertexShader, shader);
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* shader) {
    PixelShader* made = nullptr;
    if (shader) {
        // Null is allowed and leaves no pixel shader bound; an object of another class fails the
        // cast and is refused.
        made = dynamic_cast<PixelShader*>(shader);
        if (!made || made->OwnerDevice() != this)
            return Refuse(Refusal::ShaderNotOnDevice);
    }
    if (recording_) {
        recording_->HoldPixelShader(made);
        recording_->Record({StateKind::PixelShader, 0, 0});
        return D3D_OK;
    }
    Bind(state_->pixelShader, made);
    dirty_ |= DirtyShaders;
    return D3D_OK;
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9** shader) {
    return HandOut(state_->pixelShader, shader);
}

HRESULT Device::SetVertexShaderConstantF(UINT startRegister, const float* constantData,
                                         UINT vector4fCount) {
    // Comparing with the registers left avoids adding start and count, which could wrap around.
    // The start is checked first, so the subtraction cannot drop below zero. With 256 registers
    // and a start of 250, at most 6 fit.
    if (!constantData || startRegister >= static_cast<UINT>(kVertexConstants) ||
        vector4fCount > static_cast<UINT>(kVertexConstants) - startRegister)
        return Refuse(constantData ? Refusal::ConstantsPastRegisters : Refusal::NullPointer);
    if (recording_) {
        // A register is four floats, so a count of 3 copies 12 floats from the caller.
        std::memcpy(recording_->Values().vertexConstants[startRegister], constantData,
                    sizeof(float) * 4 * vector4fCount);
        // Each register is recorded under its own key, so the block covers only those written:
        // start 10 with count 3 records 10, 11 and 12.
        for (UINT i = 0; i < vector4fCount; ++i)
            recording_->Record(
                {StateKind::VertexConstant, 0, static_cast<std::uint16_t>(startRegister + i)});
        return D3D_OK;
    }
    std::memcpy(state_->vertexConstants[startRegister], constantData,
                sizeof(float) * 4 * vector4fCount);
    // One bit stands for the whole set, whichever registers changed. A count of zero copies
    // nothing but still raises it.
    dirty_ |= DirtyVertexConstants;
    return D3D_OK;
}

HRESULT Device::GetVertexShaderConstantF(UINT startRegister, float* constantData,
                                         UINT vector4fCount) {
    // Same bounds as the setter; the caller's array must have room for four floats per register.
    if (!constantData || startRegister >= static_cast<UINT>(kVertexConstants) ||
        vector4fCount > static_cast<UINT>(kVertexConstants) - startRegister)
        return Refuse(constantData ? Refusal::ConstantsPastRegisters : Refusal::NullPointer);
    std::memcpy(constantData, state_->vertexConstants[startRegister],
                sizeof(float) * 4 * vector4fCount);
    return D3D_OK;
}

HRESULT Device::SetPixelShaderConstantF(UINT startRegister, const float* constantData,
                                        UINT vector4fCount) {
    // Pixel constants have their own array, register limit and bit, so both stages can use the
    // same register number without touching each other.
    if (!constantData || startRegister >= static_cast<UINT>(kPixelConstants) ||
        vector4fCount > static_cast<UINT>(kPixelConstants) - startRegister)
        return Refuse(constantData ? Refusal::ConstantsPastRegisters : Refusal::NullPointer);
    if (recording_) {
        std::memcpy(recording_->Values().pixelConstants[startRegister], constantData,
                    sizeof(float) * 4 * vector4fCount);
        // Recorded one register at a time, under a kind that keeps them apart from vertex
        // constants of the same number.
        for (UINT i = 0; i < vector4fCount; ++i)
            recording_->Record(
                {StateKind::PixelConstant, 0, static_cast<std::uint16_t>(startRegister + i)});
        return D3D_OK;
    }
    std::memcpy(state_->pixelConstants[startRegister], constantData,
                sizeof(float) * 4 * vector4fCount);
    dirty_ |= DirtyPixelConstants;
    return D3D_OK;
}

HRESULT Device::GetPixelShaderConstantF(UINT startRegister, float* constantData,
                                        UINT vector4fCount) {
    if (!constantData || startRegister >= static_cast<UINT>(kPixelConstants) ||
        vector4fCount > static_cast<UINT>(kPixelConstants) - startRegister)
        return Refuse(constantData ? Refusal::ConstantsPastRegisters : Refusal::NullPointer);
    // Reads the live registers, so constants written during a recording are not returned here.
    std::memcpy(constantData, state_->pixelConstants[startRegister],
                sizeof(float) * 4 * vector4fCount);
    return D3D_OK;
}

} // namespace rd::d3d9
