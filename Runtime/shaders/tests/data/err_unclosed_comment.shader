Shader "Test/Unclosed" { SubShader { Pass { } } }
/* never closed
