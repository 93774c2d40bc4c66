Shader "Check/CycleB" {
    SubShader { Pass { Color (1, 1, 1, 1) } UsePass "Check/CycleA/X" }
    SubShader { Pass { Color (0, 0, 0, 1) } }
    Fallback "Check/CycleA"
}
