// The workbench's rough-diffuse models, one technique each, beside the
// lookup-table Oren-Nayar of hlsl.fx.
//
// Every technique returns vCol * max(0, cos ti) * F, in the units of hlsl.fx:
// the light's irradiance is pi, so F is pi times the BRDF over the albedo
// and Lambert's F is 1.
//
//   TLookup   Oren-Nayar, qualitative model, sin(a) tan(b) from tSinTan
//   TExact    Oren-Nayar, qualitative model, sin(a) tan(b) computed here
//   TFujii    Fujii's improved Oren-Nayar:  F = A + B s / t
//   TEnergy   energy-preserving Oren-Nayar: Fujii's term plus a
//             multiple-scattering term built from its directional albedo
//   TLambert  F = 1
//   TDifference  |model iLeft - model iRight| * 8 as a heat map
//
// With a = max(ti, tr), b = min(ti, tr), s = l.v - cos ti cos tr and
// t = max(cos ti, cos tr) where s > 0, else 1.

float4x4 mWVP;      // model to clip space, for row vectors
float4 vLightPos;   // direction towards the light, model space, w = 0
float4 vCamPos;     // eye position, model space, w = 1
float4 vCol;        // material diffuse colour
float A;            // Oren-Nayar: 1 - 0.5 s^2 / (s^2 + 0.33)
float B;            // Oren-Nayar: 0.45 s^2 / (s^2 + 0.09)
float FujiiA;       // 1 / (1 + (1/2 - 2/(3 pi)) s)
float FujiiB;       // s / (1 + (1/2 - 2/(3 pi)) s)
float AlbedoAverage; // Fujii's hemispherical albedo (rho = 1) at this s
float iLeft;        // the difference view's two models, as in Shade
float iRight;

texture tSinTan;
texture tAlbedo;    // Fujii's directional albedo (rho = 1); u = cos t, 64 x 1

sampler SinTanSampler = sampler_state
{
    Texture = <tSinTan>;
    MinFilter = LINEAR;
    MagFilter = LINEAR;
    MipFilter = NONE;
    AddressU = CLAMP;
    AddressV = CLAMP;
};

