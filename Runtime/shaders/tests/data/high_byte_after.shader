Shader "Test/High byte" { SubShader { Pass { } } } é trailing ignored
