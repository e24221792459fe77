// ID3DXEffect on the device (null renderer): handles, defaults, what a pass
// puts on the device, what End puts back, and failures that hold nothing.
#include "platform/d3dx/d3dx9.h"

#include "effect_device.h"
#include "effect_test_files.h"
#include "refusal_outcome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

namespace rd::fx {
namespace {

using d3d9::Refusal;
using d3d9::test::Refused;
using test::FixturePath;
using test::MakeEffectDevice;
using test::RefCount;

// Loads effects from files onto a null-renderer device and reads the device's own getters to see
// what Begin, a pass and End did to it. Each test gets a fresh device and its starting reference
// count, and has to release its effects and textures before teardown, where the device's last
// Release must return zero. State tests set known device values, run a pass, check the new values,
// then check what End restored. The cycle test compares whole snapshots around each Begin and End,
// and the failure table checks that a refused load leaves the device count where it started.
class EffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        device_ = MakeEffectDevice(d3d9::RendererKind::Null);
        ASSERT_NE(device_, nullptr);
        // Taken before an effect exists, so a test can tell an effect's references on the device
        // from those the device starts with.
        baseCount_ = RefCount(device_);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the device can be null
        // here.
        if (device_) {
            EXPECT_EQ(device_->Release(), 0u) << "something still holds the device";
        }
    }

    // Returns the effect with a reference the caller must release, or nullptr when the load fails.
    // The failure is recorded with EXPECT because ASSERT needs a function that returns void, so
    // callers check the pointer before using it.
    ID3DXEffect* Load(const std::string& fixture) {
        ID3DXEffect* effect = nullptr;
        ID3DXBuffer* errors = nullptr;
        HRESULT hr = D3DXCreateEffectFromFile(device_, FixturePath(fixture).c_str(), nullptr,
                                              nullptr, D3DXSHADER_DEBUG, nullptr, &effect, &errors);
        EXPECT_EQ(hr, S_OK) << (errors ? static_cast<const char*>(errors->GetBufferPointer())
                                       : "no messages");
        // Released only after the expectation above, whose failure text reads this buffer.
        if (errors) {
            errors->Release();
        }
        return effect;
    }

    IDirect3DDevice9* device_ = nullptr;
    ULONG baseCount_ = 0;
};

TEST_F(EffectTest, ResolvesHandlesAndReadsDefaults) {
    ID3DXEffect* effect = Load("rough.fx");
    ASSERT_NE(effect, nullptr);
    EXPECT_GT(RefCount(device_), baseCount_); // the effect holds the device

    D3DXHANDLE technique = effect->GetTechniqueByName("TShader");
    ASSERT_NE(technique, nullptr);
    EXPECT_EQ(effect->GetTechniqueByName("Nope"), nullptr);
    // No SetTechnique has run yet: a newly loaded effect must already have a technique selected.
    EXPECT_EQ(effect->GetCurrentTechnique(), technique);
    for (const char* name : {"mWVP", "vLightPos", "vCamPos", "A", "B", "vCol", "tSinTan"}) {
        EXPECT_NE(effect->GetParameterByName(nullptr, name), nullptr) << name;
    }
    EXPECT_EQ(effect->GetParameterByName(nullptr, "vMissing"), nullptr);
    // A parent handle limits the search to that parent's children. A is a top-level parameter, so
    // it is not found under the technique.
    EXPECT_EQ(effect->GetParameterByName(technique, "A"), nullptr);

    float a = 0.0f;
    EXPECT_EQ(effect->GetFloat(effect->GetParameterByName(nullptr, "A"), &a), S_OK);
    EXPECT_EQ(a, 1.0f);
    D3DXVECTOR4 colour;
    EXPECT_EQ(effect->GetVector("vCol", &colour), S_OK); // a name works as a handle
    // Compared exactly: the default parsed from the file must be the same float the compiler makes
    // of 0.8f.
    EXPECT_EQ(colour.x, 0.8f);
    EXPECT_EQ(colour.w, 1.0f);
    D3DXVECTOR4 v(1, 2, 3, 4);
    // Each refused call has a single reason. Here v is valid and the name is unknown; next the
    // name is known and the pointer null; last, tSinTan exists but is a texture, which takes no
    // float.
    EXPECT_EQ(RD_OUTCOME(effect->SetVector("vMissing", &v)), Refused(Refusal::EffectHandleUnknown));
    EXPECT_EQ(RD_OUTCOME(effect->SetVector("vCol", nullptr)), Refused(Refusal::NullPointer));
    EXPECT_EQ(RD_OUTCOME(effect->SetFloat("tSinTan", 1.0f)),
              Refused(Refusal::EffectParameterNotNumeric));

    // Zero shows that the handle lookups above took no references that need releasing.
    EXPECT_EQ(effect->Release(), 0u);
    EXPECT_EQ(RefCount(device_), baseCount_);
}

