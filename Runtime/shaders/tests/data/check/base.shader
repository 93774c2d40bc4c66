// A plain shader other files refer to.
Shader "Check/Base" {
    SubShader {
        Tags { "Queue" = "Transparent+5" }
        Pass { Name "MAIN" Color (1, 1, 1, 1) }
        Pass { Name "OUTLINE" Tags { "LightMode" = "Vertex" } Lighting On }
        Pass { Name "MAIN" Color (0, 0, 0, 1) }
    }
}
