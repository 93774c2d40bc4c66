// Nothing can run: the error shader takes its place.
Shader "Check/Unsupported" {
    SubShader { Pass { BlendOp Max } }
}
