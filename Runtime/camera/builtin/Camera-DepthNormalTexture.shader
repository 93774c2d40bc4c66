// Linear depth and view-space normals of opaque objects, packed into one
// RGBA8 texture (_CameraDepthNormalsTexture).
Shader "Hidden/Camera-DepthNormalTexture" {
    SubShader {
        Tags { "RenderType" = "Opaque" }
        Pass {
            Fog { Mode Off }
Program "vp" {
SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 glstate_matrix_invtrans_modelview0;
uniform highp vec4 _ProjectionParams;
varying highp vec4 xlv_TEXCOORD0;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0.xyz = normalize((glstate_matrix_invtrans_modelview0 * vec4(_glesNormal, 0.0)).xyz);
    xlv_TEXCOORD0.w = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;
}
#endif
#ifdef FRAGMENT
highp vec4 EncodeDepthNormal(highp float depth, highp vec3 n) {
    highp float scale = 1.7777;
    highp vec2 enc = n.xy / (n.z + 1.0);
    enc /= scale;
    enc = enc * 0.5 + 0.5;
    highp vec2 d = fract(vec2(1.0, 255.0) * depth);
    d -= d.yy * vec2(1.0 / 255.0, 0.0);
    return vec4(enc, d);
}
varying highp vec4 xlv_TEXCOORD0;
void main() { gl_FragColor = EncodeDepthNormal(xlv_TEXCOORD0.w, xlv_TEXCOORD0.xyz); }
#endif
"
}
SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 glstate_matrix_invtrans_modelview0;
uniform highp vec4 _ProjectionParams;
out highp vec4 xlv_TEXCOORD0;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0.xyz = normalize((glstate_matrix_invtrans_modelview0 * vec4(_glesNormal, 0.0)).xyz);
    xlv_TEXCOORD0.w = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;
}
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragData;
highp vec4 EncodeDepthNormal(highp float depth, highp vec3 n) {
    highp float scale = 1.7777;
    highp vec2 enc = n.xy / (n.z + 1.0);
    enc /= scale;
    enc = enc * 0.5 + 0.5;
    highp vec2 d = fract(vec2(1.0, 255.0) * depth);
    d -= d.yy * vec2(1.0 / 255.0, 0.0);
    return vec4(enc, d);
}
in highp vec4 xlv_TEXCOORD0;
void main() { _glesFragData = EncodeDepthNormal(xlv_TEXCOORD0.w, xlv_TEXCOORD0.xyz); }
#endif
"
}
}
        }
    }
    Fallback Off
}
