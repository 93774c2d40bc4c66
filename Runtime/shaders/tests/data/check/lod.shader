// LOD 600, 300, 100: with the limit 200 (--lod) the third one is active.
Shader "Check/LOD" {
    SubShader { LOD 600 Pass { Color (1, 1, 1, 1) } }
    SubShader { LOD 300 Pass { Color (1, 1, 1, 1) } }
    SubShader { LOD 100 Tags { "Queue" = "AlphaTest+50" } Pass { Color (1, 1, 1, 1) } }
}
