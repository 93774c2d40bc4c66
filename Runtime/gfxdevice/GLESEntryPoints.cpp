/*
 * Fills two tables of optional OpenGL ES function pointers, one for ES 2.0 and one for ES 3.0, and
 * points gGLES at the one loaded last. Names are searched in the running program first; the table
 * loaders turn to the context's own lookup only when the driver lists one of the extensions given
 * with the name. Each of the two main loaders clears its table, fills the shared entries, then
 * adds its own. The multisample loader writes into the ES 2.0 table and must run after
 * LoadGLES2EntryPoints, which would otherwise wipe its results.
 */
#include "Runtime/gfxdevice/GLESEntryPoints.h"

#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GfxRenderingContext.h"

#include <dlfcn.h>

#include <initializer_list>
#include <mutex>
#include <string>

GLESEntryPoints gGLES2EntryPoints;
GLESEntryPoints gGLES3EntryPoints;
// Starts at the still empty ES 2.0 table, so it can be dereferenced before a loader has run, but
// the entries are null until then.
GLESEntryPoints* gGLES = &gGLES2EntryPoints;

namespace
{
std::once_flag g_ProgramHandleOnce;
void* g_ProgramHandle = nullptr;

// An empty list gives false, which limits the lookup to the running program.
bool AnyExtension(std::initializer_list<const char*> extensions)
{
    for (const char* e : extensions)
        if (QueryGLExtension(e))
            return true;
    return false;
}

// The program's own symbols win over the driver's. With driverAllowed false, a name missing from
// the program gives null without asking the driver.
GLESFunction Lookup(const GfxRenderingContext& context, const std::string& name, bool driverAllowed)
{
    if (GLESFunction f = GetGLProcAddress(name.c_str()))
        return f;
    if (driverAllowed)
        return reinterpret_cast<GLESFunction>(context.GetProcAddress(name.c_str()));
    return nullptr;
}

// The name as written, then with "KHR", "OES", "EXT" and "NV" appended while
// not found. The suffix goes after the name as written, even one that already
// ends in a suffix.
GLESFunction LookupWithSuffixes(const GfxRenderingContext& context, const char* name,
                                std::initializer_list<const char*> extensions)
{
    // Tested once for the whole list of names: one listed extension opens the driver lookup for
    // each suffix.
    const bool driverAllowed = AnyExtension(extensions);
    static const char* const kSuffixes[] = {"", "KHR", "OES", "EXT", "NV"};
    // The first non-null answer ends the search, so the name as written is preferred to its
    // suffixed variants.
    for (const char* suffix : kSuffixes)
        if (GLESFunction f = Lookup(context, std::string(name) + suffix, driverAllowed))
            return f;
    return nullptr;
}

// Looks up exactly this name and overwrites the slot even when nothing is found, so a failed load
// leaves null and not the earlier pointer.
template<class T>
void Load(const GfxRenderingContext& context, T& slot, const char* name, std::initializer_list<const char*> extensions)
{
    slot = GLESCast<T>(Lookup(context, name, AnyExtension(extensions)));
}

template<class T>
void LoadSuffixed(const GfxRenderingContext& context, T& slot, const char* name,
                  std::initializer_list<const char*> extensions)
{
    slot = GLESCast<T>(LookupWithSuffixes(context, name, extensions));
}
} // namespace

GLESFunction GetGLProcAddress(const char* name)
{
    // A null path makes dlopen return a handle for the main program and the libraries loaded with
    // it. call_once keeps concurrent first callers from opening it twice; a failed open is not
    // retried, and later lookups then return null.
    std::call_once(g_ProgramHandleOnce, [] { g_ProgramHandle = dlopen(nullptr, RTLD_LOCAL | RTLD_LAZY); });
    if (!g_ProgramHandle || !name)
        return nullptr;
    return reinterpret_cast<GLESFunction>(dlsym(g_ProgramHandle, name));
}

// The name must not be null here, because it is turned into a std::string; GetGLProcAddress itself
// accepts null.
GLESFunction GetGLExtensionProcAddress(const GfxRenderingContext& context, const char* name, const char* extension)
{
    return Lookup(context, name, extension == nullptr || QueryGLExtension(extension));
}

