Shader "Test/Directives" {
#warning uses deprecated syntax
#line 100
SubShader { Pass {
#error broken here
} }
}
