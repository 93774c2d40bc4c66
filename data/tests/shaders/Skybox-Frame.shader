Shader "Test/Skybox Six Faces" {
  SubShader {
    Tags { "Queue" = "Background" }
    Pass { Cull Off ZWrite Off Color (1, 0, 0, 1) }
    Pass { Cull Off ZWrite Off Color (0, 1, 0, 1) }
    Pass { Cull Off ZWrite Off Color (0, 0, 1, 1) }
    Pass { Cull Off ZWrite Off Color (1, 1, 0, 1) }
    Pass { Cull Off ZWrite Off Color (0, 1, 1, 1) }
    Pass { Cull Off ZWrite Off Color (1, 0, 1, 1) }
  }
}