// Does not clear the table, so callers pass one they have just reset.
void LoadCommonGLESEntryPoints(GLESEntryPoints& t, const GfxRenderingContext& context)
{
    Load(context, t.pushGroupMarker, "glPushGroupMarkerEXT", {"GL_EXT_debug_marker"});
    Load(context, t.popGroupMarker, "glPopGroupMarkerEXT", {"GL_EXT_debug_marker"});
    Load(context, t.alphaFuncQCOM, "glAlphaFuncQCOM", {"GL_QCOM_alpha_test"});
    Load(context, t.queryCounter, "glQueryCounterEXT", {"GL_EXT_disjoint_timer_query"});
    // The NV function is a fallback for a null result only. The two timer functions are resolved
    // separately, each with its own fallback.
    if (!t.queryCounter)
        Load(context, t.queryCounter, "glQueryCounterNV", {"GL_NV_timer_query"});
    Load(context, t.getQueryObjectui64v, "glGetQueryObjectui64vEXT", {"GL_EXT_disjoint_timer_query"});
    if (!t.getQueryObjectui64v)
        Load(context, t.getQueryObjectui64v, "glGetQueryObjectui64vNV", {"GL_NV_timer_query"});
    Load(context, t.debugMessageControl, "glDebugMessageControlKHR", {"GL_KHR_debug"});
    Load(context, t.debugMessageCallback, "glDebugMessageCallbackKHR", {"GL_KHR_debug"});
    // The unsuffixed names are tried only when both KHR lookups failed, so a KHR function is never
    // paired with an unsuffixed one. The empty lists keep this attempt to symbols of the running
    // program.
    if (!t.debugMessageControl && !t.debugMessageCallback)
    {
        Load(context, t.debugMessageControl, "glDebugMessageControl", {});
        Load(context, t.debugMessageCallback, "glDebugMessageCallback", {});
    }
}

void LoadGLES2EntryPoints(const GfxRenderingContext& context)
{
    GLESEntryPoints& t = gGLES2EntryPoints;
    // Drops pointers from an earlier load, including those added by
    // LoadGLES2MultisampleEntryPoints.
    t = GLESEntryPoints();
    LoadCommonGLESEntryPoints(t, context);
    // Either extension is enough to let the driver resolve the query functions.
    const auto queryExt = {"GL_EXT_occlusion_query_boolean", "GL_EXT_disjoint_timer_query"};
    LoadSuffixed(context, t.genQueries, "glGenQueries", queryExt);
    LoadSuffixed(context, t.deleteQueries, "glDeleteQueries", queryExt);
    LoadSuffixed(context, t.beginQuery, "glBeginQuery", queryExt);
    LoadSuffixed(context, t.endQuery, "glEndQuery", queryExt);
    LoadSuffixed(context, t.getQueryObjectuiv, "glGetQueryObjectuiv", queryExt);
    Load(context, t.getProgramBinary, "glGetProgramBinaryOES", {"GL_OES_get_program_binary"});
    Load(context, t.programBinary, "glProgramBinaryOES", {"GL_OES_get_program_binary"});
    LoadSuffixed(context, t.mapBufferRange, "glMapBufferRange", {"GL_EXT_map_buffer_range"});
    // A buffer mapped through either extension has to be unmapped, so either one admits this
    // lookup.
    LoadSuffixed(context, t.unmapBuffer, "glUnmapBuffer", {"GL_OES_mapbuffer", "GL_EXT_map_buffer_range"});
    LoadSuffixed(context, t.flushMappedBufferRange, "glFlushMappedBufferRange", {"GL_EXT_map_buffer_range"});
    LoadSuffixed(context, t.discardFramebuffer, "glDiscardFramebufferEXT", {"GL_EXT_discard_framebuffer"});
    LoadSuffixed(context, t.mapBuffer, "glMapBufferOES", {"GL_OES_mapbuffer"});
    LoadSuffixed(context, t.drawBuffers, "glDrawBuffersNV", {"GL_NV_draw_buffers"});
    // Switched last, once the table is filled.
    gGLES = &t;
}

