// The lights frame's surface: a white albedo over the scene's ambient in the
// base pass, and one additive pass per pixel light, a point light or a spot
// light, attenuated by distance (and the spot's cone) from the light matrix.
Shader "Test/Lights Frame" {
    SubShader {
        Pass {
            Tags { "LightMode" = "ForwardBase" }
            Cull Off
            Program "vp" {
            SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 kavra_SHAr;
uniform highp vec4 kavra_SHAg;
uniform highp vec4 kavra_SHAb;
out lowp vec4 xlv_COLOR;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_COLOR = vec4(kavra_SHAr.w, kavra_SHAg.w, kavra_SHAb.w, 1.0);
}
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragData;
in lowp vec4 xlv_COLOR;
void main() { _glesFragData = xlv_COLOR; }
#endif
"
            }
            }
        }
        Pass {
            Tags { "LightMode" = "ForwardAdd" }
            Cull Off
            ZWrite Off
            Blend One One
            Program "vp" {
            SubProgram "gles3 " {
Keywords { "POINT" }
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
out highp vec3 xlv_WORLD;
out highp vec3 xlv_NORMAL;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_WORLD = (_Object2World * _glesVertex).xyz;
    xlv_NORMAL = mat3(_Object2World) * _glesNormal;
}
#endif
#ifdef FRAGMENT
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec3 xlv_WORLD;
in highp vec3 xlv_NORMAL;
out lowp vec4 _glesFragData;
void main() {
    highp vec3 lc = (_LightMatrix0 * vec4(xlv_WORLD, 1.0)).xyz;
    highp float d2 = dot(lc, lc);
    highp float atten = d2 < 1.0 ? (1.0 - d2) / (1.0 + 25.0 * d2) : 0.0;
    highp vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - xlv_WORLD);
    highp float diffuse = abs(dot(normalize(xlv_NORMAL), toLight));
    _glesFragData = vec4(_LightColor0.rgb * diffuse * atten, 1.0);
}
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
uniform highp mat4 _Object2World;
out highp vec3 xlv_WORLD;
out highp vec3 xlv_NORMAL;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_WORLD = (_Object2World * _glesVertex).xyz;
    xlv_NORMAL = mat3(_Object2World) * _glesNormal;
}
#endif
#ifdef FRAGMENT
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec3 xlv_WORLD;
in highp vec3 xlv_NORMAL;
out lowp vec4 _glesFragData;
void main() {
    highp vec4 uv = _LightMatrix0 * vec4(xlv_WORLD, 1.0);
    highp float d2 = dot(uv.xyz, uv.xyz);
    highp float atten = d2 < 1.0 ? (1.0 - d2) / (1.0 + 25.0 * d2) : 0.0;
    highp float cone = uv.w > 0.0 ? smoothstep(0.5, 0.35, length(uv.xy / uv.w)) : 0.0;
    highp vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - xlv_WORLD);
    highp float diffuse = abs(dot(normalize(xlv_NORMAL), toLight));
    _glesFragData = vec4(_LightColor0.rgb * diffuse * atten * cone, 1.0);
}
#endif
"
            }
            }
        }
    }
}
