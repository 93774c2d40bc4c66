// The shadow frame's surface: ambient plus one directional light, whose
// shadow map darkens the floor where the block stands in the light; the
// shadow-caster pass writes the depth seen from the light, pushed back by
// the light's bias.
Shader "Test/Shadow Frame" {
    Properties {
        _Color ("Color", Color) = (1, 1, 1, 1)
    }
    SubShader {
        Pass {
            Tags { "LightMode" = "ForwardBase" }
            Program "vp" {
            SubProgram "gles3 " {
Keywords { "SHADOWS_OFF" }
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 kavra_SHAr;
uniform highp vec4 kavra_SHAg;
uniform highp vec4 kavra_SHAb;
uniform lowp vec4 _Color;
out lowp vec4 xlv_COLOR;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 n = normalize(mat3(_Object2World) * _glesNormal);
    highp float diffuse = max(dot(n, _WorldSpaceLightPos0.xyz), 0.0);
    xlv_COLOR = vec4(_Color.rgb * (vec3(kavra_SHAr.w, kavra_SHAg.w, kavra_SHAb.w) + _LightColor0.rgb * diffuse), 1.0);
}
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragData;
in lowp vec4 xlv_COLOR;
void main() { _glesFragData = xlv_COLOR; }
#endif
"
            }
            SubProgram "gles3 " {
Keywords { "SHADOWS_SCREEN" "SHADOWS_NATIVE" }
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 kavra_SHAr;
uniform highp vec4 kavra_SHAg;
uniform highp vec4 kavra_SHAb;
uniform lowp vec4 _Color;
out lowp vec3 xlv_AMBIENT;
out lowp vec3 xlv_LIGHT;
out highp vec4 xlv_SHADOW;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec4 world = _Object2World * _glesVertex;
    highp vec3 n = normalize(mat3(_Object2World) * _glesNormal);
    highp float diffuse = max(dot(n, _WorldSpaceLightPos0.xyz), 0.0);
    xlv_AMBIENT = _Color.rgb * vec3(kavra_SHAr.w, kavra_SHAg.w, kavra_SHAb.w);
    xlv_LIGHT = _Color.rgb * _LightColor0.rgb * diffuse;
    xlv_SHADOW = _World2Shadow * world;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _LightShadowData;
out lowp vec4 _glesFragData;
in lowp vec3 xlv_AMBIENT;
in lowp vec3 xlv_LIGHT;
in highp vec4 xlv_SHADOW;
void main() {
    lowp float lit = texture(_ShadowMapTexture, xlv_SHADOW.xyz / xlv_SHADOW.w);
    lowp float atten = _LightShadowData.x + lit * (1.0 - _LightShadowData.x);
    _glesFragData = vec4(xlv_AMBIENT + xlv_LIGHT * atten, 1.0);
}
#endif
"
            }
            }
        }
        Pass {
            Tags { "LightMode" = "ShadowCaster" }
            Program "vp" {
            SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 kavra_LightShadowBias;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    gl_Position.z += kavra_LightShadowBias.x * gl_Position.w;
}
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragData;
void main() { _glesFragData = vec4(0.0); }
#endif
"
            }
            }
        }
    }
}
