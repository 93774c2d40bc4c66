#include "Runtime/gfxdevice/GfxDevice.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/Thread.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GfxDeviceGLES.h"
#include "Runtime/gfxdevice/GlslGpuProgramGLES.h"
#include "platform/linux/RenderingContext.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace
{
// Identifiers 1 to 10 are never issued.
std::atomic<uint32_t> g_TextureIDCounter{10};
std::atomic<uint32_t> g_ComputeBufferIDCounter{0};

std::mutex g_TextureMapLock;
std::unordered_map<TextureID, intptr_t>* g_TextureMap = nullptr;

GfxDevice* g_CurrentDevice = nullptr;
GfxDevice* g_RenderThreadDevice = nullptr;
ThreadID g_RenderThread{};
bool g_RenderThreadKnown = false;
int g_ThreadingMode = 0;
std::atomic<PluginRenderEventHook> g_PluginRenderEventHook{nullptr};

std::unordered_map<TextureID, intptr_t>& TextureMap()
{
    if (!g_TextureMap)
        g_TextureMap = new std::unordered_map<TextureID, intptr_t>();
    return *g_TextureMap;
}

void MultiplyDirection3x3(const Matrix4x4f& m, const float v[3], float out[3])
{
    for (int r = 0; r < 3; ++r)
        out[r] = m.Get(r, 0) * v[0] + m.Get(r, 1) * v[1] + m.Get(r, 2) * v[2];
}
} // namespace

GfxDevice::GfxDevice()
{
    for (const BuiltinShaderParamIndices*& p : m_BuiltinParamIndices)
        p = &m_DefaultBuiltinParamIndices;
    std::lock_guard<std::mutex> lock(g_TextureMapLock);
    TextureMap();
}

GfxDevice::~GfxDevice() = default;

void GfxDevice::SetInvertProjectionMatrix(bool enable)
{
    if (enable == m_InvertProjectionMatrix)
        return;
    m_InvertProjectionMatrix = enable;
    m_BuiltinParamValues.vectors[kShaderVecProjectionParams][0] = enable ? -1.0f : 1.0f;
    Matrix4x4f& proj = m_BuiltinParamValues.matrices[kShaderMatProj];
    proj[5] = -proj[5];
    proj[13] = -proj[13];
}

void GfxDevice::RecordSetBlendState() { ErrorString("GfxDevice does not support recording"); }
void GfxDevice::RecordSetMaterial() { ErrorString("GfxDevice does not support recording"); }
void GfxDevice::RecordSetColor() { ErrorString("GfxDevice does not support recording"); }
void GfxDevice::RecordEnableFog() { ErrorString("GfxDevice does not support recording"); }

void GfxDevice::SetWorldMatrixAndType(const float matrix[16], int type)
{
    SetWorldMatrix(matrix);
    SetNormalizationBackface(type & 3, ((type >> 2) & 1) != 0);
}

void GfxDevice::SetInverseScale(float invScale)
{
    float* s = m_BuiltinParamValues.instanceScale;
    s[0] = s[1] = s[2] = 0.0f;
    s[3] = invScale;
}

void GfxDevice::SetMaterialProperties(const MaterialPropertyEntry* entries, size_t entryCount, const float* values,
                                      size_t valueCount)
{
    m_MaterialProperties.assign(entries, entries + (entries ? entryCount : 0));
    m_MaterialValues.assign(values, values + (values ? valueCount : 0));
}

void GfxDevice::IssuePluginEvent(int eventId)
{
    if (PluginRenderEventHook hook = g_PluginRenderEventHook.load())
        if (IsGfxDevice())
            hook(eventId);
}

void SetPluginRenderEventHook(PluginRenderEventHook hook)
{
    g_PluginRenderEventHook.store(hook);
}

