Shader "Test/Color after texture" {
Properties {
 _MainTex ("Tex", 2D) = "white"
 _Color ("Color", Color) = (1,1,1,1)
}
SubShader { Pass { } }
}
