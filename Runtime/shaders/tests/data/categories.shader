Shader "Test/Categories" {
Properties { _A ("A", Float) = 1 }
Category {
    ZWrite Off
    Category {
        Cull Front
        Tags { "Queue" = "Geometry+1" }
        SubShader { Pass { } }
    }
    SubShader { LOD 300 Pass { ZWrite On } Cull Front ZTest Always Pass { } }
}
SubShader { Pass { } Name "between" Pass { Tags { LightMode = ForwardBase } } }
Fallback Off
}