// The demo's own effect file meets the contract the demo relies on.
TEST_F(EffectTest, LoadsTheDemoEffect) {
    // Load cannot be used here, as it puts the fixture directory in front of the name.
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    const std::string path = std::string(RD_MEDIA_DIR) + "/hlsl.fx";
    ASSERT_EQ(D3DXCreateEffectFromFile(device_, path.c_str(), nullptr, nullptr, D3DXSHADER_DEBUG,
                                       nullptr, &effect, &errors),
              S_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "no messages");
    if (errors) {
        errors->Release();
    }
    ASSERT_NE(effect, nullptr);
    EXPECT_NE(effect->GetTechniqueByName("TShader"), nullptr);
    for (const char* name : {"mWVP", "vLightPos", "vCamPos", "A", "B", "vCol", "tSinTan"}) {
        EXPECT_NE(effect->GetParameterByName(nullptr, name), nullptr) << name;
    }
    UINT passes = 0;
    // tSinTan has been given no texture, and the pass must still begin and end with S_OK.
    EXPECT_EQ(effect->Begin(&passes, 0), S_OK);
    EXPECT_EQ(passes, 1u);
    EXPECT_EQ(effect->Pass(0), S_OK);
    EXPECT_EQ(effect->End(), S_OK);
    EXPECT_EQ(effect->Release(), 0u);
}

