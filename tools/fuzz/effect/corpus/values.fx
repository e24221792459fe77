matrix<float, 2, 3> m = {1,2,3,4,5,6};
int i = 0x10, j = -2;
string s = "x";
float4 a[3];
sampler2D s2 : register(s3) < int k = 1; > = sampler_state { Texture = (t); MaxAnisotropy = 4; };
