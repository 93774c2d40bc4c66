/*
 * Defines a set of GL functions inside the test program, so calls that bind to them are tallied by
 * name and then passed to the next definition the dynamic linker finds. Draws also overwrite one
 * last-draw record, and texture uploads append to a list. All of it sits in plain globals that
 * build up until ResetGLCallCounts, so a test resets, runs the device code, then reads.
 */
#include "Runtime/gfxdevice/tests/GLCallCounter.h"

#include "Runtime/gfxdevice/GLESIncludes.h"

#include <dlfcn.h>

#include <map>

namespace
{
std::map<std::string, int>& Counts()
{
    // Built on first use, so a call counted during another file's static initialisation still
    // finds a live map.
    static std::map<std::string, int> counts;
    return counts;
}
LastGLDraw g_LastDraw;
std::vector<GLTexUpload> g_Uploads;
int g_Total = 0;

void Count(const char* name)
{
    Counts()[name]++;
    g_Total++;
}

template<class F>
F Next(const char* name)
{
    // RTLD_NEXT searches only the objects after this one in load order. A default lookup could
    // return the wrapper itself, which would then call itself without end.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

GLint BoundElementBuffer()
{
    GLint b = 0;
    // glGetIntegerv is not one of the counted functions, so this query leaves the totals alone.
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &b);
    return b;
}
} // namespace

void ResetGLCallCounts()
{
    Counts().clear();
    g_Total = 0;
    g_Uploads.clear();
    g_LastDraw = LastGLDraw();
}

int GLCallCount(const std::string& name)
{
    // Uses find because operator[] would add an entry for a function that was never called.
    auto it = Counts().find(name);
    return it == Counts().end() ? 0 : it->second;
}

int TotalGLCalls()
{
    return g_Total;
}
const LastGLDraw& GetLastGLDraw()
{
    // A reference to the live record: the next draw or reset changes it, so copy it to compare two
    // draws.
    return g_LastDraw;
}
const std::vector<GLTexUpload>& GetGLTexUploads()
{
    return g_Uploads;
}

// The name serves as both count key and symbol to look up, and the lookup runs once, on the first
// call. Nothing is returned, so this fits void functions only.
#define FORWARD(name, params, args)                      \
    GL_APICALL void GL_APIENTRY name params              \
    {                                                    \
        Count(#name);                                    \
        static auto next = Next<decltype(&name)>(#name); \
        next args;                                       \
    }

extern "C"
{
    FORWARD(glEnable, (GLenum cap), (cap))
    FORWARD(glDisable, (GLenum cap), (cap))
    FORWARD(glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))
    FORWARD(glBlendFuncSeparate, (GLenum a, GLenum b, GLenum c, GLenum d), (a, b, c, d))
    FORWARD(glBlendEquationSeparate, (GLenum a, GLenum b), (a, b))
    FORWARD(glDepthFunc, (GLenum f), (f))
    FORWARD(glDepthMask, (GLboolean f), (f))
    FORWARD(glCullFace, (GLenum f), (f))
    FORWARD(glPolygonOffset, (GLfloat f, GLfloat u), (f, u))
    FORWARD(glStencilFunc, (GLenum f, GLint r, GLuint m), (f, r, m))
    FORWARD(glStencilFuncSeparate, (GLenum face, GLenum f, GLint r, GLuint m), (face, f, r, m))
    FORWARD(glStencilOp, (GLenum a, GLenum b, GLenum c), (a, b, c))
    FORWARD(glStencilOpSeparate, (GLenum face, GLenum a, GLenum b, GLenum c), (face, a, b, c))
    FORWARD(glStencilMask, (GLuint m), (m))
    FORWARD(glActiveTexture, (GLenum t), (t))
    FORWARD(glBindTexture, (GLenum t, GLuint n), (t, n))
    FORWARD(glGenBuffers, (GLsizei n, GLuint* b), (n, b))
    FORWARD(glBufferData, (GLenum t, GLsizeiptr s, const void* d, GLenum u), (t, s, d, u))
    FORWARD(glCompileShader, (GLuint s), (s))
    FORWARD(glLinkProgram, (GLuint p), (p))
    FORWARD(glUseProgram, (GLuint p), (p))
    FORWARD(glFinish, (), ())

    GL_APICALL void GL_APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
    {
        Count("glDrawElements");
        g_LastDraw.mode = mode;
        g_LastDraw.count = count;
        g_LastDraw.firstIndices.clear();
        // With an element buffer bound, indices is a byte offset and must not be dereferenced.
        // Other index types also leave the list empty.
        if (type == GL_UNSIGNED_SHORT && indices && BoundElementBuffer() == 0)
            for (int i = 0; i < count && i < 12; ++i)
                g_LastDraw.firstIndices.push_back(static_cast<const uint16_t*>(indices)[i]);
        static auto next = Next<decltype(&glDrawElements)>("glDrawElements");
        next(mode, count, type, indices);
    }

    GL_APICALL void GL_APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count)
    {
        Count("glDrawArrays");
        g_LastDraw.mode = mode;
        g_LastDraw.count = count;
        // Array draws have no indices; without this, those of an earlier glDrawElements would
        // remain.
        g_LastDraw.firstIndices.clear();
        static auto next = Next<decltype(&glDrawArrays)>("glDrawArrays");
        next(mode, first, count);
    }

    GL_APICALL void GL_APIENTRY glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                                             GLsizei height, GLint border, GLenum format, GLenum type,
                                             const void* pixels)
    {
        Count("glTexImage2D");
        g_Uploads.push_back({target, level, internalformat, width, height, format, type, false});
        static auto next = Next<decltype(&glTexImage2D)>("glTexImage2D");
        next(target, level, internalformat, width, height, border, format, type, pixels);
    }

    GL_APICALL void GL_APIENTRY glCompressedTexImage2D(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                                                       GLsizei height, GLint border, GLsizei imageSize,
                                                       const void* data)
    {
        Count("glCompressedTexImage2D");
        // The compressed call has no format or type, so both are recorded as 0. The cast is needed
        // because braces reject narrowing from unsigned to int.
        g_Uploads.push_back({target, level, (int)internalformat, width, height, 0, 0, true});
        static auto next = Next<decltype(&glCompressedTexImage2D)>("glCompressedTexImage2D");
        next(target, level, internalformat, width, height, border, imageSize, data);
    }
}
