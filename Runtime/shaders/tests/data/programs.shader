Shader "Test/Programs" {
SubShader {
    Tags { "RenderType" = "Opaque" }
    Program "vp" { SubProgram "d3d9 " { "dropped" } }
    Pass {
        GpuProgramID 42.9
        Program "vp" {
            SubProgram "gles " {
                Keywords { "LIGHTMAP_ON" "DIRLIGHTMAP_OFF" }
                Bind "vertex" Vertex
                Bind "texcoord1" TexCoord1
                Bind "nothing" Color
                "!!GLES
#ifdef VERTEX
void main() {}
#endif"
                Matrix 0 [glstate_matrix_mvp]
                Vector 4 [_MainTex_ST]
                Float 5 [_Cutoff]
                ScalarInt 6 [_Count]
                VectorHalf 7 [_Half] 3
                MatrixHalf 8 [_HalfMat] 3
                SetBuffer 2 [_Buffer]
                ConstBuffer "$Globals" 128
                Vector 16 [_InBuffer]
                Matrix 32 [_InBufferMat]
                BindCB "$Globals" 0
                SetTexture 0 [_MainTex] 2D 3
                SetTexture 1 [_Cube] Cube
            }
            SubProgram "glesdesktop " { "skipped on gles" }
            SubProgram "d3d9 gles " { "kept" SetTexture [_A] 2D SetTexture [_B] 3D }
            SubProgram { "untagged" }
        }
        Program "fp" { }
    }
    Pass {
        Program "vp" { SubProgram { "first vp" } }
        Program "vp" { SubProgram { "second vp" } }
        Program "" { }
        Program "xx" { SubProgram { "" } }
    }
}
}
