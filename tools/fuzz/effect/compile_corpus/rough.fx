// Rough diffuse (Oren-Nayar) shading with a sin*tan lookup table.
// A test effect in the style of the D3D9 era: globals with defaults,
// annotations, a texture with a sampler_state, one technique.

float4x4 mWVP : WORLDVIEWPROJECTION;
float4 vLightPos < string UIName = "Light direction"; > = {-0.6f, 2.2f, -2.0f, 0.0f};
float4 vCamPos;
float A < float UIMin = 0.0; float UIMax = 1.0; > = 1.0f;
float B = 0.0;
float4 vCol = float4(0.8, 0.7, 0.6, 1.0);

texture tSinTan < string ResourceType = "2D"; >;

sampler SinTanSampler = sampler_state
{
    Texture = <tSinTan>;
    MinFilter = LINEAR;
    MagFilter = Linear;
    MipFilter = NONE;
    AddressU = Clamp;
    AddressV = CLAMP;
};

struct VS_OUTPUT
{
    float4 Pos    : POSITION;
    float3 Normal : TEXCOORD0;
    float3 Light  : TEXCOORD1;
    float3 Eye    : TEXCOORD2;
};

VS_OUTPUT VS(float4 Pos : POSITION, float3 Normal : NORMAL)
{
    VS_OUTPUT Out = (VS_OUTPUT)0;
    Out.Pos = mul(Pos, mWVP);
    Out.Normal = Normal;
    Out.Light = vLightPos.xyz;
    Out.Eye = vCamPos.xyz - Pos.xyz;
    return Out;
}

float4 PS(VS_OUTPUT In) : COLOR
{
    float3 N = normalize(In.Normal);
    float3 L = normalize(In.Light);
    float3 V = normalize(In.Eye);
    float NL = dot(N, L);
    float NV = dot(N, V);
    float3 Lp = normalize(L - N * NL);
    float3 Vp = normalize(V - N * NV);
    float cosPhi = max(0, dot(Lp, Vp));
    float sinTan = tex2D(SinTanSampler, float2((NL + 1) * 0.5, (NV + 1) * 0.5)).x;
    float radiance = max(0, NL) * (A + B * cosPhi * sinTan);
    return vCol * radiance;
}

technique TShader
{
    pass P0
    {
        VertexShader = compile vs_1_1 VS();
        PixelShader  = compile ps_2_0 PS();
        ZEnable = true;
        CullMode = CCW;
    }
}
