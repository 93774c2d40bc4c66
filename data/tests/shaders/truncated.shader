Shader "Test/Truncated" {
  SubShader {
    Pass {
      ZWrite Off
