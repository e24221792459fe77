#include <cmath>

#include "demo/demo_app.h"

// The arguments of acos, the angles and sin(alpha) are single precision, the
// functions themselves run in double precision, as the table has always been
// computed; the texels would differ in their last bits otherwise.
void FillSinTan(D3DXVECTOR4* out, const D3DXVECTOR2* texCoord, const D3DXVECTOR2* /*texelSize*/,
                void* /*userData*/) {
    const float u = texCoord->x;
    const float v = texCoord->y;
    const float lo = u < v ? u : v;
    const float hi = u < v ? v : u;
    const float cosAlpha = 2.0f * lo - 1.0f;
    const float cosBeta = 2.0f * hi - 1.0f;
    const float alpha = static_cast<float>(std::acos(static_cast<double>(cosAlpha)));
    const float beta = static_cast<float>(std::acos(static_cast<double>(cosBeta)));
    const float sinAlpha = static_cast<float>(std::sin(static_cast<double>(alpha)));
    out->x =
        static_cast<float>(static_cast<double>(sinAlpha) * std::tan(static_cast<double>(beta)));
}

RoughnessCoefficients ComputeRoughnessCoefficients(float roughness) {
    // sigma squared in single precision; the rest in double, then stored.
    const float s2 = roughness * roughness;
    RoughnessCoefficients c;
    c.a = static_cast<float>(1.0 - (s2 / (s2 + 0.33)) * 0.5);
    c.b = static_cast<float>((s2 / (s2 + 0.09)) * 0.45);
    return c;
}
