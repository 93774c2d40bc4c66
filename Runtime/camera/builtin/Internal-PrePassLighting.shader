// One light of the deferred loop, drawn over its volume or its screen
// rectangle: depth and normals in, diffuse light out. Pass 0 accumulates
// exp2(-light) into a white buffer by multiplication; pass 1 adds light
// into a black HDR buffer. Stencil, culling and depth test are the loop's.
Shader "Hidden/Internal-PrePassLighting" {
    Properties {
        _LightTexture0 ("", any) = "" { }
        _LightTextureB0 ("", 2D) = "" { }
        _ShadowMapTexture ("", any) = "" { }
    }
    SubShader {
        Pass {
            ZWrite Off
            Blend DstColor Zero
            Fog { Mode Off }
Program "vp" {
SubProgram "gles " {
Keywords { "POINT" }
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define LIGHT_POINT 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture2D(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture2D(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    return LightAt(wpos, normal);
}
void main() { gl_FragColor = vec4(exp2(-Lighting()), 1.0); }
#endif
"
}
SubProgram "gles " {
Keywords { "POINT" "SHADOWS_CUBE" }
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define LIGHT_POINT 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture2D(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture2D(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    // The cube map holds the distance to the nearest caster over the range,
    // packed into four 8-bit channels.
    highp vec3 fromLight = wpos - _LightPositionRange.xyz;
    highp float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float lit = stored < length(fromLight) * _LightPositionRange.w * 0.97 ? _LightShadowData.x : 1.0;
    return LightAt(wpos, normal) * lit;
}
void main() { gl_FragColor = vec4(exp2(-Lighting()), 1.0); }
#endif
"
}
SubProgram "gles3 " {
Keywords { "POINT" }
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec4 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragData;
#define LIGHT_POINT 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
in highp vec4 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    return LightAt(wpos, normal);
}
void main() { _glesFragData = vec4(exp2(-Lighting()), 1.0); }
#endif
"
}
SubProgram "gles3 " {
Keywords { "POINT" "SHADOWS_CUBE" }
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec4 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragData;
#define LIGHT_POINT 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
in highp vec4 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    // The cube map holds the distance to the nearest caster over the range,
    // packed into four 8-bit channels.
    highp vec3 fromLight = wpos - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float lit = stored < length(fromLight) * _LightPositionRange.w * 0.97 ? _LightShadowData.x : 1.0;
    return LightAt(wpos, normal) * lit;
}
void main() { _glesFragData = vec4(exp2(-Lighting()), 1.0); }
#endif
"
}
SubProgram "gles " {
Keywords { "POINT_COOKIE" }
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define LIGHT_POINT 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture2D(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture2D(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    return LightAt(wpos, normal);
}
void main() { gl_FragColor = vec4(exp2(-Lighting()), 1.0); }
#endif
"
}
SubProgram "gles3 " {
Keywords { "POINT_COOKIE" }
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec4 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragData;
#define LIGHT_POINT 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
in highp vec4 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    return LightAt(wpos, normal);
}
void main() { _glesFragData = vec4(exp2(-Lighting()), 1.0); }
#endif
"
}
SubProgram "gles " {
Keywords { "SPOT" }
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define LIGHT_SPOT 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture2D(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture2D(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    return LightAt(wpos, normal);
}
void main() { gl_FragColor = vec4(exp2(-Lighting()), 1.0); }
#endif
"
}
SubProgram "gles3 " {
Keywords { "SPOT" }
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec4 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragData;
#define LIGHT_SPOT 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
in highp vec4 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    return LightAt(wpos, normal);
}
void main() { _glesFragData = vec4(exp2(-Lighting()), 1.0); }
#endif
"
}
SubProgram "gles3 " {
Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec4 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragData;
#define LIGHT_SPOT 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
in highp vec4 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec4 s = _World2Shadow * vec4(wpos, 1.0);
    lowp float lit = texture(_ShadowMapTexture, s.xyz / s.w);
    return LightAt(wpos, normal) * (_LightShadowData.x + lit * (1.0 - _LightShadowData.x));
}
void main() { _glesFragData = vec4(exp2(-Lighting()), 1.0); }
#endif
"
}
SubProgram "gles " {
Keywords { "DIRECTIONAL" }
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define LIGHT_DIRECTIONAL 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture2D(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture2D(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    return LightAt(wpos, normal);
}
void main() { gl_FragColor = vec4(exp2(-Lighting()), 1.0); }
#endif
"
}
SubProgram "gles " {
Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" }
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define LIGHT_DIRECTIONAL 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp sampler2D _ShadowMapTexture;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture2D(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture2D(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    return LightAt(wpos, normal) * texture2D(_ShadowMapTexture, uv).r;
}
void main() { gl_FragColor = vec4(exp2(-Lighting()), 1.0); }
#endif
"
}
SubProgram "gles3 " {
Keywords { "DIRECTIONAL" }
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec4 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragData;
#define LIGHT_DIRECTIONAL 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
in highp vec4 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    return LightAt(wpos, normal);
}
void main() { _glesFragData = vec4(exp2(-Lighting()), 1.0); }
#endif
"
}
SubProgram "gles3 " {
Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" }
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec4 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragData;
#define LIGHT_DIRECTIONAL 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp sampler2D _ShadowMapTexture;
in highp vec4 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    return LightAt(wpos, normal) * texture(_ShadowMapTexture, uv).r;
}
void main() { _glesFragData = vec4(exp2(-Lighting()), 1.0); }
#endif
"
}
SubProgram "gles " {
Keywords { "DIRECTIONAL_COOKIE" }
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define LIGHT_DIRECTIONAL 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture2D(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture2D(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    return LightAt(wpos, normal);
}
void main() { gl_FragColor = vec4(exp2(-Lighting()), 1.0); }
#endif
"
}
SubProgram "gles3 " {
Keywords { "DIRECTIONAL_COOKIE" }
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec4 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragData;
#define LIGHT_DIRECTIONAL 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
in highp vec4 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    return LightAt(wpos, normal);
}
void main() { _glesFragData = vec4(exp2(-Lighting()), 1.0); }
#endif
"
}
}
        }
        Pass {
            ZWrite Off
            Blend One One
            Fog { Mode Off }
Program "vp" {
SubProgram "gles " {
Keywords { "POINT" }
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define LIGHT_POINT 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture2D(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture2D(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    return LightAt(wpos, normal);
}
void main() { gl_FragColor = vec4(Lighting(), 0.0); }
#endif
"
}
SubProgram "gles " {
Keywords { "POINT" "SHADOWS_CUBE" }
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define LIGHT_POINT 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture2D(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture2D(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    // The cube map holds the distance to the nearest caster over the range,
    // packed into four 8-bit channels.
    highp vec3 fromLight = wpos - _LightPositionRange.xyz;
    highp float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float lit = stored < length(fromLight) * _LightPositionRange.w * 0.97 ? _LightShadowData.x : 1.0;
    return LightAt(wpos, normal) * lit;
}
void main() { gl_FragColor = vec4(Lighting(), 0.0); }
#endif
"
}
SubProgram "gles3 " {
Keywords { "POINT" }
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec4 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragData;
#define LIGHT_POINT 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
in highp vec4 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    return LightAt(wpos, normal);
}
void main() { _glesFragData = vec4(Lighting(), 0.0); }
#endif
"
}
SubProgram "gles3 " {
Keywords { "POINT" "SHADOWS_CUBE" }
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec4 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragData;
#define LIGHT_POINT 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
in highp vec4 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    // The cube map holds the distance to the nearest caster over the range,
    // packed into four 8-bit channels.
    highp vec3 fromLight = wpos - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float lit = stored < length(fromLight) * _LightPositionRange.w * 0.97 ? _LightShadowData.x : 1.0;
    return LightAt(wpos, normal) * lit;
}
void main() { _glesFragData = vec4(Lighting(), 0.0); }
#endif
"
}
SubProgram "gles " {
Keywords { "POINT_COOKIE" }
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define LIGHT_POINT 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture2D(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture2D(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    return LightAt(wpos, normal);
}
void main() { gl_FragColor = vec4(Lighting(), 0.0); }
#endif
"
}
SubProgram "gles3 " {
Keywords { "POINT_COOKIE" }
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec4 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragData;
#define LIGHT_POINT 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
in highp vec4 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    return LightAt(wpos, normal);
}
void main() { _glesFragData = vec4(Lighting(), 0.0); }
#endif
"
}
SubProgram "gles " {
Keywords { "SPOT" }
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define LIGHT_SPOT 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture2D(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture2D(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    return LightAt(wpos, normal);
}
void main() { gl_FragColor = vec4(Lighting(), 0.0); }
#endif
"
}
SubProgram "gles3 " {
Keywords { "SPOT" }
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec4 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragData;
#define LIGHT_SPOT 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
in highp vec4 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    return LightAt(wpos, normal);
}
void main() { _glesFragData = vec4(Lighting(), 0.0); }
#endif
"
}
SubProgram "gles3 " {
Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec4 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragData;
#define LIGHT_SPOT 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
in highp vec4 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec4 s = _World2Shadow * vec4(wpos, 1.0);
    lowp float lit = texture(_ShadowMapTexture, s.xyz / s.w);
    return LightAt(wpos, normal) * (_LightShadowData.x + lit * (1.0 - _LightShadowData.x));
}
void main() { _glesFragData = vec4(Lighting(), 0.0); }
#endif
"
}
SubProgram "gles " {
Keywords { "DIRECTIONAL" }
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define LIGHT_DIRECTIONAL 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture2D(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture2D(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    return LightAt(wpos, normal);
}
void main() { gl_FragColor = vec4(Lighting(), 0.0); }
#endif
"
}
SubProgram "gles " {
Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" }
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define LIGHT_DIRECTIONAL 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp sampler2D _ShadowMapTexture;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture2D(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture2D(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    return LightAt(wpos, normal) * texture2D(_ShadowMapTexture, uv).r;
}
void main() { gl_FragColor = vec4(Lighting(), 0.0); }
#endif
"
}
SubProgram "gles3 " {
Keywords { "DIRECTIONAL" }
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec4 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragData;
#define LIGHT_DIRECTIONAL 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
in highp vec4 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    return LightAt(wpos, normal);
}
void main() { _glesFragData = vec4(Lighting(), 0.0); }
#endif
"
}
SubProgram "gles3 " {
Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" }
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec4 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragData;
#define LIGHT_DIRECTIONAL 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp sampler2D _ShadowMapTexture;
in highp vec4 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    return LightAt(wpos, normal) * texture(_ShadowMapTexture, uv).r;
}
void main() { _glesFragData = vec4(Lighting(), 0.0); }
#endif
"
}
SubProgram "gles " {
Keywords { "DIRECTIONAL_COOKIE" }
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define LIGHT_DIRECTIONAL 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture2D(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture2D(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    return LightAt(wpos, normal);
}
void main() { gl_FragColor = vec4(Lighting(), 0.0); }
#endif
"
}
SubProgram "gles3 " {
Keywords { "DIRECTIONAL_COOKIE" }
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec4 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main() {
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = pos;
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragData;
#define LIGHT_DIRECTIONAL 1
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
in highp vec4 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
highp vec3 LightAt(highp vec3 wpos, highp vec3 normal) {
#ifdef LIGHT_DIRECTIONAL
    return _LightColor.rgb * max(0.0, dot(normal, -_LightDir.xyz));
#else
    highp vec3 toLight = _LightPos.xyz - wpos;
    highp float d2 = dot(toLight, toLight) * _LightPos.w;
    // Nothing outside the range; the usual 1 / (1 + 25 d^2) inside.
    highp float atten = d2 < 1.0 ? (1.0 / (1.0 + 25.0 * d2)) * (1.0 - d2) : 0.0;
#ifdef LIGHT_SPOT
    highp vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= uvCookie.w < 0.0 ? texture(_LightTexture0, uvCookie.xy / uvCookie.w).w : 0.0;
#endif
    return _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
#endif
}
highp vec3 Lighting() {
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w * 0.5 + 0.5;
    highp float z = texture(_CameraDepthTexture, uv).x;
    highp float depth = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp vec3 ray = xlv_TEXCOORD1 * (depth / -xlv_TEXCOORD1.z);
    highp vec3 wpos = (_CameraToWorld * vec4(ray.x, ray.y, -ray.z, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    return LightAt(wpos, normal);
}
void main() { _glesFragData = vec4(Lighting(), 0.0); }
#endif
"
}
}
        }
    }
    Fallback Off
}
