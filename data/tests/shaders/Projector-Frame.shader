// The shadow frame's projector: a soft green disc added where the
// projector's texture space covers a surface, fading out towards its far
// plane.
Shader "Test/Projector Frame" {
    Properties {
        _Color ("Color", Color) = (0, 0.8, 0.2, 1)
    }
    SubShader {
        Tags { "Queue" = "Transparent" }
        Pass {
            ZWrite Off
            Blend One One
            Offset -1, -1
            Program "vp" {
            SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Projector;
uniform highp mat4 _ProjectorClip;
out highp vec4 xlv_UV;
out highp float xlv_DEPTH;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_UV = _Projector * _glesVertex;
    xlv_DEPTH = (_ProjectorClip * _glesVertex).x;
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
out lowp vec4 _glesFragData;
in highp vec4 xlv_UV;
in highp float xlv_DEPTH;
void main() {
    highp vec2 uv = xlv_UV.xy / xlv_UV.w - vec2(0.5);
    highp float disc = xlv_UV.w > 0.0 ? smoothstep(0.5, 0.4, length(uv)) : 0.0;
    highp float fade = clamp(1.0 - xlv_DEPTH, 0.0, 1.0);
    _glesFragData = vec4(_Color.rgb * disc * fade, 1.0);
}
#endif
"
            }
            }
        }
    }
}
