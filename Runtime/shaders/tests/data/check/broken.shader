Shader "Check/Broken" {
    SubShader { Pass { Color (1, 1 } }
}