sampler AlbedoSampler = sampler_state
{
    Texture = <tAlbedo>;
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

struct Geometry
{
    float cosI;
    float cosR;
    float cosPhi; // azimuth difference, 0 where undefined
    float s;      // l.v - cos ti cos tr
};

Geometry Describe(float3 surface, float3 normal)
{
    float3 n = normalize(normal);
    float3 l = normalize(vLightPos.xyz);
    float3 v = normalize(vCamPos.xyz - surface);
    Geometry g;
    g.cosI = clamp(dot(n, l), -1.0, 1.0);
    g.cosR = clamp(dot(n, v), -1.0, 1.0);
    float3 lt = l - n * g.cosI;
    float3 vt = v - n * g.cosR;
    float lengths = length(lt) * length(vt);
    g.cosPhi = lengths > 1e-6 ? dot(lt, vt) / max(lengths, 1e-6) : 0.0;
    g.s = dot(l, v) - g.cosI * g.cosR;
    return g;
}

float SinTanExact(Geometry g)
{
    // cos a is the smaller cosine, cos b the larger; b < pi/2 wherever the
    // light reaches the surface, so tan b stays finite there.
    float cosA = min(g.cosI, g.cosR);
    float cosB = max(g.cosI, g.cosR);
    float sinA = sqrt(max(0.0, 1.0 - cosA * cosA));
    float sinB = sqrt(max(0.0, 1.0 - cosB * cosB));
    return sinA * sinB / max(cosB, 1e-6);
}

float FujiiTerm(Geometry g)
{
    float t = g.s > 0.0 ? max(max(g.cosI, g.cosR), 1e-6) : 1.0;
    return FujiiA + FujiiB * g.s / t;
}

float FujiiAlbedo(float cosT)
{
    return tex2D(AlbedoSampler, float2(saturate(cosT), 0.5)).r;
}

// 0 lookup, 1 exact, 2 Fujii, 3 energy-preserving, 4 Lambert.
float3 Shade(float model, float3 surface, float3 normal)
{
    Geometry g = Describe(surface, normal);
    float lit = max(0.0, g.cosI);
    float3 rho = vCol.rgb;
    float3 result;
    if (model < 0.5) {
        float sinTan =
            tex2D(SinTanSampler, float2((g.cosI + 1.0) * 0.5, (g.cosR + 1.0) * 0.5)).r;
        result = rho * (lit * (A + B * max(0.0, g.cosPhi) * sinTan));
    } else if (model < 1.5) {
        result = rho * (lit * (A + B * max(0.0, g.cosPhi) * SinTanExact(g)));
    } else if (model < 2.5) {
        result = rho * (lit * FujiiTerm(g));
    } else if (model < 3.5) {
        // The light that leaves after more than one bounce among the facets:
        // a lobe shaped by the single-scattering term's missing energy at both
        // ends, scaled so that a white surface reflects all it receives.
        float avg = AlbedoAverage;
        float3 rhoMs = rho * rho * avg / (1.0 - rho * (1.0 - avg));
        float missing = (1.0 - FujiiAlbedo(g.cosI)) * (1.0 - FujiiAlbedo(g.cosR));
        float3 multiple = rhoMs * (missing / max(1.0 - avg, 1e-6));
        result = lit * (rho * FujiiTerm(g) + multiple);
    } else {
        result = rho * lit;
    }
    return result;
}

float4 PSExact(float3 surface : TEXCOORD0, float3 normal : TEXCOORD1) : COLOR
{
    return float4(Shade(1.0, surface, normal), vCol.a);
}

float4 PSFujii(float3 surface : TEXCOORD0, float3 normal : TEXCOORD1) : COLOR
{
    return float4(Shade(2.0, surface, normal), vCol.a);
}

float4 PSEnergy(float3 surface : TEXCOORD0, float3 normal : TEXCOORD1) : COLOR
{
    return float4(Shade(3.0, surface, normal), vCol.a);
}

float4 PSLambert(float3 surface : TEXCOORD0, float3 normal : TEXCOORD1) : COLOR
{
    return float4(Shade(4.0, surface, normal), vCol.a);
}

float4 PSLookup(float3 surface : TEXCOORD0, float3 normal : TEXCOORD1) : COLOR
{
    return float4(Shade(0.0, surface, normal), vCol.a);
}

// Black through red and yellow to white as the difference grows.
float4 PSDifference(float3 surface : TEXCOORD0, float3 normal : TEXCOORD1) : COLOR
{
    float3 d = abs(saturate(Shade(iLeft, surface, normal)) -
                   saturate(Shade(iRight, surface, normal))) * 8.0;
    float h = max(d.r, max(d.g, d.b));
    return float4(saturate(float3(3.0 * h, 3.0 * h - 1.0, 3.0 * h - 2.0)), 1.0);
}

technique TLookup
{
    pass P0
    {
        VertexShader = compile vs_2_0 VSMain();
        PixelShader = compile ps_2_0 PSLookup();
    }
}

technique TExact
{
    pass P0
    {
        VertexShader = compile vs_2_0 VSMain();
        PixelShader = compile ps_2_0 PSExact();
    }
}

technique TFujii
{
    pass P0
    {
        VertexShader = compile vs_2_0 VSMain();
        PixelShader = compile ps_2_0 PSFujii();
    }
}

technique TEnergy
{
    pass P0
    {
        VertexShader = compile vs_2_0 VSMain();
        PixelShader = compile ps_2_0 PSEnergy();
    }
}

technique TLambert
{
    pass P0
    {
        VertexShader = compile vs_2_0 VSMain();
        PixelShader = compile ps_2_0 PSLambert();
    }
}

technique TDifference
{
    pass P0
    {
        VertexShader = compile vs_2_0 VSMain();
        PixelShader = compile ps_2_0 PSDifference();
    }
}
