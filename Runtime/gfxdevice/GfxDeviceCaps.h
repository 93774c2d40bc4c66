#pragma once
// The process-wide capability record, filled once from the OpenGL ES context
// when the device is created. Everything else reads it to decide what it may do.
#include <cstdint>
#include <string>

class GfxRenderingContext;

enum
{
    kTexFormatCount = 60,
    kRTFormatCount = 21,
};

enum NPOTSupport
{
    kNPOTNone = 0,
    kNPOTRestricted = 1,
    kNPOTFull = 2,
};

struct GfxDeviceCaps
{
    std::string renderer;
    std::string vendor;
    std::string glVersion;
    std::string deviceVersion;
    std::string driverVersion;
    int32_t vendorId = 0;
    int32_t rendererId = 0;
    int32_t shaderLevel = 20;
    float videoMemoryMB = 16;
    int32_t maxLights = 8;
    int32_t maxAnisotropy = 1;
    int32_t maxTextureUnits = 8;
    int32_t maxTexCoords = 1;
    int32_t maxTextureImageUnits = 1;
    int32_t maxTextureSize = 256;
    int32_t maxCubeMapSize = 64;
    int32_t maxRenderTextureSize = 128;
    int32_t maxRenderTargets = 1;
    bool hasAnisoFilter = false;
    bool hasMipLevelBias = false;
    bool hasMipMaxLevel = false;
    bool shaderRuntimeFlag = true;
    bool hasMultiSample = false;
    bool hasMultiSampleAutoResolve = false;
    bool hasSeparateAlphaBlend = false;
    bool hasBlendSub = false;
    bool hasBlendRevSub = false;
    bool hasBlendMinMax = false;
    bool hasRenderTextureMipMaps = false;
    bool supportsTextureFormat[kTexFormatCount];
    bool supportsRenderTextureFormat[kRTFormatCount];
    bool has3DTexture = false;
    int32_t npotTextures = kNPOTNone;
    int32_t npotRenderTextures = kNPOTNone;
    bool compressedTextureFlag = false;
    bool hasSRGBReadWrite = false;
    bool hasComputeShader = false;
    bool hasInstancing = false;
    bool clearRenderTargetFlag = true;
    bool hasRenderToTexture = false;
    bool hasRenderToCubemap = false;
    bool hasStencil = false;
    bool hasRenderTargetStencil = false;
    bool hasNativeDepthTexture = false;
    bool hasStencilInDepthTexture = false;
    bool hasNativeShadowMap = false;
    // The "SHADOWCOLLECTOR" pass type; no device here has it, so directional
    // shadows always use one split.
    bool hasShadowCollectorPass = false;
    // Soft shadows ruled out (the ES 2.0 device).
    bool noSoftShadows = false;
    bool depthTextureFlag = true;
    bool clearTargetsBeforeUse = false;
    bool hasPackedDepthStencil = false;
    bool renderLoopFlag = true;
    bool hasVertexHalfFloat = false;
    // Draws whose pass reads tangents are not dynamically batched.
    bool noDynamicBatchingWithTangents = false;
    bool vertexColorFlag = false;
    bool shaderVariantFlag = true;
    bool hasShadowsSupport = false;
    bool hasSparseTextures = false;
    bool shadowPassFlag = false;
    int32_t maxVertexAttributes = 0;
    int32_t maxVaryings = 0;
    int32_t maxSamples = 0;
    int32_t maxVertexTextureUnits = 0;
    int32_t maxSamplesQuery = 0;
    int32_t halfFloatType = 0;
    bool isPvr = false;
    bool isMali = false;
    bool isAdreno = false;
    bool isTegra = false;
    bool isIntel = false;
    bool hasProgramBinaryCache = false;
    bool usesGLSL300 = false;
    bool hasDebugMarker = false;
    bool useHighpFragmentPrecision = false;
    bool hasAlphaTestQCOM = false;
    bool hasDebugKHR = false;
    bool isPvrOrAdreno = false;
    bool useClientDynamicArrays = false;
    bool useClientCustomIndices = false;
    bool hasDepth24 = false;
    bool hasMapBuffer = false;
    bool hasMapBufferRange = false;
    bool hasDiscardFramebuffer = false;
    bool hasHalfFloatLinear = false;
    bool hasAppleMultisample = false;
    bool hasMultisampledRenderToTexture = false;
    bool hasOldDriverWorkaround = false;
    bool isMaliForBuffers = false;
    bool useAdrenoGLES2Path = false;
    bool hasDepthNonlinear = false;
    bool hasDrawBuffers = false;
    int32_t maxUniformBlockSize = 0;
    int32_t maxVertexUniformComponents = 0;
    bool gles3ProgramCacheFlag = false;
    bool streamThroughMappedBuffers = false;
    bool hasTransformFeedbackSkinning = false;
    bool allowUniformBufferSkinning = false;
    bool isMaliEmulator = false;
    // Font textures keep a CPU copy (readable; glyphs written into the image
    // and applied) instead of direct sub-image uploads. The OpenGL ES
    // devices leave it off.
    bool fontTexturesKeepCPUCopy = false;

    GfxDeviceCaps() { InitFormatDefaults(); }
    void ResetToDefaults() { *this = GfxDeviceCaps(); }

private:
    void InitFormatDefaults();
};

// The one record of the process.
extern GfxDeviceCaps gGraphicsCaps;

// Whether the name is one word of the GL_EXTENSIONS string (read once).
bool QueryGLExtension(const char* name);
// Tests only: answer extension queries from this text instead of the driver's
// (null returns to the driver's string).
void SetGLExtensionStringOverride(const char* extensions);

// Pure helpers of the fill, exposed for tests.
std::string ParseGLDriverVersion(const std::string& glVersion);
float ComputeVideoMemoryMB(int32_t physicalMemoryMB);
void DetectGPUVendor(GfxDeviceCaps& caps);

// The fills read the current context's GL and the machine facts the shell's
// context answers.
void InitCommonGLESCaps(GfxDeviceCaps& caps, const GfxRenderingContext& context);
void InitGLES2Caps(GfxDeviceCaps& caps, const GfxRenderingContext& context);
void InitGLES3Caps(GfxDeviceCaps& caps, const GfxRenderingContext& context);
void FinishShadowsCaps(GfxDeviceCaps& caps, int32_t physicalMemoryMB);

// Prints the capability values (the gfxcaps tool and diagnostics).
std::string DescribeGfxDeviceCaps(const GfxDeviceCaps& caps);
