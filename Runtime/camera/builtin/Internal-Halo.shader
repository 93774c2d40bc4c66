// Halos: the render settings' global falloff texture times the vertex
// colour, added to the image and hidden by nearer geometry.
Shader "Hidden/Internal-Halo" {
    SubShader {
        Tags { "ForceSupported" = "True" "RenderType" = "Overlay" }
        Lighting Off
        Blend One One
        Cull Off
        ZWrite Off
        ZTest LEqual
        Fog { Mode Off }
        BindChannels {
            Bind "vertex", vertex
            Bind "color", color
            Bind "TexCoord", texcoord
        }
        Pass {
            SetTexture [_HaloFalloff] { combine texture * primary }
        }
    }
    Fallback Off
}
