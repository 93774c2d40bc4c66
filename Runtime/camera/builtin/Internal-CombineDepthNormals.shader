// Packs the deferred loop's depth and world normals into the
// depth-normals encoding of Camera-DepthNormalTexture.
Shader "Hidden/Internal-CombineDepthNormals" {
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
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    xlv_TEXCOORD1 = _glesNormal;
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
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _WorldToCamera;
varying highp vec2 xlv_TEXCOORD0;
void main() {
    highp float z = texture2D(_CameraDepthTexture, xlv_TEXCOORD0).x;
    highp float depth = 1.0 / (_ZBufferParams.x * z + _ZBufferParams.y);
    highp vec3 n = texture2D(_CameraNormalsTexture, xlv_TEXCOORD0).xyz * 2.0 - 1.0;
    n = (_WorldToCamera * vec4(n, 0.0)).xyz;
    n.z = -n.z;
    gl_FragColor = depth < 1.0 ? EncodeDepthNormal(depth, n) : vec4(0.5, 0.5, 1.0, 1.0);
}
#endif
"
}
SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    xlv_TEXCOORD1 = _glesNormal;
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
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _WorldToCamera;
in highp vec2 xlv_TEXCOORD0;
void main() {
    highp float z = texture(_CameraDepthTexture, xlv_TEXCOORD0).x;
    highp float depth = 1.0 / (_ZBufferParams.x * z + _ZBufferParams.y);
    highp vec3 n = texture(_CameraNormalsTexture, xlv_TEXCOORD0).xyz * 2.0 - 1.0;
    n = (_WorldToCamera * vec4(n, 0.0)).xyz;
    n.z = -n.z;
    _glesFragData = depth < 1.0 ? EncodeDepthNormal(depth, n) : vec4(0.5, 0.5, 1.0, 1.0);
}
#endif
"
}
}
        }
    }
    Fallback Off
}
