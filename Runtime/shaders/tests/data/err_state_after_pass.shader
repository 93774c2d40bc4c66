Shader "Test/Pass state after last pass" {
SubShader { Pass { } ZWrite Off }
}
