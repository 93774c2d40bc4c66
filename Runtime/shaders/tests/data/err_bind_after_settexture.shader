Shader "Test/Bind after SetTexture" {
SubShader { Pass { Program "vp" { SubProgram {
 SetTexture 0 [_MainTex] 2D
 Bind "vertex" Vertex
 } } } }
}
