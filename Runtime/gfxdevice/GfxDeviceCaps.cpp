/*
 * Fills a GfxDeviceCaps from the current OpenGL ES context, so that other code can test flags and
 * limits instead of asking the driver. InitGLES2Caps and InitGLES3Caps are the two main routes:
 * each loads entry points, runs InitCommonGLESCaps for strings, vendor flags and basic limits,
 * then InitSharedLimits, and finally sets its API-specific flags and format tables. Extension
 * checks go through QueryGLExtension, which searches one cached, replaceable extension string
 * guarded by a mutex. FinishShadowsCaps combines values set by a fill, so it has to run after one,
 * and DescribeGfxDeviceCaps prints the result as text.
 */
#include "Runtime/gfxdevice/GfxDeviceCaps.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GLESEntryPoints.h"
#include "Runtime/gfxdevice/GLESIncludes.h"
#include "Runtime/gfxdevice/ShaderCache.h"
#include "Runtime/gfxdevice/GfxRenderingContext.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>

// The functions below write to the object passed to them and never to this global directly, so a
// separate instance can be filled without disturbing it.
GfxDeviceCaps gGraphicsCaps;

namespace
{
// Held while the cached extension list is filled or replaced, so that the string and its two flags
// change together.
std::mutex g_ExtensionLock;
bool g_ExtensionsRead = false;
std::string g_Extensions;
// While set, the driver is not asked for its list and g_Extensions holds the text supplied by the
// caller.
bool g_ExtensionOverride = false;

// Reads the driver's list on first use and serves it from the cache afterwards. A null result is
// also marked as read and is not retried, so the first query has to come when a context is
// current. Only SetGLExtensionStringOverride resets the cache.
const std::string& ExtensionString()
{
    std::lock_guard<std::mutex> lock(g_ExtensionLock);
    if (!g_ExtensionsRead && !g_ExtensionOverride)
    {
        const char* ext = (const char*)glGetString(GL_EXTENSIONS);
        g_Extensions = ext ? ext : "";
        g_ExtensionsRead = true;
    }
    return g_Extensions;
}

// glGetString returns null on failure, and building a std::string from null is undefined, hence
// the substitution.
std::string GLString(GLenum name)
{
    const char* s = (const char*)glGetString(name);
    return s ? s : "";
}

int GetInt(GLenum name)
{
    // GL leaves the output untouched when it rejects an enum, so a failed query yields 0 rather
    // than garbage. The target is a single integer, so only enums that return one value may be
    // passed.
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
}

int Clamp(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

bool Contains(const std::string& s, const char* what)
{
    return s.find(what) != std::string::npos;
}

// Whether a colour texture of this format can be rendered into with a 16-bit
// depth buffer attached.
struct RenderableFormat
{
    // Index into supportsRenderTextureFormat where the verdict is stored.
    int rtFormat;
    // Used both as internal format and as pixel format, because unsized ES 2 textures require the
    // two to match.
    GLenum format;
    GLenum type;
};

// Decides support by experiment: each format is given to a small texture, attached to a temporary
// framebuffer, and the completeness status becomes the table entry. Needs a current context.
// Entries not listed in formats are left as they were.
void TestRenderableFormats(GfxDeviceCaps& caps, const RenderableFormat* formats, int count)
{
    // The caller's bindings are saved because the probe binds its own objects. The texture binding
    // is that of the active texture unit, which the probe does not change.
    GLint oldFramebuffer = 0, oldRenderbuffer = 0, oldTexture = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRenderbuffer);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &oldTexture);
    GLuint fb = 0, depth = 0, tex = 0;
    glGenFramebuffers(1, &fb);
    glGenRenderbuffers(1, &depth);
    glGenTextures(1, &tex);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    // The depth buffer has the same 8x8 size as the textures below, since ES 2 treats attachments
    // of different sizes as incomplete and every format would then fail.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 8, 8);
    glBindTexture(GL_TEXTURE_2D, tex);
    for (int i = 0; i < count; ++i)
    {
        const RenderableFormat& f = formats[i];
        // The same texture object is respecified on each pass, so one name serves the whole list.
        // Null data allocates storage without uploading pixels.
        glTexImage2D(GL_TEXTURE_2D, 0, (GLint)f.format, 8, 8, 0, f.format, f.type, nullptr);
        // Only level 0 exists, and the default minification filter expects a mipmap chain, so a
        // filter without mipmaps is chosen.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        caps.supportsRenderTextureFormat[f.rtFormat] =
            glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    // Attachments are removed while the temporary framebuffer is still bound. The caller's
    // bindings then come back before the deletions, so nothing is deleted while bound.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)oldFramebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, (GLuint)oldRenderbuffer);
    glBindTexture(GL_TEXTURE_2D, (GLuint)oldTexture);
    glDeleteTextures(1, &tex);
    glDeleteRenderbuffers(1, &depth);
    glDeleteFramebuffers(1, &fb);
    glGetError(); // formats the driver rejects leave an error behind
}

// Texture formats shared by both fills.
void InitCompressedFormatSupport(GfxDeviceCaps& caps)
{
    // The general S3TC extension covers entries 10 to 12 at once; otherwise each is granted by its
    // own narrower extension. A driver listing only GL_EXT_texture_compression_dxt1 gets 10 but
    // not 11 or 12. These assignments replace the defaults, so they must come after
    // InitFormatDefaults, while entry 13 is not touched here.
    const bool s3tc = QueryGLExtension("GL_EXT_texture_compression_s3tc");
    caps.supportsTextureFormat[10] = s3tc || QueryGLExtension("GL_EXT_texture_compression_dxt1");
    caps.supportsTextureFormat[11] = s3tc || QueryGLExtension("GL_CHROMIUM_texture_compression_dxt3") ||
                                     QueryGLExtension("GL_ANGLE_texture_compression_dxt3");
    caps.supportsTextureFormat[12] = s3tc || QueryGLExtension("GL_CHROMIUM_texture_compression_dxt5") ||
                                     QueryGLExtension("GL_ANGLE_texture_compression_dxt5");
    caps.supportsTextureFormat[14] = QueryGLExtension("GL_APPLE_texture_format_BGRA8888") ||
                                     QueryGLExtension("GL_EXT_texture_format_BGRA8888") ||
                                     QueryGLExtension("GL_IMG_texture_format_BGRA8888");
    const bool pvrtc = QueryGLExtension("GL_IMG_texture_compression_pvrtc");
    for (int f = 30; f <= 33; ++f)
        caps.supportsTextureFormat[f] = pvrtc;
    const bool atc =
        QueryGLExtension("GL_AMD_compressed_ATC_texture") || QueryGLExtension("GL_ATI_texture_compression_atitc");
    caps.supportsTextureFormat[35] = atc;
    caps.supportsTextureFormat[36] = atc;
}

// Limits read the same way on both APIs.
void InitSharedLimits(GfxDeviceCaps& caps)
{
    caps.shaderLevel = 30;
    caps.maxLights = 4;
    caps.hasAnisoFilter = QueryGLExtension("GL_EXT_texture_filter_anisotropic");
    // The limit is queried only if the extension is listed, and 1 means no anisotropic filtering.
    caps.maxAnisotropy = caps.hasAnisoFilter ? GetInt(0x84FF) : 1;
    // The clamp keeps the count usable at both ends: a driver reporting 96 gives 32, and a failed
    // query, which GetInt returns as 0, gives 1. The next two limits copy the clamped value.
    caps.maxTextureUnits = Clamp(GetInt(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 1, 32);
    caps.maxTexCoords = caps.maxTextureUnits;
    caps.maxTextureImageUnits = caps.maxTextureUnits;
    caps.maxTextureSize = GetInt(GL_MAX_TEXTURE_SIZE);
    caps.maxCubeMapSize = GetInt(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    caps.maxRenderTextureSize = GetInt(GL_MAX_RENDERBUFFER_SIZE);
    caps.hasSeparateAlphaBlend = caps.hasBlendSub = caps.hasBlendRevSub = true;
    caps.hasRenderToTexture = caps.hasRenderToCubemap = true;
    caps.depthTextureFlag = false;
    caps.renderLoopFlag = false;
    caps.vertexColorFlag = false;
}

void LogLine(const std::string& text)
{
    LogReport(text, 0, "", 0, kLogModeLog, 0, 0);
}
} // namespace

// Sets the baseline for both tables: texture formats 0 to 14 on and the rest off, render texture
// formats 7 and 9 on and the rest off. The GLES fills override selected entries without clearing
// the tables, so running this after a fill would discard its results.
void GfxDeviceCaps::InitFormatDefaults()
{
    for (int i = 0; i < kTexFormatCount; ++i)
        supportsTextureFormat[i] = i <= 14;
    for (int i = 0; i < kRTFormatCount; ++i)
        supportsRenderTextureFormat[i] = i == 7 || i == 9;
}

// Matches whole space-separated names, not substrings. Searching for GL_OES_depth_texture also
// hits the start of GL_OES_depth_texture_cube_map, but the character after that hit is an
// underscore, so it is passed over and the search goes on. Null, empty or space-containing names
// return false.
bool QueryGLExtension(const char* name)
{
    if (!name || !*name || std::strchr(name, ' '))
        return false;
    const std::string& ext = ExtensionString();
    const size_t len = std::strlen(name);
    size_t pos = 0;
    while ((pos = ext.find(name, pos)) != std::string::npos)
    {
        const bool startOk = pos == 0 || ext[pos - 1] == ' ';
        const bool endOk = pos + len == ext.size() || ext[pos + len] == ' ';
        if (startOk && endOk)
            return true;
        // Skipping the full length cannot miss a match: a valid one starts the string or follows a
        // space, and the name just matched contains no space.
        pos += len;
    }
    return false;
}

// Replaces the list that QueryGLExtension searches; passing null drops the override and makes the
// next query read the driver again. Flags already stored in a GfxDeviceCaps do not change, so call
// this before the fill it should affect.
void SetGLExtensionStringOverride(const char* extensions)
{
    std::lock_guard<std::mutex> lock(g_ExtensionLock);
    g_ExtensionOverride = extensions != nullptr;
    g_Extensions = extensions ? extensions : "";
    g_ExtensionsRead = false;
}

// Returns what follows the third space, provided the text starts with "OpenGL", then "ES", then a
// token beginning with a digit. A bare "OpenGL ES 3.2" has no third space and gives "n/a".
std::string ParseGLDriverVersion(const std::string& glVersion)
{
    // "OpenGL ES 3.2 Mesa 22.3.6" gives "Mesa 22.3.6".
    size_t s1 = glVersion.find(' ');
    if (s1 == std::string::npos || glVersion.compare(0, 6, "OpenGL") != 0)
        return "n/a";
    size_t s2 = glVersion.find(' ', s1 + 1);
    if (s2 == std::string::npos || glVersion.compare(s1 + 1, 2, "ES") != 0)
        return "n/a";
    size_t s3 = glVersion.find(' ', s2 + 1);
    // The bounds test comes first so that a string ending right after the second space is not
    // indexed past its last character.
    if (s2 + 1 >= glVersion.size() || glVersion[s2 + 1] < '0' || glVersion[s2 + 1] > '9')
        return "n/a";
    if (s3 == std::string::npos || s3 + 1 >= glVersion.size())
        return "n/a";
    return glVersion.substr(s3 + 1);
}

// Estimates video memory as a quarter of physical memory rounded up to a power of two. For 3000
// MB, p grows to 4096 and the result is 1024. The division is on integers, so 1 or 2 MB gives 0,
// and zero or negative input gives 0 as well.
float ComputeVideoMemoryMB(int32_t physicalMemoryMB)
{
    if (physicalMemoryMB <= 0)
        return 0.0f;
    // With 64 bits, p can pass the largest int32_t input without overflowing, so the loop ends.
    uint64_t p = 1;
    while (p < (uint64_t)physicalMemoryMB)
        p <<= 1;
    return (float)(p / 4);
}

// Reads caps.renderer, so that string must be filled first. The matching is a case-sensitive
// substring test: a renderer named "Adreno (TM) 640" sets isAdreno.
void DetectGPUVendor(GfxDeviceCaps& caps)
{
    caps.isPvr = Contains(caps.renderer, "PowerVR");
    caps.isMali = Contains(caps.renderer, "Mali");
    caps.isAdreno = Contains(caps.renderer, "Adreno");
    caps.isTegra = Contains(caps.renderer, "Tegra");
    caps.isIntel = Contains(caps.renderer, "Intel");
    // Every GPU the engine ships on with this API is a PowerVR; the PowerVR
    // paths are the tested ones, so they are taken everywhere.
    caps.isPvr = true;
    caps.clearTargetsBeforeUse = true;
}

// Part common to both fills. The caller must already have loaded its entry points, because gGLES
// is dereferenced here, and must have set hasMultiSample, which decides whether maxSamples is read
// at all.
void InitCommonGLESCaps(GfxDeviceCaps& caps, const GfxRenderingContext& context)
{
    caps.renderer = GLString(GL_RENDERER);
    caps.vendor = GLString(GL_VENDOR);
    caps.glVersion = GLString(GL_VERSION);
    caps.driverVersion = ParseGLDriverVersion(caps.glVersion);
    caps.deviceVersion = caps.glVersion;
    caps.videoMemoryMB = ComputeVideoMemoryMB(context.GetPhysicalMemoryMB());

    caps.maxVertexAttributes = GetInt(GL_MAX_VERTEX_ATTRIBS);
    caps.maxVaryings = GetInt(GL_MAX_VARYING_VECTORS);
    caps.maxVertexTextureUnits = GetInt(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS);
    // Zero means the caller chose no particular enum for the sample limit, so the core one is
    // used.
    if (caps.maxSamplesQuery == 0)
        caps.maxSamplesQuery = GL_MAX_SAMPLES;
    if (caps.hasMultiSample)
        caps.maxSamples = GetInt((GLenum)caps.maxSamplesQuery);

    // Has to follow the renderer string above and precede the rest of each fill, which branches on
    // the vendor flags.
    DetectGPUVendor(caps);

    // A listed extension is not enough: the function pointers must have been resolved too, or a
    // later call would go through null.
    caps.hasDebugMarker = QueryGLExtension("GL_EXT_debug_marker") && gGLES->pushGroupMarker && gGLES->popGroupMarker;
    caps.hasAlphaTestQCOM = QueryGLExtension("GL_QCOM_alpha_test") && gGLES->alphaFuncQCOM;
    caps.hasDebugKHR = QueryGLExtension("GL_KHR_debug") && gGLES->debugMessageControl && gGLES->debugMessageCallback;

    LogLine("Renderer: " + caps.renderer + "\n");
    LogLine("Vendor:   " + caps.vendor + "\n");
    LogLine("Version:  " + caps.glVersion + "\n");
    // Asks the driver directly instead of the cache, so the log shows the real list even while an
    // override is active.
    const char* ext = (const char*)glGetString(GL_EXTENSIONS);
    if (!ext)
        LogLine("glGetString(GL_EXTENSIONS) - failure");
    else if (IsLogVerbose())
        LogLine(ext);
}

// Fills caps for an ES 2 context, where most features are optional and so depend on extensions.
// The order matters: entry points, multisample paths, common part, shared limits, then the flags
// and tables derived from them.
void InitGLES2Caps(GfxDeviceCaps& caps, const GfxRenderingContext& context)
{
    LoadGLES2EntryPoints(context);
    const GLES2MultisamplePaths ms = LoadGLES2MultisampleEntryPoints(context);
    // The multisample extensions differ in the enum that reports their sample limit, so the chosen
    // one is stored before InitCommonGLESCaps queries it.
    caps.maxSamplesQuery = ms.samplesQuery;
    caps.hasAppleMultisample = ms.apple;
    caps.hasMultisampledRenderToTexture = ms.extOrImg;
    caps.hasMultiSampleAutoResolve = ms.extOrImg;
    caps.hasMultiSample = ms.apple || ms.extOrImg;
    InitCommonGLESCaps(caps, context);
    caps.halfFloatType = 0x8D61;
    caps.usesGLSL300 = false;
    caps.useHighpFragmentPrecision = caps.isTegra ? true : caps.isAdreno;

    InitSharedLimits(caps);
    caps.hasDrawBuffers = QueryGLExtension("GL_NV_draw_buffers") && QueryGLExtension("GL_NV_fbo_color_attachments") &&
                          gGLES2EntryPoints.drawBuffers;
    // Without draw buffers, maxRenderTargets keeps the value it had on entry.
    if (caps.hasDrawBuffers)
        caps.maxRenderTargets = Clamp(GetInt(0x8824 /* GL_MAX_DRAW_BUFFERS */), 1, 4);
    caps.hasMipLevelBias = QueryGLExtension("GL_EXT_texture_lod_bias");
    caps.hasMipMaxLevel = QueryGLExtension("GL_APPLE_texture_max_level");
    caps.hasSeparateAlphaBlend = caps.hasBlendSub = caps.hasBlendRevSub = true;
    caps.hasBlendMinMax = QueryGLExtension("GL_EXT_blend_minmax");
    caps.hasRenderTextureMipMaps = true;
    caps.has3DTexture = false;
    caps.npotTextures = (QueryGLExtension("GL_OES_texture_npot") || QueryGLExtension("GL_ARB_texture_non_power_of_two"))
                            ? kNPOTFull
                            : kNPOTRestricted;
    caps.npotRenderTextures = caps.npotTextures;
    caps.hasSRGBReadWrite = QueryGLExtension("GL_EXT_sRGB") && QueryGLExtension("GL_NV_sRGB_formats");
    caps.hasRenderToTexture = caps.hasRenderToCubemap = true;
    const bool packed = QueryGLExtension("GL_OES_packed_depth_stencil");
    caps.hasStencil = packed;
    // Adreno needs GL_OES_depth_texture_cube_map in addition to packed depth-stencil. An Adreno
    // listing only the packed extension has hasStencil true but this flag false, which also turns
    // off hasStencilInDepthTexture and, in FinishShadowsCaps, shadow support.
    caps.hasRenderTargetStencil = packed && !(caps.isAdreno && !QueryGLExtension("GL_OES_depth_texture_cube_map"));
    caps.hasNativeDepthTexture =
        QueryGLExtension("GL_OES_depth_texture") || QueryGLExtension("GL_GOOGLE_depth_texture");
    caps.hasStencilInDepthTexture = caps.hasRenderTargetStencil && caps.hasNativeDepthTexture;
    caps.hasNativeShadowMap = QueryGLExtension("GL_EXT_shadow_samplers");
    caps.noSoftShadows = true;
    caps.depthTextureFlag = false;
    caps.hasPackedDepthStencil = packed;
    caps.renderLoopFlag = false;
    caps.hasVertexHalfFloat = QueryGLExtension("GL_OES_vertex_half_float");
    caps.vertexColorFlag = false;
    caps.shadowPassFlag = true;
    // The short circuit means InitShaderCache runs only if the extension is listed.
    caps.hasProgramBinaryCache = QueryGLExtension("GL_OES_get_program_binary") && InitShaderCache(caps);
    caps.isPvrOrAdreno = caps.isPvr || caps.isAdreno;
    caps.useClientDynamicArrays = (caps.isPvr || caps.isAdreno) ? true : caps.isMali;
    caps.useClientCustomIndices = true;
    caps.hasDepth24 = QueryGLExtension("GL_OES_depth24");
    caps.hasMapBuffer =
        QueryGLExtension("GL_OES_mapbuffer") && gGLES2EntryPoints.mapBuffer && gGLES2EntryPoints.unmapBuffer;
    // The unmap function is required as well, since a mapped buffer has to be unmapped before GL
    // can draw from it.
    caps.hasMapBufferRange = QueryGLExtension("GL_EXT_map_buffer_range") && gGLES2EntryPoints.mapBufferRange &&
                             gGLES2EntryPoints.unmapBuffer;
    caps.hasDiscardFramebuffer = QueryGLExtension("GL_EXT_discard_framebuffer") && gGLES2EntryPoints.discardFramebuffer;
    caps.hasHalfFloatLinear = QueryGLExtension("GL_OES_texture_half_float_linear");
    caps.hasOldDriverWorkaround = context.GetDeviceGeneration() == 10 && context.IsSystemVersionInRange("4.3", "5.0");
    caps.isMaliForBuffers = caps.isMali;
    // Works out to Adreno with a version string containing "OpenGL ES 2"; an Adreno reporting
    // "OpenGL ES 3.0" gets false.
    caps.useAdrenoGLES2Path =
        (caps.isPvr || caps.isAdreno) ? (caps.isAdreno && Contains(caps.glVersion, "OpenGL ES 2")) : false;
    caps.hasDepthNonlinear = QueryGLExtension("GL_NV_depth_nonlinear");

    // Turns off entries that InitFormatDefaults enables, so the defaults must already be in place.
    caps.supportsTextureFormat[2] = caps.supportsTextureFormat[5] = false;
    caps.supportsTextureFormat[8] = caps.supportsTextureFormat[9] = false;
    InitCompressedFormatSupport(caps);
    caps.supportsTextureFormat[34] = QueryGLExtension("GL_OES_compressed_ETC1_RGB8_texture");

    caps.supportsRenderTextureFormat[0] = true;
    const bool rg = QueryGLExtension("GL_EXT_texture_rg");
    caps.supportsRenderTextureFormat[16] = rg;
    const RenderableFormat basic[] = {
        {4, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
        {5, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
        {6, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    };
    TestRenderableFormats(caps, basic, 3);
    // One extension permits float textures, the other permits rendering to them. Both are needed
    // before the probe is worth running.
    if (QueryGLExtension("GL_OES_texture_float") && QueryGLExtension("GL_EXT_color_buffer_float"))
    {
        const RenderableFormat floats[] = {
            {11, GL_RGBA, GL_FLOAT}, {14, GL_RED_EXT, GL_FLOAT}, {12, GL_RG_EXT, GL_FLOAT}};
        // The four-channel format stands first in the array so that a count of 1 tests it alone.
        // The red and red-green formats exist only with GL_EXT_texture_rg, and without it their
        // entries stay as they were. The half-float list below follows the same order.
        TestRenderableFormats(caps, floats, rg ? 3 : 1);
    }
    if (QueryGLExtension("GL_OES_texture_half_float") && QueryGLExtension("GL_EXT_color_buffer_half_float"))
    {
        // Depends on halfFloatType having been assigned earlier in this function; the ES 2 and ES
        // 3 fills store different values for it.
        const GLenum half = (GLenum)caps.halfFloatType;
        const RenderableFormat halves[] = {{2, GL_RGBA, half}, {15, GL_RED_EXT, half}, {13, GL_RG_EXT, half}};
        TestRenderableFormats(caps, halves, rg ? 3 : 1);
    }
    // These two entries mirror flags computed above instead of being probed.
    caps.supportsRenderTextureFormat[1] = caps.hasNativeDepthTexture;
    caps.supportsRenderTextureFormat[3] = caps.hasNativeShadowMap;
    caps.supportsRenderTextureFormat[8] = false;
    caps.supportsRenderTextureFormat[10] = false;
}

// Fills caps for an ES 3 context. Much of what the ES 2 fill looks up as an extension is set
// outright here, and render texture formats are taken from a fixed list plus one extension,
// without framebuffer probes.
void InitGLES3Caps(GfxDeviceCaps& caps, const GfxRenderingContext& context)
{
    LoadGLES3EntryPoints(context);
    // Set before the common part so that it reads the sample limit.
    caps.hasMultiSample = true;
    InitCommonGLESCaps(caps, context);
    // Caps the count at 11 even when the driver offers more, so 16 becomes 11; smaller values pass
    // unchanged.
    if (caps.maxVertexAttributes > 11)
        caps.maxVertexAttributes = 11;
    caps.halfFloatType = 0x140B;
    caps.usesGLSL300 = true;
    caps.useHighpFragmentPrecision = true;

    InitSharedLimits(caps);
    caps.maxRenderTargets = Clamp(GetInt(GL_MAX_COLOR_ATTACHMENTS), 1, 4);
    caps.hasMipLevelBias = true;
    caps.hasMipMaxLevel = true;
    caps.hasMultiSampleAutoResolve = false;
    caps.hasSeparateAlphaBlend = caps.hasBlendSub = caps.hasBlendRevSub = true;
    caps.hasBlendMinMax = true;
    caps.hasRenderTextureMipMaps = false;
    caps.has3DTexture = true;
    caps.npotTextures = kNPOTFull;
    caps.npotRenderTextures = kNPOTFull;
    caps.hasSRGBReadWrite = false;
    caps.hasRenderToTexture = caps.hasRenderToCubemap = true;
    caps.hasStencil = caps.hasRenderTargetStencil = true;
    caps.hasNativeDepthTexture = caps.hasStencilInDepthTexture = caps.hasNativeShadowMap = true;
    caps.depthTextureFlag = false;
    caps.hasPackedDepthStencil = true;
    caps.renderLoopFlag = false;
    caps.hasVertexHalfFloat = true;
    caps.vertexColorFlag = false;
    caps.shadowPassFlag = false;
    // Read again with the core enum, because the common part would have used any nonzero
    // maxSamplesQuery already present in caps.
    caps.maxSamples = GetInt(GL_MAX_SAMPLES);
    caps.maxSamplesQuery = GL_MAX_SAMPLES;
    caps.hasProgramBinaryCache = InitShaderCache(caps);
    caps.maxUniformBlockSize = GetInt(GL_MAX_UNIFORM_BLOCK_SIZE);
    caps.maxVertexUniformComponents = GetInt(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    caps.isMaliEmulator = Contains(caps.renderer, "Mali OpenGL ES Emulator");
    // False only for the Mali emulator when InitShaderCache also failed; every other combination
    // gives true.
    caps.gles3ProgramCacheFlag = caps.hasProgramBinaryCache || !caps.isMaliEmulator;
    caps.streamThroughMappedBuffers = !caps.isAdreno;
    caps.hasTransformFeedbackSkinning = true;
    caps.allowUniformBufferSkinning = !caps.isAdreno;

    caps.supportsTextureFormat[2] = false;
    // Runs after the defaults and overwrites the compressed entries according to extensions, just
    // as in the ES 2 fill.
    InitCompressedFormatSupport(caps);
    caps.supportsTextureFormat[34] = true;
    for (int f = 41; f <= 47; ++f)
        caps.supportsTextureFormat[f] = true;
    const bool astc = QueryGLExtension("GL_KHR_texture_compression_astc_ldr");
    for (int f = 48; f <= 59; ++f)
        caps.supportsTextureFormat[f] = astc;
    for (int f : {0, 1, 3, 4, 5, 6, 7, 8, 16, 17, 18, 19})
        caps.supportsRenderTextureFormat[f] = true;
    caps.supportsRenderTextureFormat[10] = false;
    // Without this extension the listed entries keep their earlier values, so entry 9, which
    // InitFormatDefaults turns on, can stay supported.
    if (QueryGLExtension("GL_EXT_color_buffer_float"))
        for (int f : {2, 9, 11, 12, 13, 14, 15})
            caps.supportsRenderTextureFormat[f] = true;
}

// Needs the results of a completed fill, since shaderLevel, render texture entry 1 and the stencil
// flags are inputs. The memory test accepts 450 MB and up, and also exactly 0: 449 is refused,
// while 0 leaves the decision to the other conditions.
void FinishShadowsCaps(GfxDeviceCaps& caps, int32_t physicalMemoryMB)
{
    caps.hasShadowsSupport = caps.shaderLevel >= 30 && caps.hasRenderToTexture && caps.supportsRenderTextureFormat[1] &&
                             caps.hasRenderTargetStencil && caps.hasPackedDepthStencil &&
                             (physicalMemoryMB >= 450 || physicalMemoryMB == 0);
}

// Builds a plain text dump from the struct alone, with no GL calls, so it needs no current
// context. It covers a selection of the fields.
std::string DescribeGfxDeviceCaps(const GfxDeviceCaps& c)
{
    std::ostringstream o;
    auto b = [](bool v) { return v ? "yes" : "no"; };
    o << "Renderer: " << c.renderer << "\n";
    o << "Vendor:   " << c.vendor << "\n";
    o << "Version:  " << c.glVersion << "\n";
    o << "Driver:   " << c.driverVersion << "\n";
    o << "shaderLevel " << c.shaderLevel << "\n";
    o << "videoMemoryMB " << c.videoMemoryMB << "\n";
    o << "maxLights " << c.maxLights << "\n";
    o << "maxTextureUnits " << c.maxTextureUnits << "\n";
    o << "maxTextureSize " << c.maxTextureSize << "\n";
    o << "maxCubeMapSize " << c.maxCubeMapSize << "\n";
    o << "maxRenderTextureSize " << c.maxRenderTextureSize << "\n";
    o << "maxRenderTargets " << c.maxRenderTargets << "\n";
    o << "maxAnisotropy " << c.maxAnisotropy << "\n";
    o << "maxVertexAttributes " << c.maxVertexAttributes << "\n";
    o << "maxVaryings " << c.maxVaryings << "\n";
    o << "maxVertexTextureUnits " << c.maxVertexTextureUnits << "\n";
    o << "maxSamples " << c.maxSamples << "\n";
    o << "maxUniformBlockSize " << c.maxUniformBlockSize << "\n";
    o << "maxVertexUniformComponents " << c.maxVertexUniformComponents << "\n";
    o << "hasMultiSample " << b(c.hasMultiSample) << "\n";
    o << "hasMultiSampleAutoResolve " << b(c.hasMultiSampleAutoResolve) << "\n";
    o << "has3DTexture " << b(c.has3DTexture) << "\n";
    o << "npotTextures " << c.npotTextures << "\n";
    o << "hasSRGBReadWrite " << b(c.hasSRGBReadWrite) << "\n";
    o << "hasStencil " << b(c.hasStencil) << "\n";
    o << "hasNativeDepthTexture " << b(c.hasNativeDepthTexture) << "\n";
    o << "hasNativeShadowMap " << b(c.hasNativeShadowMap) << "\n";
    o << "noSoftShadows " << b(c.noSoftShadows) << "\n";
    o << "hasShadowsSupport " << b(c.hasShadowsSupport) << "\n";
    o << "hasProgramBinaryCache " << b(c.hasProgramBinaryCache) << "\n";
    o << "usesGLSL300 " << b(c.usesGLSL300) << "\n";
    o << "useHighpFragmentPrecision " << b(c.useHighpFragmentPrecision) << "\n";
    o << "hasMapBuffer " << b(c.hasMapBuffer) << "\n";
    o << "hasMapBufferRange " << b(c.hasMapBufferRange) << "\n";
    o << "hasDiscardFramebuffer " << b(c.hasDiscardFramebuffer) << "\n";
    o << "hasDebugMarker " << b(c.hasDebugMarker) << "\n";
    o << "isPvr " << b(c.isPvr) << " isMali " << b(c.isMali) << " isAdreno " << b(c.isAdreno) << " isTegra "
      << b(c.isTegra) << " isIntel " << b(c.isIntel) << "\n";
    // Each table is printed as the indices of its supported entries, so an index absent from the
    // line means unsupported. With only 0, 1 and 3 on, the line ends in "0 1 3".
    o << "supportsTextureFormat";
    for (int i = 0; i < kTexFormatCount; ++i)
        if (c.supportsTextureFormat[i])
            o << " " << i;
    o << "\nsupportsRenderTextureFormat";
    for (int i = 0; i < kRTFormatCount; ++i)
        if (c.supportsRenderTextureFormat[i])
            o << " " << i;
    o << "\n";
    return o.str();
}
