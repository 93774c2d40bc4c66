Shader "Test/Trailing" { SubShader { Pass { } } } extra
