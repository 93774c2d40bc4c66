// Clears the viewport by drawing a quad where the device cannot clear just
// a part of the target. Pass i writes the buffers of clear mask i (1 colour,
// 2 depth, 4 stencil): the quad's vertex colour, the far plane, stencil 0.
Shader "Hidden/Internal-Clear" {
    SubShader {
        Tags { "ForceSupported" = "True" }
        Lighting Off
        Fog { Mode Off }
        ZTest Always
        Cull Off
        BindChannels {
            Bind "vertex", vertex
            Bind "color", color
        }
        // Mask 0: nothing.
        Pass { ColorMask 0 ZWrite Off }
        // Mask 1: colour.
        Pass { ColorMask RGBA ZWrite Off }
        // Mask 2: depth.
        Pass { ColorMask 0 ZWrite On }
        // Mask 3: colour and depth.
        Pass { ColorMask RGBA ZWrite On }
        // Mask 4: stencil.
        Pass {
            ColorMask 0 ZWrite Off
            Stencil { Ref 0 Comp Always Pass Replace }
        }
        // Mask 5: colour and stencil.
        Pass {
            ColorMask RGBA ZWrite Off
            Stencil { Ref 0 Comp Always Pass Replace }
        }
        // Mask 6: depth and stencil.
        Pass {
            ColorMask 0 ZWrite On
            Stencil { Ref 0 Comp Always Pass Replace }
        }
        // Mask 7: everything.
        Pass {
            ColorMask RGBA ZWrite On
            Stencil { Ref 0 Comp Always Pass Replace }
        }
    }
    Fallback Off
}