Matrix4x4f CalculateGPUProjectionMatrix(const GfxDevice& device, const Matrix4x4f& m, bool renderIntoTexture)
{
    if (device.UsesOpenGLTextureCoords())
        return m;
    Matrix4x4f r = m;
    if (renderIntoTexture)
        for (int col = 0; col < 4; ++col)
            r.Get(1, col) = -r.Get(1, col);
    for (int col = 0; col < 4; ++col)
        r.Get(2, col) = 0.5f * r.Get(2, col) + 0.5f * r.Get(3, col);
    return r;
}

GpuProgram* GfxDevice::CreateGpuProgram(const std::string& source, CreateGpuProgramOutput& output)
{
    return CreateGpuProgramForRenderer(source, output, m_Renderer);
}

TextureID GfxDevice::CreateTextureID()
{
    return g_TextureIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    return g_ComputeBufferIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

void GfxDevice::RegisterExternalTexture(TextureID texture, intptr_t nativeTexture)
{
    std::lock_guard<std::mutex> lock(g_TextureMapLock);
    TextureMap()[texture] = nativeTexture;
}

intptr_t GfxDevice::GetNativeTexturePointer(TextureID texture)
{
    std::lock_guard<std::mutex> lock(g_TextureMapLock);
    auto it = TextureMap().find(texture);
    return it == TextureMap().end() ? 0 : it->second;
}

int GfxDevice::GetNativeTextureID(TextureID texture)
{
    return (int)GetNativeTexturePointer(texture);
}

bool GfxDevice::IsRenderTargetSizeSupported(int width, int height) const
{
    return width <= gGraphicsCaps.maxRenderTextureSize && height <= gGraphicsCaps.maxRenderTextureSize;
}

void GfxDevice::SaveDrawStats()
{
    m_SavedStats.CopyDrawStats(m_Stats);
    m_SavedStats.CopyClientStats(m_Stats);
}

void GfxDevice::RestoreDrawStats()
{
    m_Stats.CopyDrawStats(m_SavedStats);
    m_Stats.CopyClientStats(m_SavedStats);
}

void GfxDevice::AddBatchingStats(int batchedTris, int batchedVerts, int batchedCalls)
{
    m_Stats.AddBatch(batchedCalls, batchedTris, batchedVerts);
}

void GfxDevice::SetupVertexLightParams(int light, const GfxVertexLight& data)
{
    if (light < 0 || light > 3)
        return;
    BuiltinShaderParamValues& p = m_BuiltinParamValues;
    const Matrix4x4f& view = p.matrices[kShaderMatView];
    p.SetVector(kShaderVecLightColor0 + light, data.color);

    float* pos = p.vectors[kShaderVecLightPosition0 + light];
    if (data.type == 1)
    {
        float d[3];
        MultiplyDirection3x3(view, data.position, d);
        pos[0] = -d[0];
        pos[1] = -d[1];
        pos[2] = -d[2];
        pos[3] = 0.0f;
    }
    else
    {
        float d[3];
        MultiplyDirection3x3(view, data.position, d);
        pos[0] = d[0] + view.Get(0, 3);
        pos[1] = d[1] + view.Get(1, 3);
        pos[2] = d[2] + view.Get(2, 3);
        pos[3] = 1.0f;
    }

    const float rangeSq = data.range * data.range;
    if (!(data.spotAngle > 0.0f))
    {
        p.SetVector(kShaderVecSpotDirection0 + light, 0, 0, 1, 0);
        p.SetVector(kShaderVecLightAtten0 + light, -1, 1, data.quadAtten, rangeSq);
        return;
    }
    float d[3];
    MultiplyDirection3x3(view, data.spotDirection, d);
    p.SetVector(kShaderVecSpotDirection0 + light, -d[0], -d[1], -d[2], 0);
    const float a = data.spotAngle / 360.0f * 2.0f * 3.14159265358979f;
    const float c = std::cos(a / 2.0f);
    const float diff = std::cos(a / 4.0f) - c;
    p.SetVector(kShaderVecLightAtten0 + light, c, diff != 0.0f ? 1.0f / diff : 1.0f, data.quadAtten, rangeSq);
}

void GfxDevice::ApplyTextureBinding(int unit, int samplerUnit, const TextureBindingRecord& record)
{
    GfxDevice& device = GetRealGfxDevice();
    const int dimension = (int)(record.flags & 0xF);
    device.SetTexture(kShaderFragment, unit, samplerUnit, record.textureID, dimension, record.mipBias);
    if (unit < 8)
        device.SetTextureTransform(unit, dimension, (int)((record.flags >> 4) & 0xF), (record.flags & 0x100) != 0,
                                   record.matrix);
}

int GfxThreadableDevice::CreateShaderParameters(GpuProgram* program, int fogMode, ProgramParameters* params)
{
    if (!program || program->GetType() != kGpuProgramGLSLES)
        return 0;
    return GlslGpuProgramGLES::CreateFogVariant(static_cast<GlslGpuProgramGLES&>(*program), fogMode, params);
}

void GfxThreadableDevice::SetShadersMainThread()
{
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

GfxDevice& GetGfxDevice() { return *g_CurrentDevice; }
GfxDevice* CurrentGfxDevice() { return g_CurrentDevice; }
bool IsGfxDevice() { return g_CurrentDevice != nullptr; }
void SetGfxDevice(GfxDevice* device) { g_CurrentDevice = device; }
GfxDevice* RealGfxDevice() { return g_RenderThreadDevice ? g_RenderThreadDevice : g_CurrentDevice; }
GfxDevice& GetRealGfxDevice() { return *RealGfxDevice(); }
void SetRealGfxDevice(GfxDevice* device)
{
    g_RenderThreadDevice = device;
    ClaimRealGfxDeviceThread();
}

void ClaimRealGfxDeviceThread()
{
    g_RenderThread = CurrentThreadID();
    g_RenderThreadKnown = true;
}

bool IsRealGfxDeviceThread()
{
    return g_RenderThreadKnown && EqualThreadID(g_RenderThread, CurrentThreadID());
}

void DestroyRealGfxDevice()
{
    GfxDevice* device = g_RenderThreadDevice;
    g_RenderThreadDevice = nullptr;
    KAVRA_DELETE(device, kMemGfxThread);
}

void SetGfxThreadingMode(int mode) { g_ThreadingMode = mode; }
int GetGfxThreadingMode() { return g_ThreadingMode; }

GfxDevice* CreateRealGfxDevice(int deviceType)
{
    switch (deviceType)
    {
    case kGfxRendererOpenGLES20:
        if (!AcquireRenderingContext())
            return nullptr;
        PrepareRenderingContext();
        InitGLES2Caps(gGraphicsCaps);
        return CreateGfxDeviceGLES20();
    case kGfxRendererOpenGLES30:
        if (!AcquireRenderingContext())
            return nullptr;
        PrepareRenderingContext();
        InitGLES3Caps(gGraphicsCaps);
        return CreateGfxDeviceGLES30();
    default:
        // Metal and anything else: not on this platform.
        return nullptr;
    }
}

GfxDevice* CreateGfxDevice(int deviceType, uint32_t flags, size_t commandBufferSize, void* options)
{
    (void)flags;
    (void)commandBufferSize;
    (void)options;
    return CreateRealGfxDevice(deviceType);
}

bool InitializeGfxDevice()
{
    const int api = GetSelectedRenderingAPI();
    int type = kGfxRendererNull;
    if (api == kRenderingAPIGLES2)
        type = kGfxRendererOpenGLES20;
    else if (api == kRenderingAPIGLES3)
        type = kGfxRendererOpenGLES30;
    else if (api == kRenderingAPIMetal)
        type = kGfxRendererMetal;
    // Always the real device, created directly on this thread.
    GfxDevice* device = CreateGfxDevice(type, kGfxCreateDirectDevice, 0, nullptr);
    SetGfxDevice(device);
    FinishShadowsCaps(gGraphicsCaps);
    return device != nullptr;
}

void DestroyGfxDevice()
{
    GfxDevice* device = g_CurrentDevice;
    g_CurrentDevice = nullptr;
    KAVRA_DELETE(device, kMemGfxDevice);
}

std::string GetGraphicsUnsupportedReason()
{
    return std::string();
}
