// Soft shadows with less banding: as the plain blur, but the eight taps are
// turned by an angle that changes from pixel to pixel, so neighbouring
// pixels sample different spots and the edge turns into fine grain.
Shader "Hidden/Shadow-ScreenBlurRotated" {
    Properties {
        _MainTex ("Base", 2D) = "white" { }
    }
    SubShader {
        Pass {
            ZTest Always Cull Off ZWrite Off
            Fog { Mode Off }
Program "vp" {
SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec2 xlv_TEXCOORD0;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _BlurOffsets0;
uniform highp vec4 _BlurOffsets1;
uniform highp vec4 _BlurOffsets2;
uniform highp vec4 _BlurOffsets3;
uniform highp vec4 _BlurOffsets4;
uniform highp vec4 _BlurOffsets5;
uniform highp vec4 _BlurOffsets6;
uniform highp vec4 _BlurOffsets7;
varying highp vec2 xlv_TEXCOORD0;
void main() {
    lowp vec4 centre = texture2D(_MainTex, xlv_TEXCOORD0);
    highp float angle = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453) * 6.2831853;
    highp mat2 turn = mat2(cos(angle), sin(angle), -sin(angle), cos(angle));
    mediump float sum = centre.r;
    sum += texture2D(_MainTex, xlv_TEXCOORD0 + turn * _BlurOffsets0.xy).r;
    sum += texture2D(_MainTex, xlv_TEXCOORD0 + turn * _BlurOffsets1.xy).r;
    sum += texture2D(_MainTex, xlv_TEXCOORD0 + turn * _BlurOffsets2.xy).r;
    sum += texture2D(_MainTex, xlv_TEXCOORD0 + turn * _BlurOffsets3.xy).r;
    sum += texture2D(_MainTex, xlv_TEXCOORD0 + turn * _BlurOffsets4.xy).r;
    sum += texture2D(_MainTex, xlv_TEXCOORD0 + turn * _BlurOffsets5.xy).r;
    sum += texture2D(_MainTex, xlv_TEXCOORD0 + turn * _BlurOffsets6.xy).r;
    sum += texture2D(_MainTex, xlv_TEXCOORD0 + turn * _BlurOffsets7.xy).r;
    sum /= 9.0;
    gl_FragColor = vec4(sum, centre.g, centre.b, centre.a);
}
#endif
"
}
SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 xlv_TEXCOORD0;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragData;
uniform sampler2D _MainTex;
uniform highp vec4 _BlurOffsets0;
uniform highp vec4 _BlurOffsets1;
uniform highp vec4 _BlurOffsets2;
uniform highp vec4 _BlurOffsets3;
uniform highp vec4 _BlurOffsets4;
uniform highp vec4 _BlurOffsets5;
uniform highp vec4 _BlurOffsets6;
uniform highp vec4 _BlurOffsets7;
in highp vec2 xlv_TEXCOORD0;
void main() {
    lowp vec4 centre = texture(_MainTex, xlv_TEXCOORD0);
    highp float angle = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453) * 6.2831853;
    highp mat2 turn = mat2(cos(angle), sin(angle), -sin(angle), cos(angle));
    mediump float sum = centre.r;
    sum += texture(_MainTex, xlv_TEXCOORD0 + turn * _BlurOffsets0.xy).r;
    sum += texture(_MainTex, xlv_TEXCOORD0 + turn * _BlurOffsets1.xy).r;
    sum += texture(_MainTex, xlv_TEXCOORD0 + turn * _BlurOffsets2.xy).r;
    sum += texture(_MainTex, xlv_TEXCOORD0 + turn * _BlurOffsets3.xy).r;
    sum += texture(_MainTex, xlv_TEXCOORD0 + turn * _BlurOffsets4.xy).r;
    sum += texture(_MainTex, xlv_TEXCOORD0 + turn * _BlurOffsets5.xy).r;
    sum += texture(_MainTex, xlv_TEXCOORD0 + turn * _BlurOffsets6.xy).r;
    sum += texture(_MainTex, xlv_TEXCOORD0 + turn * _BlurOffsets7.xy).r;
    sum /= 9.0;
    _glesFragData = vec4(sum, centre.g, centre.b, centre.a);
}
#endif
"
}
}
        }
    }
    Fallback Off
}
