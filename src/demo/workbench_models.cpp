/*
 * Evaluates several rough-diffuse reflection models on the CPU and integrates them over the
 * hemisphere by a fixed-step midpoint rule. ModelReflectance gives one pair of directions, and
 * DirectionalAlbedo sums it over outgoing directions for a white surface. The energy-preserving
 * model also reads a FujiiAlbedoTable, which ComputeFujiiAlbedoTable must first have filled for
 * the same sigma; the table's own sigma is not compared here. The file keeps no state of its own.
 */
#include <algorithm>
#include <cmath>

#include "demo/demo_app.h"
#include "demo/workbench.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

// Midpoint rule over cos(theta_o) in (0, 1] and the azimuth in (0, pi); the
// models are symmetric in the azimuth, so the other half doubles it.
constexpr int AlbedoCosineSteps = 192;
constexpr int AlbedoAzimuthSteps = 96;
constexpr int TableCosineSteps = 96;
constexpr int TableAzimuthSteps = 64;

// s is sinI * sinO * cos(phi). When it is positive it is divided by the larger cosine, otherwise
// by 1, so it then lowers the result. With no positive cosine the term is dropped, which avoids
// dividing by zero.
double FujiiReflectance(const FujiiCoefficients& c, double cosI, double cosO, double s) {
    const double t = s > 0.0 ? std::max(cosI, cosO) : 1.0;
    return c.a + (t > 0.0 ? c.b * s / t : 0.0);
}

// The integral of pi f cos(theta_o) over the hemisphere, over pi.
template <typename Reflectance>
double IntegrateHemisphere(Reflectance reflectance, int cosineSteps, int azimuthSteps) {
    // The weights are normalised so that a constant reflectance of 1 integrates to 1: the cosines
    // sum to cosineSteps / 2, and the final factor 2 cancels the half.
    double sum = 0.0;
    for (int i = 0; i < cosineSteps; ++i) {
        const double cosO = (i + 0.5) / cosineSteps;
        double ring = 0.0;
        for (int j = 0; j < azimuthSteps; ++j)
            ring += reflectance(cosO, Pi * (j + 0.5) / azimuthSteps);
        sum += ring * cosO;
    }
    // d(omega) = d(cos) d(phi); the half range of phi counted twice; over pi.
    return sum * (1.0 / cosineSteps) * (Pi / azimuthSteps) * 2.0 / Pi;
}

} // namespace

const char* ShadingModelName(ShadingModel model) {
    switch (model) {
    case ShadingModel::LookupOrenNayar:
        return "Oren-Nayar (lookup)";
    case ShadingModel::ExactOrenNayar:
        return "Oren-Nayar (exact)";
    case ShadingModel::FujiiOrenNayar:
        return "Fujii Oren-Nayar";
    case ShadingModel::EnergyPreserving:
        return "Energy-preserving Oren-Nayar";
    case ShadingModel::Lambert:
        return "Lambert";
    }
    return "";
}

ShadingModel NextShadingModel(ShadingModel model) {
    // Wraps from Lambert (4) to the first model: (4 + 1) % 5 = 0. This needs the enumerators to
    // stay contiguous from 0 and ShadingModelCount to match them.
    return static_cast<ShadingModel>((static_cast<int>(model) + 1) % ShadingModelCount);
}

FujiiCoefficients ComputeFujiiCoefficients(double sigma) {
    const double c = 0.5 - 2.0 / (3.0 * Pi);
    FujiiCoefficients f;
    f.a = 1.0 / (1.0 + c * sigma);
    f.b = sigma * f.a;
    return f;
}

double FujiiAlbedoTable::At(double cosTheta) const {
    // For example, cosTheta = 0.5 gives x = 31.5, the mean of entries 31 and 32. The two early
    // returns keep i + 1 within the table.
    const double x = std::clamp(cosTheta, 0.0, 1.0) * AlbedoTableSize - 0.5;
    if (x <= 0.0)
        return albedo[0];
    if (x >= AlbedoTableSize - 1)
        return albedo[AlbedoTableSize - 1];
    const int i = static_cast<int>(x);
    const double f = x - i;
    return albedo[i] * (1.0 - f) + albedo[i + 1] * f;
}

void ComputeFujiiAlbedoTable(double sigma, FujiiAlbedoTable* table) {
    const FujiiCoefficients c = ComputeFujiiCoefficients(sigma);
    double average = 0.0;
    for (int k = 0; k < AlbedoTableSize; ++k) {
        const double cosI = (k + 0.5) / AlbedoTableSize;
        const double sinI = std::sqrt(1.0 - cosI * cosI);
        const double e = IntegrateHemisphere(
            [&](double cosO, double phi) {
                const double sinO = std::sqrt(1.0 - cosO * cosO);
                return FujiiReflectance(c, cosI, cosO, sinI * sinO * std::cos(phi));
            },
            TableCosineSteps, TableAzimuthSteps);
        table->albedo[k] = static_cast<float>(e);
        // Summed from the double e, not from the rounded float entry.
        average += e * cosI;
    }
    // 2 * integral of E(mu) mu d(mu).
    table->average = 2.0 * average / AlbedoTableSize;
    table->sigma = sigma;
}

double ModelReflectance(ShadingModel model, double sigma, double rho, double thetaI, double thetaO,
                        double phi, const FujiiAlbedoTable& table) {
    const double cosI = std::cos(thetaI);
    const double cosO = std::cos(thetaO);
    const double s = std::sin(thetaI) * std::sin(thetaO) * std::cos(phi);
    switch (model) {
    case ShadingModel::LookupOrenNayar:
    case ShadingModel::ExactOrenNayar: {
        const RoughnessCoefficients c = ComputeRoughnessCoefficients(static_cast<float>(sigma));
        const double alpha = std::max(thetaI, thetaO);
        const double beta = std::min(thetaI, thetaO);
        // At phi = 0 with angles of 60 and 30 degrees, sin(alpha) * tan(beta) is 0.866 * 0.577 =
        // 0.5, giving rho * (a + b / 2).
        return rho * (c.a + c.b * std::max(0.0, std::cos(phi)) * std::sin(alpha) * std::tan(beta));
    }
    case ShadingModel::FujiiOrenNayar:
        return rho * FujiiReflectance(ComputeFujiiCoefficients(sigma), cosI, cosO, s);
    case ShadingModel::EnergyPreserving: {
        const double avg = table.average;
        // For rho = 1 this is 1, so the added term returns just the energy the single-bounce part
        // loses. Near sigma = 0 both avg and the table approach 1, and the 1e-6 floor below keeps
        // the quotient finite.
        const double rhoMs = rho * rho * avg / (1.0 - rho * (1.0 - avg));
        const double missing = (1.0 - table.At(cosI)) * (1.0 - table.At(cosO));
        return rho * FujiiReflectance(ComputeFujiiCoefficients(sigma), cosI, cosO, s) +
               rhoMs * missing / std::max(1.0 - avg, 1e-6);
    }
    case ShadingModel::Lambert:
        return rho;
    }
    return 0.0;
}

double DirectionalAlbedo(ShadingModel model, double sigma, double thetaI,
                         const FujiiAlbedoTable& table) {
    // Each call evaluates the model 192 * 96 = 18432 times. acos turns the integration cosine back
    // into the angle ModelReflectance expects.
    return IntegrateHemisphere(
        [&](double cosO, double phi) {
            return ModelReflectance(model, sigma, 1.0, thetaI, std::acos(cosO), phi, table);
        },
        AlbedoCosineSteps, AlbedoAzimuthSteps);
}
