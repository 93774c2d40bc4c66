Shader "Test/Unterminated {
  SubShader { Pass { } }
}
