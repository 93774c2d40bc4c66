#pragma once
// Optional OpenGL ES functions, looked up once by name. A null entry means the
// feature is absent; callers test the capability flag, not the pointer.
#include "Runtime/gfxdevice/GLESIncludes.h"

class GfxRenderingContext;

typedef void(GL_APIENTRYP GLESFunction)();

struct GLESEntryPoints
{
    PFNGLPUSHGROUPMARKEREXTPROC pushGroupMarker = nullptr;
    PFNGLPOPGROUPMARKEREXTPROC popGroupMarker = nullptr;
    PFNGLGENQUERIESEXTPROC genQueries = nullptr;
    PFNGLDELETEQUERIESEXTPROC deleteQueries = nullptr;
    PFNGLBEGINQUERYEXTPROC beginQuery = nullptr;
    PFNGLENDQUERYEXTPROC endQuery = nullptr;
    PFNGLGETQUERYOBJECTUIVEXTPROC getQueryObjectuiv = nullptr;
    PFNGLGETPROGRAMBINARYOESPROC getProgramBinary = nullptr;
    PFNGLPROGRAMBINARYOESPROC programBinary = nullptr;
    PFNGLGETACTIVEUNIFORMBLOCKIVPROC getActiveUniformBlockiv = nullptr;
    PFNGLGETACTIVEUNIFORMBLOCKNAMEPROC getActiveUniformBlockName = nullptr;
    PFNGLUNIFORMBLOCKBINDINGPROC uniformBlockBinding = nullptr;
    PFNGLGETACTIVEUNIFORMSIVPROC getActiveUniformsiv = nullptr;
    PFNGLBINDBUFFERBASEPROC bindBufferBase = nullptr;
    PFNGLMAPBUFFERRANGEEXTPROC mapBufferRange = nullptr;
    PFNGLUNMAPBUFFEROESPROC unmapBuffer = nullptr;
    PFNGLFLUSHMAPPEDBUFFERRANGEEXTPROC flushMappedBufferRange = nullptr;
    PFNGLRENDERBUFFERSTORAGEMULTISAMPLEEXTPROC renderbufferStorageMultisample = nullptr;
    PFNGLALPHAFUNCQCOMPROC alphaFuncQCOM = nullptr;
    PFNGLDEBUGMESSAGECONTROLKHRPROC debugMessageControl = nullptr;
    PFNGLDEBUGMESSAGECALLBACKKHRPROC debugMessageCallback = nullptr;
    PFNGLQUERYCOUNTEREXTPROC queryCounter = nullptr;
    PFNGLGETQUERYOBJECTUI64VEXTPROC getQueryObjectui64v = nullptr;
    PFNGLDISCARDFRAMEBUFFEREXTPROC discardFramebuffer = nullptr;
    PFNGLMAPBUFFEROESPROC mapBuffer = nullptr;
    PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC resolveMultisampleFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DMULTISAMPLEEXTPROC framebufferTexture2DMultisample = nullptr;
    PFNGLDRAWBUFFERSNVPROC drawBuffers = nullptr;
};

// The table in use (the ES 2.0 or the ES 3.0 one); never null.
extern GLESEntryPoints* gGLES;
extern GLESEntryPoints gGLES2EntryPoints;
extern GLESEntryPoints gGLES3EntryPoints;

// Looks a symbol up in the running program (opened once, lazily). Under glvnd
// this finds the core functions but no extension function.
GLESFunction GetGLProcAddress(const char* name);
// Looks a function up in the program, then, only when the driver lists the
// extension (null = always), through the driver's own lookup, which would
// answer non-null even for names it does not know.
GLESFunction GetGLExtensionProcAddress(const GfxRenderingContext& context, const char* name, const char* extension);

// The loaders look functions up in the program and through the context's
// driver lookup.
void LoadCommonGLESEntryPoints(GLESEntryPoints& table, const GfxRenderingContext& context);
void LoadGLES2EntryPoints(const GfxRenderingContext& context);
void LoadGLES3EntryPoints(const GfxRenderingContext& context);

struct GLES2MultisamplePaths
{
    bool apple = false;
    bool extOrImg = false;
    int32_t samplesQuery = 0;
};
GLES2MultisamplePaths LoadGLES2MultisampleEntryPoints(const GfxRenderingContext& context);

template<class T>
inline T GLESCast(GLESFunction f)
{
    return reinterpret_cast<T>(f);
}
