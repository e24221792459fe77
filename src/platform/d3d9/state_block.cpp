#include "platform/d3d9/state_block.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d9/device.h"
#include "platform/d3d9/refusal.h"

namespace rd::d3d9 {
namespace {

// The render states of the platform's pixel and vertex state blocks.
constexpr D3DRENDERSTATETYPE kPixelRenderStates[] = {D3DRS_ZENABLE,
                                                     D3DRS_FILLMODE,
                                                     D3DRS_SHADEMODE,
                                                     D3DRS_ZWRITEENABLE,
                                                     D3DRS_ALPHATESTENABLE,
                                                     D3DRS_LASTPIXEL,
                                                     D3DRS_SRCBLEND,
                                                     D3DRS_DESTBLEND,
                                                     D3DRS_ZFUNC,
                                                     D3DRS_ALPHAREF,
                                                     D3DRS_ALPHAFUNC,
                                                     D3DRS_DITHERENABLE,
                                                     D3DRS_ALPHABLENDENABLE,
                                                     D3DRS_FOGSTART,
                                                     D3DRS_FOGEND,
                                                     D3DRS_FOGDENSITY,
                                                     D3DRS_STENCILENABLE,
                                                     D3DRS_STENCILFAIL,
                                                     D3DRS_STENCILZFAIL,
                                                     D3DRS_STENCILPASS,
                                                     D3DRS_STENCILFUNC,
                                                     D3DRS_STENCILREF,
                                                     D3DRS_STENCILMASK,
                                                     D3DRS_STENCILWRITEMASK,
                                                     D3DRS_TEXTUREFACTOR,
                                                     D3DRS_WRAP0,
                                                     D3DRS_COLORWRITEENABLE,
                                                     D3DRS_BLENDOP,
                                                     D3DRS_SCISSORTESTENABLE,
                                                     D3DRS_SLOPESCALEDEPTHBIAS,
                                                     D3DRS_TWOSIDEDSTENCILMODE,
                                                     D3DRS_COLORWRITEENABLE1,
                                                     D3DRS_COLORWRITEENABLE2,
                                                     D3DRS_COLORWRITEENABLE3,
                                                     D3DRS_BLENDFACTOR,
                                                     D3DRS_SRGBWRITEENABLE,
                                                     D3DRS_DEPTHBIAS,
                                                     D3DRS_SEPARATEALPHABLENDENABLE,
                                                     D3DRS_SRCBLENDALPHA,
                                                     D3DRS_DESTBLENDALPHA,
                                                     D3DRS_BLENDOPALPHA};
constexpr D3DRENDERSTATETYPE kVertexRenderStates[] = {D3DRS_CULLMODE,
                                                      D3DRS_FOGENABLE,
                                                      D3DRS_FOGCOLOR,
                                                      D3DRS_FOGTABLEMODE,
                                                      D3DRS_FOGSTART,
                                                      D3DRS_FOGEND,
                                                      D3DRS_FOGDENSITY,
                                                      D3DRS_RANGEFOGENABLE,
                                                      D3DRS_AMBIENT,
                                                      D3DRS_COLORVERTEX,
                                                      D3DRS_FOGVERTEXMODE,
                                                      D3DRS_CLIPPING,
                                                      D3DRS_LIGHTING,
                                                      D3DRS_NORMALIZENORMALS,
                                                      D3DRS_LOCALVIEWER,
                                                      D3DRS_EMISSIVEMATERIALSOURCE,
                                                      D3DRS_AMBIENTMATERIALSOURCE,
                                                      D3DRS_DIFFUSEMATERIALSOURCE,
                                                      D3DRS_SPECULARMATERIALSOURCE,
                                                      D3DRS_VERTEXBLEND,
                                                      D3DRS_CLIPPLANEENABLE,
                                                      D3DRS_POINTSIZE,
                                                      D3DRS_MULTISAMPLEANTIALIAS,
                                                      D3DRS_MULTISAMPLEMASK,
                                                      D3DRS_INDEXEDVERTEXBLENDENABLE,
                                                      D3DRS_SPECULARENABLE};

constexpr D3DTEXTURESTAGESTATETYPE kStageStates[] = {
    D3DTSS_COLOROP,        D3DTSS_COLORARG1,
    D3DTSS_COLORARG2,      D3DTSS_ALPHAOP,
    D3DTSS_ALPHAARG1,      D3DTSS_ALPHAARG2,
    D3DTSS_BUMPENVMAT00,   D3DTSS_BUMPENVMAT01,
    D3DTSS_BUMPENVMAT10,   D3DTSS_BUMPENVMAT11,
    D3DTSS_TEXCOORDINDEX,  D3DTSS_BUMPENVLSCALE,
    D3DTSS_BUMPENVLOFFSET, D3DTSS_TEXTURETRANSFORMFLAGS,
    D3DTSS_COLORARG0,      D3DTSS_ALPHAARG0,
    D3DTSS_RESULTARG,      D3DTSS_CONSTANT};

std::uint32_t KeyOrder(const StateKey& key) {
    return (static_cast<std::uint32_t>(key.kind) << 24) |
           (static_cast<std::uint32_t>(key.unit) << 16) | key.index;
}

} // namespace

bool StateKey::operator<(const StateKey& other) const {
    return KeyOrder(*this) < KeyOrder(other);
}

bool StateKey::operator==(const StateKey& other) const {
    return KeyOrder(*this) == KeyOrder(other);
}

StateBlock::StateBlock(Device* device)
    : DeviceObject(device, true), values_(std::make_unique<DeviceState>()) {
    std::memset(values_.get(), 0, sizeof(DeviceState));
}

HRESULT StateBlock::GetDevice(IDirect3DDevice9** device) {
    if (!device)
        return Refuse(Refusal::NullPointer);
    OwnerDevice()->AddRef();
    *device = OwnerDevice();
    return D3D_OK;
}

void StateBlock::Finish() {
    std::sort(keys_.begin(), keys_.end());
    keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
    keys_.shrink_to_fit();
}

void StateBlock::CoverType(D3DSTATEBLOCKTYPE type) {
    const bool all = type == D3DSBT_ALL;
    const bool pixel = all || type == D3DSBT_PIXELSTATE;
    const bool vertex = all || type == D3DSBT_VERTEXSTATE;
    if (all) {
        for (int rs = 0; rs < D3D_RENDERSTATE_COUNT; ++rs)
            keys_.push_back({StateKind::Render, 0, static_cast<std::uint16_t>(rs)});
    } else {
        if (pixel)
            for (D3DRENDERSTATETYPE rs : kPixelRenderStates)
                keys_.push_back({StateKind::Render, 0, static_cast<std::uint16_t>(rs)});
        if (vertex)
            for (D3DRENDERSTATETYPE rs : kVertexRenderStates)
                keys_.push_back({StateKind::Render, 0, static_cast<std::uint16_t>(rs)});
    }
    for (int stage = 0; stage < D3D_MAX_TEXTURE_STAGES; ++stage)
        for (D3DTEXTURESTAGESTATETYPE tss : kStageStates) {
            const bool vertexStage =
                tss == D3DTSS_TEXCOORDINDEX || tss == D3DTSS_TEXTURETRANSFORMFLAGS;
            if (vertexStage ? vertex : pixel)
                keys_.push_back({StateKind::Stage, static_cast<std::uint8_t>(stage),
                                 static_cast<std::uint16_t>(tss)});
        }
    for (int sampler = 0; sampler < D3D_MAX_SAMPLERS; ++sampler)
        for (int ss = D3DSAMP_ADDRESSU; ss < D3D_SAMPLERSTATE_COUNT; ++ss) {
            const bool vertexSampler = ss == D3DSAMP_DMAPOFFSET;
            if (vertexSampler ? vertex : pixel)
                keys_.push_back({StateKind::Sampler, static_cast<std::uint8_t>(sampler),
                                 static_cast<std::uint16_t>(ss)});
        }
    if (vertex) {
        for (int light = 0; light < kLightSlots; ++light) {
            keys_.push_back({StateKind::Light, 0, static_cast<std::uint16_t>(light)});
            keys_.push_back({StateKind::LightEnable, 0, static_cast<std::uint16_t>(light)});
        }
        keys_.push_back({StateKind::Fvf, 0, 0});
        keys_.push_back({StateKind::VertexShader, 0, 0});
        for (int reg = 0; reg < kVertexConstants; ++reg)
            keys_.push_back({StateKind::VertexConstant, 0, static_cast<std::uint16_t>(reg)});
    }
    if (pixel) {
        keys_.push_back({StateKind::PixelShader, 0, 0});
        for (int reg = 0; reg < kPixelConstants; ++reg)
            keys_.push_back({StateKind::PixelConstant, 0, static_cast<std::uint16_t>(reg)});
    }
    if (all) {
        for (int slot = 0; slot < kTransformSlots; ++slot)
            keys_.push_back({StateKind::Transform, 0, static_cast<std::uint16_t>(slot)});
        keys_.push_back({StateKind::Material, 0, 0});
        for (int sampler = 0; sampler < D3D_MAX_SAMPLERS; ++sampler)
            keys_.push_back({StateKind::Texture, 0, static_cast<std::uint16_t>(sampler)});
        for (int stream = 0; stream < kStreams; ++stream)
            keys_.push_back({StateKind::Stream, 0, static_cast<std::uint16_t>(stream)});
        keys_.push_back({StateKind::Indices, 0, 0});
        keys_.push_back({StateKind::Viewport, 0, 0});
    }
    Finish();
}

namespace {
template <typename T> void Hold(T*& slot, T* object) {
    if (object == slot)
        return;
    if (object)
        object->AddInternalRef();
    T* old = slot;
    slot = object;
    if (old)
        old->ReleaseInternalRef();
}

} // namespace

void StateBlock::HoldTexture(int sampler, Texture* texture) {
    Hold(values_->textures[sampler], texture);
}
void StateBlock::HoldStream(int stream, VertexBuffer* buffer) {
    Hold(values_->streams[stream].buffer, buffer);
}
void StateBlock::HoldIndices(IndexBuffer* buffer) {
    Hold(values_->indices, buffer);
}
void StateBlock::HoldVertexShader(VertexShader* shader) {
    Hold(values_->vertexShader, shader);
}
void StateBlock::HoldPixelShader(PixelShader* shader) {
    Hold(values_->pixelShader, shader);
}

HRESULT StateBlock::Capture() {
    const DeviceState& from = OwnerDevice()->State();
    DeviceState& to = *values_;
    for (const StateKey& key : keys_) {
        switch (key.kind) {
        case StateKind::Render:
            to.renderStates[key.index] = from.renderStates[key.index];
            break;
        case StateKind::Stage:
            to.stageStates[key.unit][key.index] = from.stageStates[key.unit][key.index];
            break;
        case StateKind::Sampler:
            to.samplerStates[key.unit][key.index] = from.samplerStates[key.unit][key.index];
            break;
        case StateKind::Transform:
            to.transforms[key.index] = from.transforms[key.index];
            break;
        case StateKind::Material:
            to.material = from.material;
            break;
        case StateKind::Light:
            to.lights[key.index].light = from.lights[key.index].light;
            break;
        case StateKind::LightEnable:
            to.lights[key.index].enabled = from.lights[key.index].enabled;
            break;
        case StateKind::Texture:
            HoldTexture(key.index, from.textures[key.index]);
            break;
        case StateKind::Fvf:
            to.fvf = from.fvf;
            break;
        case StateKind::VertexShader:
            HoldVertexShader(from.vertexShader);
            break;
        case StateKind::PixelShader:
            HoldPixelShader(from.pixelShader);
            break;
        case StateKind::VertexConstant:
            std::memcpy(to.vertexConstants[key.index], from.vertexConstants[key.index],
                        sizeof(float) * 4);
            break;
        case StateKind::PixelConstant:
            std::memcpy(to.pixelConstants[key.index], from.pixelConstants[key.index],
                        sizeof(float) * 4);
            break;
        case StateKind::Stream:
            HoldStream(key.index, from.streams[key.index].buffer);
            to.streams[key.index].offset = from.streams[key.index].offset;
            to.streams[key.index].stride = from.streams[key.index].stride;
            break;
        case StateKind::Indices:
            HoldIndices(from.indices);
            break;
        case StateKind::Viewport:
            to.viewport = from.viewport;
            break;
        }
    }
    return D3D_OK;
}

HRESULT StateBlock::Apply() {
    Device* device = OwnerDevice();
    const DeviceState& v = *values_;
    for (const StateKey& key : keys_) {
        switch (key.kind) {
        case StateKind::Render:
            device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(key.index),
                                   v.renderStates[key.index]);
            break;
        case StateKind::Stage:
            device->SetTextureStageState(key.unit, static_cast<D3DTEXTURESTAGESTATETYPE>(key.index),
                                         v.stageStates[key.unit][key.index]);
            break;
        case StateKind::Sampler:
            device->SetSamplerState(key.unit, static_cast<D3DSAMPLERSTATETYPE>(key.index),
                                    v.samplerStates[key.unit][key.index]);
            break;
        case StateKind::Transform: {
            static constexpr D3DTRANSFORMSTATETYPE kSlots[kTransformSlots] = {
                D3DTS_VIEW,
                D3DTS_PROJECTION,
                static_cast<D3DTRANSFORMSTATETYPE>(16),
                static_cast<D3DTRANSFORMSTATETYPE>(17),
                static_cast<D3DTRANSFORMSTATETYPE>(18),
                static_cast<D3DTRANSFORMSTATETYPE>(19),
                static_cast<D3DTRANSFORMSTATETYPE>(20),
                static_cast<D3DTRANSFORMSTATETYPE>(21),
                static_cast<D3DTRANSFORMSTATETYPE>(22),
                static_cast<D3DTRANSFORMSTATETYPE>(23),
                D3DTS_WORLD,
                static_cast<D3DTRANSFORMSTATETYPE>(257),
                static_cast<D3DTRANSFORMSTATETYPE>(258),
                static_cast<D3DTRANSFORMSTATETYPE>(259)};
            device->SetTransform(kSlots[key.index], &v.transforms[key.index]);
            break;
        }
        case StateKind::Material:
            device->SetMaterial(&v.material);
            break;
        case StateKind::Light:
            device->SetLight(key.index, &v.lights[key.index].light);
            break;
        case StateKind::LightEnable:
            device->LightEnable(key.index, v.lights[key.index].enabled ? TRUE : FALSE);
            break;
        case StateKind::Texture:
            device->SetTexture(key.index, v.textures[key.index]);
            break;
        case StateKind::Fvf:
            device->SetFVF(v.fvf);
            break;
        case StateKind::VertexShader:
            device->SetVertexShader(v.vertexShader);
            break;
        case StateKind::PixelShader:
            device->SetPixelShader(v.pixelShader);
            break;
        case StateKind::VertexConstant:
            device->SetVertexShaderConstantF(key.index, v.vertexConstants[key.index], 1);
            break;
        case StateKind::PixelConstant:
            device->SetPixelShaderConstantF(key.index, v.pixelConstants[key.index], 1);
            break;
        case StateKind::Stream:
            device->SetStreamSource(key.index, v.streams[key.index].buffer,
                                    v.streams[key.index].offset, v.streams[key.index].stride);
            break;
        case StateKind::Indices:
            device->SetIndices(v.indices);
            break;
        case StateKind::Viewport:
            device->SetViewport(&v.viewport);
            break;
        }
    }
    return D3D_OK;
}

void StateBlock::ReleaseHeld() {
    for (int sampler = 0; sampler < D3D_MAX_SAMPLERS; ++sampler)
        HoldTexture(sampler, nullptr);
    for (int stream = 0; stream < kStreams; ++stream)
        HoldStream(stream, nullptr);
    HoldIndices(nullptr);
    HoldVertexShader(nullptr);
    HoldPixelShader(nullptr);
}

void StateBlock::OnPublicRefsGone() {
    OwnerDevice()->NoteDefaultPoolObject(-1);
    ReleaseHeld();
}

void StateBlock::OnDestroy() {}

} // namespace rd::d3d9
