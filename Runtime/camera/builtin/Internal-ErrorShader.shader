// Drawn in place of a shader that cannot run: plain magenta, no programs, so
// it builds on every renderer.
Shader "Hidden/InternalErrorShader" {
    SubShader {
        Pass {
            Lighting Off
            Color (1, 0, 1, 1)
        }
    }
    Fallback Off
}
