technique T { pass P { ColorWriteEnable = RED | GREEN; BlendOp = D3DBLENDOP_MAX; DepthBias = -0.5; VertexShader = NULL; } }
