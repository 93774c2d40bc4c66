// UsePass: the last slash splits; both "MAIN" passes come in; a subshader
// whose UsePass names nothing is dropped.
Shader "Check/UsePass" {
    SubShader { Pass { Color (1, 0, 0, 1) } UsePass "Check/Nowhere/MAIN" }
    SubShader { UsePass "Check/Base/MAIN" UsePass "Check/Base/OUTLINE" }
}
