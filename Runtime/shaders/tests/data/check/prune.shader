// Without blend subtract: the untagged pass drops the first subshader; an
// unsupported shadow caster stays but is not counted; a grab pass cannot
// run without render textures.
Shader "Check/Prune" {
    SubShader { Pass { BlendOp Sub Color (1, 1, 1, 1) } }
    SubShader { GrabPass { } Pass { Color (1, 1, 1, 1) } }
    SubShader {
        Tags { "Queue" = "Overlay" }
        Pass { Color (1, 1, 1, 1) }
        Pass { Tags { "LightMode" = "ShadowCaster" } BlendOp Sub }
        Pass { Tags { "LightMode" = "VertexLMRGBM" } BlendOp Sub }
    }
}
