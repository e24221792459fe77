// Flat and textured quads for the effect's pixel tests.
float4x4 mWVP;
float4 vCol = {1, 0, 0, 1};
float fScale = 1.0;

texture tTex;
sampler sTex = sampler_state
{
    Texture = <tTex>;
    MinFilter = POINT;
    MagFilter = POINT;
    MipFilter = NONE;
    AddressU = CLAMP;
    AddressV = CLAMP;
};

struct VS_OUT
{
    float4 Pos : POSITION;
    float2 Tex : TEXCOORD0;
};

VS_OUT VS(float4 Pos : POSITION, float2 Tex : TEXCOORD0)
{
    VS_OUT o;
    o.Pos = mul(Pos, mWVP);
    o.Tex = Tex;
    return o;
}

float4 PSColour(VS_OUT i) : COLOR { return vCol * fScale; }
float4 PSTexture(VS_OUT i) : COLOR { return tex2D(sTex, i.Tex); }

technique TColour
{
    pass P0
    {
        VertexShader = compile vs_2_0 VS();
        PixelShader = compile ps_2_0 PSColour();
        CullMode = NONE;
        ZEnable = FALSE;
    }
}

technique TTexture
{
    pass P0
    {
        VertexShader = compile vs_2_0 VS();
        PixelShader = compile ps_2_0 PSTexture();
        CullMode = NONE;
        ZEnable = FALSE;
    }
}
