float4x4 mWVP;
texture tSinTan;
sampler S = sampler_state { Texture = <tSinTan>; };

float4 VS(float4 Pos : POSITION) : POSITION
{
    return mul(Pos, mWVP);
}

float4 PS() : COLOR
{
    return undeclaredColour;
}

technique TShader
{
    pass P0
    {
        VertexShader = compile vs_2_0 VS();
        PixelShader = compile ps_2_0 PS();
    }
}
