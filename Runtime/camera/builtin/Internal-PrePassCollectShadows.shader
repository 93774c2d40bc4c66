// Screen-space shadows of the main directional light: each pixel's world
// position (from the depth and the ray in the normal, the far corner in the
// camera's own space) tested against the shadow map; the native variant
// lets the sampler compare.
Shader "Hidden/Internal-PrePassCollectShadows" {
    Properties {
        _ShadowMapTexture ("", any) = "" { }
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
uniform highp sampler2D _ShadowMapTexture;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightShadowData;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main() {
    highp float z = texture2D(_CameraDepthTexture, xlv_TEXCOORD0).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / xlv_TEXCOORD1.z);
    highp vec4 wpos = _CameraToWorld * vec4(ray, 1.0);
    highp vec4 s = _World2Shadow * wpos;
    highp float stored = texture2D(_ShadowMapTexture, s.xy / s.w).x;
    highp float shadow = stored < s.z / s.w ? _LightShadowData.x : 1.0;
    gl_FragColor = vec4(shadow);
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
uniform highp sampler2D _ShadowMapTexture;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightShadowData;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
in highp vec2 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
void main() {
    highp float z = texture(_CameraDepthTexture, xlv_TEXCOORD0).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / xlv_TEXCOORD1.z);
    highp vec4 wpos = _CameraToWorld * vec4(ray, 1.0);
    highp vec4 s = _World2Shadow * wpos;
    highp float stored = texture(_ShadowMapTexture, s.xy / s.w).x;
    highp float shadow = stored < s.z / s.w ? _LightShadowData.x : 1.0;
    _glesFragData = vec4(shadow);
}
#endif
"
}
SubProgram "gles3 " {
Keywords { "SHADOWS_NATIVE" }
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
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightShadowData;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
in highp vec2 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
void main() {
    highp float z = texture(_CameraDepthTexture, xlv_TEXCOORD0).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / xlv_TEXCOORD1.z);
    highp vec4 wpos = _CameraToWorld * vec4(ray, 1.0);
    highp vec4 s = _World2Shadow * wpos;
    lowp float lit = texture(_ShadowMapTexture, s.xyz / s.w);
    highp float shadow = _LightShadowData.x + lit * (1.0 - _LightShadowData.x);
    _glesFragData = vec4(shadow);
}
#endif
"
}
}
        }
    }
    Fallback Off
}
