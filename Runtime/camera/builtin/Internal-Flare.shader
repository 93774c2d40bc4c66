// Lens flare sprites: the flare texture (a global value, set per flare) times
// the vertex colour, added over everything; hiding is decided per light.
Shader "Hidden/Internal-Flare" {
    SubShader {
        Tags { "ForceSupported" = "True" "RenderType" = "Overlay" }
        Lighting Off
        Blend One One
        Cull Off
        ZWrite Off
        ZTest Always
        Fog { Mode Off }
        BindChannels {
            Bind "vertex", vertex
            Bind "color", color
            Bind "TexCoord", texcoord
        }
        Pass {
            SetTexture [_FlareTexture] { combine texture * primary }
        }
    }
    Fallback Off
}
