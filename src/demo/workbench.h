// The workbench: the demo's lookup-table Oren-Nayar beside other rough-diffuse
// models, with a split view, a difference view, an energy line and a
// reflectance plot. Nothing of it shows until one of its keys is pressed.
//
// workbench_models.cpp  the models on the CPU: names, coefficients, the BRDF,
//                       directional albedo by numerical integration
// workbench_views.cpp   DemoApp's workbench keys, effect, drawing and overlay
#pragma once

#include <array>

// The workbench's effect file, beside hlsl.fx; without it the workbench's
// keys do nothing.
constexpr const char* WorkbenchEffectFile = "workbench.fx";

// In the order key M cycles through them; the first is the demo's own.
enum class ShadingModel {
    LookupOrenNayar,
    ExactOrenNayar,
    FujiiOrenNayar,
    EnergyPreserving,
    Lambert,
};
constexpr int ShadingModelCount = 5;

const char* ShadingModelName(ShadingModel model);
ShadingModel NextShadingModel(ShadingModel model);

// Fujii's coefficients times pi (so that sigma = 0 gives Lambert's 1):
// a = 1 / (1 + c sigma), b = sigma a, c = 1/2 - 2 / (3 pi).
struct FujiiCoefficients {
    double a;
    double b;
};
FujiiCoefficients ComputeFujiiCoefficients(double sigma);

// Fujii's directional albedo for a white surface (rho = 1) as a table over
// cos(theta) in [0, 1], sampled at texel centres (i + 0.5) / AlbedoTableSize,
// and its cosine-weighted hemispherical average.
constexpr int AlbedoTableSize = 64;
struct FujiiAlbedoTable {
    double sigma = -1.0; // the roughness it was made for; -1: not made yet
    std::array<float, AlbedoTableSize> albedo{};
    double average = 0.0;
    // Linear between texel centres, clamped at the ends, as the effect's
    // sampler reads it.
    double At(double cosTheta) const;
};
void ComputeFujiiAlbedoTable(double sigma, FujiiAlbedoTable* table);

// pi times the model's BRDF for albedo rho (the effect's F times rho) with
// the two directions given by their angles to the normal and the azimuth
// between them. The lookup model is evaluated with the sin * tan it
// tabulates. table is used by the energy-preserving model only.
double ModelReflectance(ShadingModel model, double sigma, double rho, double thetaI, double thetaO,
                        double phi, const FujiiAlbedoTable& table);

// The directional albedo of the model for a white surface: the integral of
// f cos(theta_o) over the hemisphere, numerically.
double DirectionalAlbedo(ShadingModel model, double sigma, double thetaI,
                         const FujiiAlbedoTable& table);

// What the workbench shows; default-constructed it shows nothing.
struct WorkbenchState {
    bool active = false; // a workbench key has been pressed
    ShadingModel model = ShadingModel::LookupOrenNayar;
    bool split = false;
    bool difference = false;
    bool energyLine = false;
    bool plot = false;
    FujiiAlbedoTable table;
    // The energy line's figures and what they were computed for.
    std::array<double, 3> albedo{};
    double albedoSigma = -1.0;
    ShadingModel albedoModel = ShadingModel::LookupOrenNayar;
};
