// Oren-Nayar rough-diffuse shading.
//
// The application hands over, per frame, the light direction and the eye
// position in model space, the two roughness coefficients A and B, and per
// subset the material colour. The per-pixel result is
//
//   vCol * max(0, cos ti) * (A + B * max(0, cos(pi - pr)) * sin(a) * tan(b))
//
// with a = max(ti, tr), b = min(ti, tr). sin(a) * tan(b) comes from the
// lookup texture tSinTan, addressed by the two cosines mapped to [0, 1].
// There is no ambient, specular, exposure or gamma term.

float4x4 mWVP;      // model to clip space, for row vectors
float4 vLightPos;   // direction towards the light, model space, w = 0
float4 vCamPos;     // eye position, model space, w = 1
float A;            // 1 - 0.5 s^2 / (s^2 + 0.33)
float B;            // 0.45 s^2 / (s^2 + 0.09)
float4 vCol;        // material diffuse colour

texture tSinTan;

// Linear filtering keeps the shading free of the 256-step banding that point
// sampling of the table would show. The one place where neighbouring texels
// jump (sign change of tan at b = pi/2) lies where cos ti is below 1/256, so
// the factor max(0, cos ti) keeps the product bounded there. Clamping stops
// the two ends of the cosine range from wrapping onto each other.
sampler SinTanSampler = sampler_state
{
    Texture = <tSinTan>;
    MinFilter = LINEAR;
    MagFilter = LINEAR;
    MipFilter = NONE;
    AddressU = CLAMP;
    AddressV = CLAMP;
};

struct VSOutput
{
    float4 position : POSITION;
    float3 surface  : TEXCOORD0; // model-space position
    float3 normal   : TEXCOORD1; // model-space normal
};

VSOutput VSMain(float3 position : POSITION, float3 normal : NORMAL)
{
    VSOutput output;
    output.position = mul(float4(position, 1.0), mWVP);
    output.surface = position;
    output.normal = normal;
    return output;
}

float4 PSMain(float3 surface : TEXCOORD0, float3 normal : TEXCOORD1) : COLOR
{
    float3 n = normalize(normal);
    float3 l = normalize(vLightPos.xyz);
    float3 v = normalize(vCamPos.xyz - surface);

    float cosI = clamp(dot(n, l), -1.0, 1.0);
    float cosR = clamp(dot(n, v), -1.0, 1.0);

    // Azimuth difference: the angle between the two directions projected onto
    // the tangent plane. At normal incidence a projection vanishes and the
    // azimuth is undefined; the term is then 0, and the divisor never reaches
    // zero, so no NaN can appear.
    float3 lt = l - n * cosI;
    float3 vt = v - n * cosR;
    float lengths = length(lt) * length(vt);
    float cosPhi = lengths > 1e-6 ? dot(lt, vt) / max(lengths, 1e-6) : 0.0;

    float sinTan = tex2D(SinTanSampler, float2((cosI + 1.0) * 0.5, (cosR + 1.0) * 0.5)).r;

    return vCol * (max(0.0, cosI) * (A + B * max(0.0, cosPhi) * sinTan));
}

technique TShader
{
    pass P0
    {
        VertexShader = compile vs_2_0 VSMain();
        PixelShader = compile ps_2_0 PSMain();
    }
}
