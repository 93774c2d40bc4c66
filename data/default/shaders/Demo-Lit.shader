// The demo's lit surface: an orange albedo lit per vertex by the main
// directional light over the scene's ambient. The forward pass reads the
// light in world space (the demo mesh is unrotated, so object normals serve);
// the vertex-lit pass reads the first vertex light in view space.
Shader "Demo/Lit" {
    SubShader {
        Pass {
            Tags { "LightMode" = "ForwardBase" }
            Cull Off
            Program "vp" {
            SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 kavra_SHAr;
uniform highp vec4 kavra_SHAg;
uniform highp vec4 kavra_SHAb;
varying lowp vec4 xlv_COLOR;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_COLOR = vec4(vec3(1.0, 0.6, 0.2) * (vec3(kavra_SHAr.w, kavra_SHAg.w, kavra_SHAb.w) + _LightColor0.rgb * max(0.0, dot(normalize(_glesNormal), _WorldSpaceLightPos0.xyz))), 1.0);
}
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
void main() { gl_FragColor = xlv_COLOR; }
#endif
"
            }
            SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 kavra_SHAr;
uniform highp vec4 kavra_SHAg;
uniform highp vec4 kavra_SHAb;
out lowp vec4 xlv_COLOR;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_COLOR = vec4(vec3(1.0, 0.6, 0.2) * (vec3(kavra_SHAr.w, kavra_SHAg.w, kavra_SHAb.w) + _LightColor0.rgb * max(0.0, dot(normalize(_glesNormal), _WorldSpaceLightPos0.xyz))), 1.0);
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
            Tags { "LightMode" = "Vertex" }
            Cull Off
            Program "vp" {
            SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_invtrans_modelview0;
uniform highp vec4 glstate_lightmodel_ambient;
uniform highp vec4 kavra_LightPosition0;
uniform lowp vec4 kavra_LightColor0;
varying lowp vec4 xlv_COLOR;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_COLOR = vec4(vec3(1.0, 0.6, 0.2) * (glstate_lightmodel_ambient.rgb * 2.0 + kavra_LightColor0.rgb * max(0.0, dot(normalize(mat3(glstate_matrix_invtrans_modelview0) * _glesNormal), kavra_LightPosition0.xyz))), 1.0);
}
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
void main() { gl_FragColor = xlv_COLOR; }
#endif
"
            }
            SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_invtrans_modelview0;
uniform highp vec4 glstate_lightmodel_ambient;
uniform highp vec4 kavra_LightPosition0;
uniform lowp vec4 kavra_LightColor0;
out lowp vec4 xlv_COLOR;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_COLOR = vec4(vec3(1.0, 0.6, 0.2) * (glstate_lightmodel_ambient.rgb * 2.0 + kavra_LightColor0.rgb * max(0.0, dot(normalize(mat3(glstate_matrix_invtrans_modelview0) * _glesNormal), kavra_LightPosition0.xyz))), 1.0);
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
    }
    Fallback Off
}
