// Forward in the first subshader, deferred only in the second.
Shader "Check/RenderPaths" {
    SubShader { Tags { "Queue" = "Background" } Pass { Tags { "LightMode" = "ForwardBase" } } }
    SubShader { Pass { Tags { "LightMode" = "PrePassBase" } } }
}
