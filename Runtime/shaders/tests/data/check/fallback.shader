// Fallback copies the other shader's surviving subshaders after its own.
Shader "Check/Fallback" {
    SubShader { Tags { "Queue" = "Geometry+1" } Pass { Color (0, 1, 0, 1) } }
    Fallback "Check/Base"
}