TEST_F(EffectTest, PassPutsItsStateOnTheDeviceAndEndTakesItBack) {
    ID3DXEffect* effect = Load("rough.fx");
    ASSERT_NE(effect, nullptr);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(
        device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
        D3D_OK);
    EXPECT_EQ(effect->SetTexture("tSinTan", texture), S_OK);
    // These three values differ from what the pass sets (CCW, TRUE and LINEAR), so both the change
    // made by the pass and the return made by End can be seen.
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);

    UINT passes = 0;
    ASSERT_EQ(effect->SetTechnique(effect->GetTechniqueByName("TShader")), S_OK);
    ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
    EXPECT_EQ(passes, 1u);
    ASSERT_EQ(effect->Pass(0), S_OK);

    // The device getters add a reference to what they return. Each non-null result is released at
    // once, or the zero counts expected at the end of the test would not be reached.
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    device_->GetVertexShader(&vs);
    device_->GetPixelShader(&ps);
    EXPECT_NE(vs, nullptr);
    EXPECT_NE(ps, nullptr);
    if (vs) {
        vs->Release();
    }
    if (ps) {
        ps->Release();
    }
    DWORD value = 0;
    device_->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CCW));
    device_->GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DZB_TRUE));
    device_->GetSamplerState(0, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_LINEAR));
    device_->GetSamplerState(0, D3DSAMP_ADDRESSU, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_CLAMP));
    IDirect3DBaseTexture9* bound = nullptr;
    device_->GetTexture(0, &bound);
    EXPECT_EQ(bound, texture);
    if (bound) {
        bound->Release();
    }

    // Defaults are in the registers from the start: A = 1 at register 6.x.
    float registers[8 * 4] = {};
    // Eight registers of four floats, so component c of register r is at r * 4 + c: A is at 24 and
    // the first component of vCol at 28.
    device_->GetPixelShaderConstantF(0, registers, 8);
    EXPECT_EQ(registers[6 * 4 + 0], 1.0f);
    EXPECT_EQ(registers[7 * 4 + 0], 0.8f); // vCol

    // Set inside the pass: on the device at once. HLSL's column-major
    // packing puts the D3DX matrix's column i in register i.
    D3DXMATRIX m;
    // Sixteen distinct values, so a transposed or shifted upload cannot pass by chance: m[1][2] is
    // 6 while m[2][1] is 9.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m.m[r][c] = static_cast<float>(r * 4 + c);
        }
    }
    EXPECT_EQ(effect->SetMatrix("mWVP", &m), S_OK);
    EXPECT_EQ(effect->SetFloat("B", 0.25f), S_OK);
    // This overwrites the pixel shader values read earlier, so from here on the array holds vertex
    // shader registers, including the B checked below at 6.y, index 25.
    device_->GetVertexShaderConstantF(0, registers, 8);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Indices are swapped on purpose: register 1.2 must hold m[2][1], which is 9.
            EXPECT_EQ(registers[i * 4 + j], m.m[j][i]) << "register " << i << "." << j;
        }
    }
    EXPECT_EQ(registers[6 * 4 + 1], 0.25f);
    D3DXMATRIX back;
    EXPECT_EQ(effect->GetMatrix("mWVP", &back), S_OK);
    // The transposition applies to the registers only; GetMatrix hands back the matrix as it was
    // set.
    EXPECT_EQ(std::memcmp(&back, &m, sizeof m), 0);

    ASSERT_EQ(effect->End(), S_OK);
    // The getters overwrite the released pointers left from the pass. Null is expected now, so
    // there is nothing to release.
    device_->GetVertexShader(&vs);
    device_->GetPixelShader(&ps);
    EXPECT_EQ(vs, nullptr);
    EXPECT_EQ(ps, nullptr);
    device_->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CW));
    device_->GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DZB_FALSE));
    device_->GetSamplerState(0, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_POINT));
    device_->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);

    // With D3DXFX_DONOTSAVESTATE the pass's state stays.
    ASSERT_EQ(effect->Begin(nullptr, D3DXFX_DONOTSAVESTATE), S_OK);
    ASSERT_EQ(effect->BeginPass(0), S_OK);
    EXPECT_EQ(effect->EndPass(), S_OK);
    EXPECT_EQ(effect->End(), S_OK);
    device_->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CCW));
    device_->GetVertexShader(&vs);
    EXPECT_NE(vs, nullptr);
    if (vs) {
        vs->Release();
    }
    // Nothing was saved, so End left the shaders and the texture bound. They are unbound by hand
    // before the releases below, which expect zero counts.
    device_->SetVertexShader(nullptr);
    device_->SetPixelShader(nullptr);
    device_->SetTexture(0, nullptr);

    // Both Begin calls have been closed, so a further End or Pass has no open Begin to work on.
    EXPECT_EQ(RD_OUTCOME(effect->End()), Refused(Refusal::EffectNotBegun));
    EXPECT_EQ(RD_OUTCOME(effect->Pass(0)), Refused(Refusal::EffectNotBegun));
    // The effect goes first because it holds the texture set on it; only then can the texture's
    // count reach zero.
    EXPECT_EQ(effect->Release(), 0u);
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(EffectTest, SamplersTakeTheirRegisters) {
    ID3DXEffect* effect = Load("two_samplers.fx");
    ASSERT_NE(effect, nullptr);
    IDirect3DTexture9* textures[2] = {};
    // The loop variable is a reference to the array's pointer, so CreateTexture fills the array
    // itself and not a copy.
    for (IDirect3DTexture9*& texture : textures) {
        ASSERT_EQ(
            device_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
    }
    EXPECT_EQ(effect->SetTexture("tFirst", textures[0]), S_OK);
    ASSERT_EQ(effect->Begin(nullptr, 0), S_OK);
    ASSERT_EQ(effect->Pass(0), S_OK);
    // Set inside the pass: on its stage at once.
    EXPECT_EQ(effect->SetTexture(effect->GetParameterByName(nullptr, "tSecond"), textures[1]),
              S_OK);
    // The parameters land on stages 3 and 0, not in the order they are set here, and each stage
    // expects its own address mode, so mixed-up samplers would show in either check.
    const struct {
        DWORD stage;
        IDirect3DTexture9* texture;
        DWORD address;
    } expected[] = {{3, textures[0], D3DTADDRESS_MIRROR}, {0, textures[1], D3DTADDRESS_BORDER}};
    for (const auto& stage : expected) {
        IDirect3DBaseTexture9* bound = nullptr;
        device_->GetTexture(stage.stage, &bound);
        EXPECT_EQ(bound, stage.texture) << "stage " << stage.stage;
        if (bound) {
            bound->Release();
        }
        DWORD address = 0;
        device_->GetSamplerState(stage.stage, D3DSAMP_ADDRESSU, &address);
        EXPECT_EQ(address, stage.address) << "stage " << stage.stage;
    }
    EXPECT_EQ(effect->End(), S_OK);
    EXPECT_EQ(effect->Release(), 0u);
    for (IDirect3DTexture9* texture : textures) {
        EXPECT_EQ(texture->Release(), 0u);
    }
}

// The device state the techniques of two_techniques.fx touch, read back.
struct DeviceState {
    // One slot for each entry of kRenderStates in ReadDeviceState, in the same order; the two
    // lengths have to change together.
    DWORD renderStates[5] = {};
    // Samplers 1 and 2 at index 0 and 1, with one column for each entry of kSamplerStates.
    DWORD samplerStates[2][4] = {};
    // Bare addresses without a reference, good for comparing but not for calling.
    IDirect3DBaseTexture9* textures[2] = {};
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;

    // Member by member, with arrays by element and pointers by address, so a field added later
    // joins the comparison by itself.
    bool operator==(const DeviceState&) const = default;
};

// Takes a snapshot that leaves reference counts unchanged: each object a getter returns is
// released before the function returns.
DeviceState ReadDeviceState(IDirect3DDevice9* device) {
    static constexpr D3DRENDERSTATETYPE kRenderStates[] = {
        D3DRS_CULLMODE, D3DRS_ZENABLE, D3DRS_FILLMODE, D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND};
    static constexpr D3DSAMPLERSTATETYPE kSamplerStates[] = {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER,
                                                             D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV};
    DeviceState state;
    for (size_t i = 0; i < std::size(kRenderStates); ++i) {
        device->GetRenderState(kRenderStates[i], &state.renderStates[i]);
    }
    for (DWORD slot = 1; slot <= 2; ++slot) {
        for (size_t i = 0; i < std::size(kSamplerStates); ++i) {
            device->GetSamplerState(slot, kSamplerStates[i], &state.samplerStates[slot - 1][i]);
        }
        device->GetTexture(slot, &state.textures[slot - 1]);
        if (state.textures[slot - 1]) {
            state.textures[slot - 1]->Release(); // compared by address only
        }
    }
    device->GetVertexShader(&state.vertexShader);
    device->GetPixelShader(&state.pixelShader);
    // The two shader interfaces are separate types, so both are cast to IUnknown, where Release is
    // declared, to share one loop.
    for (IUnknown* shader :
         {static_cast<IUnknown*>(state.vertexShader), static_cast<IUnknown*>(state.pixelShader)}) {
        if (shader) {
            shader->Release();
        }
    }
    return state;
}

// Begin saves into storage it keeps from one Begin to the next; whatever the
// technique, End must leave the device exactly as Begin found it.
TEST_F(EffectTest, EveryBeginEndCycleLeavesTheDeviceAsItWas) {
    ID3DXEffect* effect = Load("two_techniques.fx");
    ASSERT_NE(effect, nullptr);
    // The first two go to the effect's parameters. The third stays the application's own and is
    // bound directly to the device, so its count shows whether a save kept a reference.
    IDirect3DTexture9* textures[3] = {};
    for (IDirect3DTexture9*& texture : textures) {
        ASSERT_EQ(
            device_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
    }
    EXPECT_EQ(effect->SetTexture("tA", textures[0]), S_OK);
    EXPECT_EQ(effect->SetTexture("tB", textures[1]), S_OK);
    // Neither value is the Direct3D default, so an End that put back defaults instead of the saved
    // values would be caught.
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetSamplerState(2, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);

    // The application changes the device between cycles too: what an earlier
    // Begin saved must not come back.
    const struct {
        const char* technique;
        UINT passes;
        DWORD cullMode;
        DWORD minFilter;            // sampler 1's
        IDirect3DTexture9* texture; // on sampler 1
    } cycles[] = {
        {"TFirst", 2, D3DCULL_CCW, D3DTEXF_LINEAR, textures[2]},
        {"TSecond", 1, D3DCULL_NONE, D3DTEXF_ANISOTROPIC, nullptr},
        {"TFirst", 2, D3DCULL_CW, D3DTEXF_POINT, textures[2]},
        {"TFirst", 2, D3DCULL_NONE, D3DTEXF_LINEAR, nullptr},
        {"TSecond", 1, D3DCULL_CCW, D3DTEXF_POINT, textures[2]},
    };
    for (const auto& cycle : cycles) {
        SCOPED_TRACE(cycle.technique);
        device_->SetRenderState(D3DRS_CULLMODE, cycle.cullMode);
        device_->SetSamplerState(1, D3DSAMP_MINFILTER, cycle.minFilter);
        device_->SetTexture(1, cycle.texture);
        // Both baselines are read after this cycle's changes: the snapshot is what End has to
        // restore, and the count already includes whatever the binding on sampler 1 holds.
        const DeviceState before = ReadDeviceState(device_);
        const ULONG textureCount = RefCount(textures[2]);
        ASSERT_EQ(effect->SetTechnique(cycle.technique), S_OK);
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
        ASSERT_EQ(passes, cycle.passes);
        for (UINT pass = 0; pass < passes; ++pass) {
            ASSERT_EQ(effect->BeginPass(pass), S_OK);
            EXPECT_EQ(effect->CommitChanges(), S_OK);
            // Guards the check after End, which would also pass if the effect never touched the
            // device.
            EXPECT_NE(ReadDeviceState(device_), before) << "pass " << pass;
            EXPECT_EQ(effect->EndPass(), S_OK);
        }
        ASSERT_EQ(effect->End(), S_OK);
        EXPECT_EQ(ReadDeviceState(device_), before);
        // A saved reference to the bound texture that End failed to drop would raise this count.
        EXPECT_EQ(RefCount(textures[2]), textureCount);
    }
    EXPECT_EQ(effect->Release(), 0u);
    // The last cycle leaves textures[2] bound to sampler 1, so it is unbound before its count is
    // expected to reach zero.
    device_->SetTexture(1, nullptr);
    for (IDirect3DTexture9* texture : textures) {
        EXPECT_EQ(texture->Release(), 0u);
    }
}

// One load that must fail, with the exact result code and the text to look for. Most messages
// carry the file name and position, so a wrong line number fails the test too.
struct FailureCase {
    const char* file; // under the fixtures, or a name that does not exist
    HRESULT expected;
    const char* message; // must appear exactly once
};

TEST_F(EffectTest, FailuresReportOnceAndHoldNothing) {
    const FailureCase cases[] = {
        {"missing.fx", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "missing.fx"},
        {"broken.fx", D3DXERR_INVALIDDATA, "broken.fx(12): error: 'undeclaredColour'"},
        {"bad_state.fx", D3DXERR_INVALIDDATA, "bad_state.fx(7,9): error: unknown state 'Wobble'"},
        {"no_entry.fx", D3DXERR_INVALIDDATA,
         "no_entry.fx(2,54): error: entry point 'Missing' is not a function of the file"},
        {"no_technique.fx", D3DXERR_INVALIDDATA,
         "no_technique.fx: error: the effect has no technique"},
        // Fails after the first pass's shaders are made: they go too.
        {"bad_texture.fx", D3DXERR_INVALIDDATA,
         "bad_texture.fx(2): error: sampler 'sWrong' names 'vCol', which is not a texture"},
    };
    for (const FailureCase& failure : cases) {
        std::string path = FixturePath(failure.file);
        // A non-null marker that is never dereferenced. It shows that a failed load writes nullptr
        // itself and does not just leave the output alone.
        ID3DXEffect* effect = reinterpret_cast<ID3DXEffect*>(1);
        ID3DXBuffer* errors = nullptr;
        HRESULT hr = D3DXCreateEffectFromFile(device_, path.c_str(), nullptr, nullptr, 0, nullptr,
                                              &effect, &errors);
        EXPECT_EQ(hr, failure.expected) << failure.file;
        EXPECT_EQ(effect, nullptr) << failure.file;
        // Whatever the loader had made on the device before it failed must be gone by now.
        EXPECT_EQ(RefCount(device_), baseCount_) << failure.file;
        // Even a missing file must yield a message buffer. This is an ASSERT because the next line
        // dereferences it.
        ASSERT_NE(errors, nullptr) << failure.file;
        std::string text(static_cast<const char*>(errors->GetBufferPointer()));
        size_t first = text.find(failure.message);
        EXPECT_NE(first, std::string::npos) << failure.file << ": " << text;
        // For the missing file the expected text is just its name, so there only its presence is
        // checked, not that it appears once.
        if (first != std::string::npos &&
            failure.expected != HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
            // Searching from first + 1 skips the match already found but would still catch one
            // that overlaps it.
            EXPECT_EQ(text.find(failure.message, first + 1), std::string::npos)
                << "reported twice: " << text;
        }
        EXPECT_EQ(errors->Release(), 0u);
    }
}

} // namespace
} // namespace rd::fx
