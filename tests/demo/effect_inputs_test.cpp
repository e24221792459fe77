// What a frame hands the shading effect, read back from the effect after the
// frame for a table of views and roughnesses, against the values worked out
// in demo_reference.h. The model is the sphere fixture, whose two materials'
// colours the test chose, so the last colour set is known too.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include <unistd.h>

#include "../support/temp_folder.h"
#include "demo/demo_app.h"
#include "demo_reference.h"
#include "platform/host/headless/headless.h"
#include "platform/host/host.h"
#include "platform/win32/clock_control.h"
#include "sphere_model.h"

namespace {

namespace ref = demo_reference;

class InputsDemo : public DemoApp {
public:
    void SetView(float newYaw, float newPitch, float newDistance, float newRoughness) {
        yaw = newYaw;
        pitch = newPitch;
        distance = newDistance;
        roughness = newRoughness;
    }
    HRESULT Frame() { return RenderFrame(); }
    ID3DXEffect* Effect() const { return effect; }
    void Close() { SendMessageA(window, WM_CLOSE, 0, 0); }
};

class EffectInputs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = std::make_unique<TempFolder>("effect_inputs");
        ASSERT_FALSE(folder_->Path().empty());
        std::ofstream(folder_->Path() + "/dog.x") << SphereModel().XFileText();
        std::filesystem::create_symlink(std::string(RD_MEDIA_DIR) + "/hlsl.fx",
                                        folder_->Path() + "/hlsl.fx");
        ASSERT_EQ(chdir(folder_->Path().c_str()), 0);
        rd::host::UseHeadlessHost();
        rd::win32::UseScriptedClock(3600.0);
        app_ = std::make_unique<InputsDemo>();
        InitCommonControls();
        created_ = SUCCEEDED(app_->Create(GetModuleHandleA(nullptr)));
    }
    static void TearDownTestSuite() {
        if (created_)
            app_->Close();
        app_.reset();
        folder_.reset();
    }

    static inline std::unique_ptr<TempFolder> folder_;
    static inline std::unique_ptr<InputsDemo> app_;
    static inline bool created_ = false;
};

// Single-precision inputs against double-precision expectations: a few
// float steps of the largest term.
constexpr float Tolerance = 2e-5f;

TEST_F(EffectInputs, FrameHandsTheEffectItsViewLightEyeAndRoughness) {
    ASSERT_TRUE(created_);
    struct View {
        const char* name;
        float yaw, pitch, distance, roughness;
    } views[] = {
        {"straight on", 0.0f, 0.0f, 2.5f, 0.7f},
        {"start", static_cast<float>(ref::StartYaw), static_cast<float>(ref::StartPitch), 2.5f,
         0.7f},
        {"turned, far, smooth", 0.3f, 1.1f, 4.0f, 0.0f},
        {"turned back, near, roughest", -2.0f, -0.6f, 1.75f, 1.0f},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        app_->SetView(v.yaw, v.pitch, v.distance, v.roughness);
        rd::win32::AdvanceScriptedClock(0.25);
        ASSERT_EQ(app_->Frame(), S_OK);
        ID3DXEffect* effect = app_->Effect();
        ASSERT_NE(effect, nullptr);

        D3DXMATRIX wvp;
        ASSERT_EQ(effect->GetMatrix("mWVP", &wvp), S_OK);
        const ref::Mat4 expected = ref::ModelToClip(v.yaw, v.pitch, v.distance, 1.0);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(wvp.m[r][c], expected.m[r][c], Tolerance)
                    << "mWVP row " << r << " column " << c;

        D3DXVECTOR4 light, eye, colour;
        ASSERT_EQ(effect->GetVector("vLightPos", &light), S_OK);
        const ref::Vec3 l = ref::LightInModel(v.yaw, v.pitch);
        EXPECT_NEAR(light.x, l.x, Tolerance);
        EXPECT_NEAR(light.y, l.y, Tolerance);
        EXPECT_NEAR(light.z, l.z, Tolerance);
        EXPECT_EQ(light.w, 0.0f);

        ASSERT_EQ(effect->GetVector("vCamPos", &eye), S_OK);
        const ref::Vec3 e = ref::EyeInModel(v.yaw, v.pitch, v.distance);
        EXPECT_NEAR(eye.x, e.x, Tolerance);
        EXPECT_NEAR(eye.y, e.y, Tolerance);
        EXPECT_NEAR(eye.z, e.z, Tolerance);
        EXPECT_NEAR(eye.w, 1.0f, Tolerance);

        float a = 0, b = 0;
        ASSERT_EQ(effect->GetFloat("A", &a), S_OK);
        ASSERT_EQ(effect->GetFloat("B", &b), S_OK);
        const ref::Coefficients k = ref::OrenNayarCoefficients(v.roughness);
        EXPECT_NEAR(a, k.a, 1e-6);
        EXPECT_NEAR(b, k.b, 1e-6);

        // The subsets are drawn in material order: the lower half's colour
        // is the last one set.
        ASSERT_EQ(effect->GetVector("vCol", &colour), S_OK);
        const SphereModel sphere;
        EXPECT_FLOAT_EQ(colour.x, static_cast<float>(sphere.lowerColour.x));
        EXPECT_FLOAT_EQ(colour.y, static_cast<float>(sphere.lowerColour.y));
        EXPECT_FLOAT_EQ(colour.z, static_cast<float>(sphere.lowerColour.z));
        EXPECT_FLOAT_EQ(colour.w, 1.0f);
    }
}

// The two cases the shading rests on, written out: with the model unturned
// the light direction is the world's (a direction ignores the lowering) and
// the eye is half a unit higher than in the world (a point does not).
TEST_F(EffectInputs, UnturnedModelSeesWorldLightAndRaisedEye) {
    ASSERT_TRUE(created_);
    app_->SetView(0.0f, 0.0f, 2.5f, 0.7f);
    rd::win32::AdvanceScriptedClock(0.25);
    ASSERT_EQ(app_->Frame(), S_OK);
    D3DXVECTOR4 light, eye;
    ASSERT_EQ(app_->Effect()->GetVector("vLightPos", &light), S_OK);
    ASSERT_EQ(app_->Effect()->GetVector("vCamPos", &eye), S_OK);
    EXPECT_FLOAT_EQ(light.x, -0.6f);
    EXPECT_FLOAT_EQ(light.y, 2.2f);
    EXPECT_FLOAT_EQ(light.z, -2.0f);
    EXPECT_FLOAT_EQ(eye.x, 0.0f);
    EXPECT_FLOAT_EQ(eye.y, 0.5f);
    EXPECT_FLOAT_EQ(eye.z, -2.5f);
}

} // namespace
