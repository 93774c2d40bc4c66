#pragma once
// The raw GL ES peers' program: the GUI's vertex layout, with the position,
// colour and texture coordinate attributes "p", "c" and "t" at 0, 1 and 2.
#include <GLES2/gl2.h>

inline GLuint CompileRawGLESShader(GLenum type, const char* text)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

inline GLuint LinkRawGLESQuadProgram(const char* vertex, const char* fragment)
{
    const GLuint program = glCreateProgram();
    glAttachShader(program, CompileRawGLESShader(GL_VERTEX_SHADER, vertex));
    glAttachShader(program, CompileRawGLESShader(GL_FRAGMENT_SHADER, fragment));
    glBindAttribLocation(program, 0, "p");
    glBindAttribLocation(program, 1, "c");
    glBindAttribLocation(program, 2, "t");
    glLinkProgram(program);
    return program;
}
