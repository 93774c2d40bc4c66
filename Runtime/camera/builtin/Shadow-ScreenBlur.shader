// Soft shadows: the screen-space shadow texture averaged over the centre
// and eight taps spread by the blur offsets (already scaled to texels and
// the softness).
Shader "Hidden/Shadow-ScreenBlur" {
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
    mediump float sum = centre.r;
    sum += texture2D(_MainTex, xlv_TEXCOORD0 + _BlurOffsets0.xy).r;
    sum += texture2D(_MainTex, xlv_TEXCOORD0 + _BlurOffsets1.xy).r;
    sum += texture2D(_MainTex, xlv_TEXCOORD0 + _BlurOffsets2.xy).r;
    sum += texture2D(_MainTex, xlv_TEXCOORD0 + _BlurOffsets3.xy).r;
    sum += texture2D(_MainTex, xlv_TEXCOORD0 + _BlurOffsets4.xy).r;
    sum += texture2D(_MainTex, xlv_TEXCOORD0 + _BlurOffsets5.xy).r;
    sum += texture2D(_MainTex, xlv_TEXCOORD0 + _BlurOffsets6.xy).r;
    sum += texture2D(_MainTex, xlv_TEXCOORD0 + _BlurOffsets7.xy).r;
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
    mediump float sum = centre.r;
    sum += texture(_MainTex, xlv_TEXCOORD0 + _BlurOffsets0.xy).r;
    sum += texture(_MainTex, xlv_TEXCOORD0 + _BlurOffsets1.xy).r;
    sum += texture(_MainTex, xlv_TEXCOORD0 + _BlurOffsets2.xy).r;
    sum += texture(_MainTex, xlv_TEXCOORD0 + _BlurOffsets3.xy).r;
    sum += texture(_MainTex, xlv_TEXCOORD0 + _BlurOffsets4.xy).r;
    sum += texture(_MainTex, xlv_TEXCOORD0 + _BlurOffsets5.xy).r;
    sum += texture(_MainTex, xlv_TEXCOORD0 + _BlurOffsets6.xy).r;
    sum += texture(_MainTex, xlv_TEXCOORD0 + _BlurOffsets7.xy).r;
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
