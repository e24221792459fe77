// Two techniques that change different device state: the first in two passes
// with a sampler each, the second in one pass with one of those samplers.
texture tA;
texture tB;
sampler sA : register(s1) = sampler_state { Texture = <tA>; MinFilter = POINT; AddressU = MIRROR; };
sampler sB : register(s2) = sampler_state { Texture = <tB>; MagFilter = POINT; AddressV = BORDER; };
float4 VS(float4 p : POSITION) : POSITION { return p; }
float4 PSA(float2 t : TEXCOORD0) : COLOR { return tex2D(sA, t); }
float4 PSB(float2 t : TEXCOORD0) : COLOR { return tex2D(sB, t); }
technique TFirst
{
    pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PSA(); CullMode = CW; ZEnable = FALSE; }
    pass P1 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PSB(); FillMode = WIREFRAME; CullMode = NONE; }
}
technique TSecond
{
    pass P0 { PixelShader = compile ps_2_0 PSB(); AlphaBlendEnable = TRUE; SrcBlend = ONE; }
}
