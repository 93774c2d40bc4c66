// Fixed-function shader with inherited state.
Shader "Legacy/Vertex Lit Blended" {
Properties {
    [HideInInspector] [Header(Colors)] _Color ("Main Color", Color) = (1,1,1,0.5)
    _SpecColor ("Spec Color", Color) = (1,1,1)
    _Emission ("Emissive Color", Color) = (0,0,0,0)
    [PowerSlider(3.0)] _Shininess ("Shininess", Range (0.01, 1)) = 0.7
    _Offset ("Offset", Float) = -1.5
    _Tiling ("Tiling", Vector) = (1, 2, 3, 4)
    _Weights ("Weights", Float) = (0.25, 0.5, 0.75)
    _MainTex ("Base (RGB)", 2D) = "white" { TexGen EyeLinear Matrix [_Proj] LightmapMode }
    _Cube ("Reflection", Cube) = "" { }
}

Category {
    ZWrite Off
    Tags { Queue = Transparent "IgnoreProjector" = "True" }
    Blend SrcAlpha OneMinusSrcAlpha
    SubShader {
        LOD 200
        Tags { Queue = Geometry }
        Material {
            Diffuse [_Color]
            Ambient (1, 0, 0)
            Shininess [_Shininess]
            Specular (0.5, [_SpecPower], 1, 0.25)
            Emission [_Emission]
        }
        Lighting On
        SeparateSpecular On
        Pass {
            Name "Base"
            Tags { "Queue" = "Transparent" LightMode = Vertex }
            Cull Front
            ZTest Greater
            AlphaTest GEqual [_Cutoff]
            ColorMask RGB
            Offset [_Offset], -1
            Fog { Mode Off }
            ColorMaterial AmbientAndDiffuse
            SetTexture [_MainTex] {
                ConstantColor (1, 0.5, [_Tint], 1)
                Combine Texture * Primary Double, Texture
            }
            SetTexture [_Cube] { Matrix [_Reflect] combine previous lerp(texture) constant }
            SetTexture [_Detail] { combine texture * previous + constant quad }
            SetTexture [_Detail2] { combine one - texture * previous alpha +- primary }
        }
        Cull Off
        Pass {
            AlphaTest Off
            Blend One One, Zero OneMinusDstAlpha
            BlendOp RevSub, Max
            ColorMask 0
            ZTest Off
            Stencil { Ref 2 Comp Equal Pass Replace ZFail IncrWrap ReadMask [_RM] CompBack Never FailFront Invert }
            Fog { Color (0.1, 0.2, 0.3, 1) Mode Exp2 Density 0.5 Range 10, [_FogEnd] }
            BindChannels {
                Bind "Vertex", vertex
                Bind "texcoord1", texcoord3
                Bind "Normal", color
                Bind "mystery", attr2
            }
            SetTexture [_MainTex]
        }
        UsePass "Other/Shader/BASE"
        GrabPass { "_Grab" Name "grabber" Tags { A = B } }
    }
}
Fallback "VertexLit", 1
CustomEditor "MyEditor"
Dependency "BaseMapShader" = "Hidden/Base"
}
