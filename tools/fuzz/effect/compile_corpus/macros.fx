#define SCALE 0.5
#define TWICE(x) ((x) + (x))
#define PAIR(a, b) float2(a, b)
#ifdef WIDE
float4 vTint;
#else
float vTint;
#endif
row_major float4x3 mBones[4];
float4x4 mWVP;

float4 VS(float4 p : POSITION, float4 w : BLENDWEIGHT) : POSITION
{
    float3 skinned = mul(p, mBones[0]) * w.x + mul(p, mBones[1]) * w.y;
    return mul(float4(skinned * TWICE(SCALE), 1), mWVP);
}

float4 PS(float2 uv : TEXCOORD0) : COLOR
{
    float2 q = PAIR(uv.x, SCALE);
    return float4(q, vTint, 1);
}

technique TMacros
{
    pass P0
    {
        VertexShader = compile vs_3_0 VS();
        PixelShader = compile ps_3_0 PS();
    }
}
