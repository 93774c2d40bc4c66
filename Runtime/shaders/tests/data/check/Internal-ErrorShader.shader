Shader "Hidden/InternalErrorShader" {
    SubShader { Pass { Color (1, 0, 1, 1) } }
}
