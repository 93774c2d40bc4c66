// A lens over the demo's scene: a grab pass copies what is on screen behind
// it, and the pass after it shows that copy with the colour channels turned
// (blue, red, green), so the captured frame shows the grab at work.
Shader "Demo/GrabLens" {
    SubShader {
        Tags { "Queue" = "Transparent" }
        GrabPass { }
        Pass {
            Cull Off
            ZWrite Off
            Program "vp" {
            SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec4 xlv_SCREEN;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_SCREEN = gl_Position;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _GrabTexture;
varying highp vec4 xlv_SCREEN;
void main() {
    lowp vec4 c = texture2D(_GrabTexture, xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5);
    gl_FragColor = vec4(c.b, c.r, c.g, 1.0);
}
#endif
"
            }
            SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
out highp vec4 xlv_SCREEN;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_SCREEN = gl_Position;
}
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragData;
uniform sampler2D _GrabTexture;
in highp vec4 xlv_SCREEN;
void main() {
    lowp vec4 c = texture(_GrabTexture, xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5);
    _glesFragData = vec4(c.b, c.r, c.g, 1.0);
}
#endif
"
            }
            }
        }
    }
    Fallback Off
}
