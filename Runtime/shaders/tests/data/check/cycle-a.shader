// A and B fall back to each other: the shader being built is not found.
Shader "Check/CycleA" {
    SubShader { Pass { Color (1, 1, 1, 1) } }
    Fallback "Check/CycleB"
}