void LoadGLES3EntryPoints(const GfxRenderingContext& context)
{
    GLESEntryPoints& t = gGLES3EntryPoints;
    t = GLESEntryPoints();
    LoadCommonGLESEntryPoints(t, context);
    // These are core functions in ES 3.0, so they are linked directly and need no lookup or
    // extension test. Entries set neither here nor by the common loader, such as
    // discardFramebuffer, mapBuffer and drawBuffers, stay null.
    t.genQueries = glGenQueries;
    t.deleteQueries = glDeleteQueries;
    t.beginQuery = glBeginQuery;
    t.endQuery = glEndQuery;
    t.getQueryObjectuiv = glGetQueryObjectuiv;
    t.getProgramBinary = glGetProgramBinary;
    t.programBinary = glProgramBinary;
    t.getActiveUniformBlockiv = glGetActiveUniformBlockiv;
    t.getActiveUniformBlockName = glGetActiveUniformBlockName;
    t.uniformBlockBinding = glUniformBlockBinding;
    t.getActiveUniformsiv = glGetActiveUniformsiv;
    t.bindBufferBase = glBindBufferBase;
    t.mapBufferRange = glMapBufferRange;
    t.unmapBuffer = glUnmapBuffer;
    t.flushMappedBufferRange = glFlushMappedBufferRange;
    t.renderbufferStorageMultisample = glRenderbufferStorageMultisample;
    gGLES = &t;
}

// Each path is enabled only when both of its functions were found. Both flags can end up true;
// renderbufferStorageMultisample and samplesQuery then belong to the IMG or EXT path, which runs
// second.
GLES2MultisamplePaths LoadGLES2MultisampleEntryPoints(const GfxRenderingContext& context)
{
    GLES2MultisamplePaths paths;
    GLESEntryPoints& t = gGLES2EntryPoints;
    if (QueryGLExtension("GL_APPLE_framebuffer_multisample"))
    {
        Load(context, t.renderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE",
             {"GL_APPLE_framebuffer_multisample"});
        Load(context, t.resolveMultisampleFramebuffer, "glResolveMultisampleFramebufferAPPLE",
             {"GL_APPLE_framebuffer_multisample"});
        if (t.renderbufferStorageMultisample && t.resolveMultisampleFramebuffer)
        {
            paths.apple = true;
            paths.samplesQuery = 0x8D57;
        }
        else
        {
            // Half a pair is of no use, so both entries return to null and the flag stays false.
            t.renderbufferStorageMultisample = nullptr;
            t.resolveMultisampleFramebuffer = nullptr;
        }
    }
    const bool img = QueryGLExtension("GL_IMG_multisampled_render_to_texture");
    const bool ext = QueryGLExtension("GL_EXT_multisampled_render_to_texture");
    if (img || ext)
    {
        // IMG is preferred when the driver lists both extensions; the function names and
        // samplesQuery follow the same choice.
        const char* extension = img ? "GL_IMG_multisampled_render_to_texture" : "GL_EXT_multisampled_render_to_texture";
        // Saved before the next Load, which overwrites the slot even when it finds nothing.
        const auto appleStorage = t.renderbufferStorageMultisample;
        // The storage pointer is shared with the Apple path; this path wins.
        Load(context, t.renderbufferStorageMultisample,
             img ? "glRenderbufferStorageMultisampleIMG" : "glRenderbufferStorageMultisampleEXT", {extension});
        Load(context, t.framebufferTexture2DMultisample,
             img ? "glFramebufferTexture2DMultisampleIMG" : "glFramebufferTexture2DMultisampleEXT", {extension});
        if (t.renderbufferStorageMultisample && t.framebufferTexture2DMultisample)
        {
            paths.extOrImg = true;
            paths.samplesQuery = img ? 0x9135 : 0x8D57;
        }
        else
        {
            // Keep the Apple path usable when this one is incomplete.
            t.renderbufferStorageMultisample = paths.apple ? appleStorage : nullptr;
            t.framebufferTexture2DMultisample = nullptr;
        }
    }
    return paths;
}
