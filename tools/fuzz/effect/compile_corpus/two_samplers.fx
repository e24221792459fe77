// Two samplers: one asks for register s3, the other takes the lowest free one.
texture tFirst;
texture tSecond;
sampler sFirst : register(s3) = sampler_state { Texture = <tFirst>; AddressU = MIRROR; };
sampler sSecond = sampler_state { Texture = <tSecond>; AddressU = BORDER; };
float4 VS(float4 p : POSITION) : POSITION { return p; }
float4 PS(float2 t : TEXCOORD0) : COLOR { return tex2D(sFirst, t) + tex2D(sSecond, t); }
technique T
{
    pass P { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); }
}
