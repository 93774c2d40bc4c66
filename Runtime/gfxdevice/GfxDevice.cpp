/*
 * Implements the renderer-independent part of the graphics device: built-in shader values, the
 * process-wide device pointers, texture and buffer identifiers, simple shapes, and the merging of
 * several meshes into one draw. A batch runs as begin, mesh calls, end, and gathers its data in
 * file-level records shared by all devices, so at most one static and one dynamic batch can be
 * open at a time. Static batches collect only indices and draw from the caller's VBO, while
 * dynamic ones write world-space vertices into a chunk of the dynamic VBO. The texture map has a
 * lock and the counters and plugin hook are atomic; the device pointers and batch records have no
 * synchronisation.
 */
#include "Runtime/gfxdevice/GfxDevice.h"

#include "Runtime/foundation/math/VertexTransform.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/Thread.h"
#include "Runtime/foundation/TimeUtilities.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"

#include <algorithm>
#include <cstring>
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
// Tells a claimed thread from the initial value of g_RenderThread, which by itself does not show
// whether a thread was ever recorded.
bool g_RenderThreadKnown = false;
int g_ThreadingMode = 0;
std::atomic<PluginRenderEventHook> g_PluginRenderEventHook{nullptr};

// Call with g_TextureMapLock held, since both the creation on first use and the returned map are
// unprotected.
std::unordered_map<TextureID, intptr_t>& TextureMap()
{
    if (!g_TextureMap)
        g_TextureMap = new std::unordered_map<TextureID, intptr_t>();
    return *g_TextureMap;
}

// Uses only the upper-left 3x3 part, so translation has no effect. out must not overlap v, because
// v is read again after out[0] is written.
void MultiplyDirection3x3(const Matrix4x4f& m, const float v[3], float out[3])
{
    for (int r = 0; r < 3; ++r)
        out[r] = m.Get(r, 0) * v[0] + m.Get(r, 1) * v[1] + m.Get(r, 2) * v[2];
}
} // namespace

GfxDevice::GfxDevice()
{
    // Every slot gets a valid default, so the pointers can be followed before a shader supplies
    // its own indices.
    for (const BuiltinShaderParamIndices*& p : m_BuiltinParamIndices)
        p = &m_DefaultBuiltinParamIndices;
    std::lock_guard<std::mutex> lock(g_TextureMapLock);
    TextureMap();
}

GfxDevice::~GfxDevice() = default;

void GfxDevice::SetInvertProjectionMatrixImpl(bool enable)
{
    // The sign changes below are a toggle, so repeating them for an unchanged setting would undo
    // the flip.
    if (enable == m_InvertProjectionMatrix)
        return;
    m_InvertProjectionMatrix = enable;
    m_BuiltinParamValues.vectors[kShaderVecProjectionParams][0] = enable ? -1.0f : 1.0f;
    Matrix4x4f& proj = m_BuiltinParamValues.matrices[kShaderMatProj];
    // The stored matrix is changed in place, so it stays in step with the flag without being set
    // again.
    proj[5] = -proj[5];
    proj[13] = -proj[13];
}

// This and the next three Record methods only log an error; they change no device state.
void GfxDevice::RecordSetBlendState()
{
    ErrorString("GfxDevice does not support recording");
}
void GfxDevice::RecordSetMaterial()
{
    ErrorString("GfxDevice does not support recording");
}
void GfxDevice::RecordSetColor()
{
    ErrorString("GfxDevice does not support recording");
}
void GfxDevice::RecordEnableFog()
{
    ErrorString("GfxDevice does not support recording");
}

// The low two bits of type are the normalization mode and bit 2 is the backface flag. For example,
// type 6 (binary 110) gives mode 2 with backface true.
void GfxDevice::SetWorldMatrixAndType(const float matrix[16], int type)
{
    SetWorldMatrix(matrix);
    SetNormalizationBackface(type & 3, ((type >> 2) & 1) != 0);
}

// The scale travels in the fourth component; the first three are cleared.
void GfxDevice::SetInverseScaleImpl(float invScale)
{
    float* s = m_BuiltinParamValues.instanceScale;
    s[0] = s[1] = s[2] = 0.0f;
    s[3] = invScale;
}

void GfxDevice::SetMaterialPropertiesImpl(const MaterialPropertyEntry* entries, size_t entryCount, const float* values,
                                          size_t valueCount)
{
    // A null pointer counts as an empty range whatever its count says, so passing null clears the
    // stored properties. The data is copied, and the caller's arrays are not needed afterwards.
    m_MaterialProperties.assign(entries, entries + (entries ? entryCount : 0));
    m_MaterialValues.assign(values, values + (values ? valueCount : 0));
}

void GfxDevice::IssuePluginEventImpl(int eventId)
{
    // The hook is loaded once into a local, so a concurrent SetPluginRenderEventHook cannot turn
    // it null between the test and the call. Events are dropped while no current device exists.
    if (PluginRenderEventHook hook = g_PluginRenderEventHook.load())
        if (IsGfxDevice())
            hook(eventId);
}

void SetPluginRenderEventHook(PluginRenderEventHook hook)
{
    g_PluginRenderEventHook.store(hook);
}

// Converts a projection in OpenGL conventions to those of the device; a device with OpenGL texture
// coordinates gets it back unchanged.
Matrix4x4f CalculateGPUProjectionMatrix(const GfxDevice& device, const Matrix4x4f& m, bool renderIntoTexture)
{
    if (device.UsesOpenGLTextureCoords())
        return m;
    Matrix4x4f r = m;
    // Negating row 1 turns the image upside down, which is done only for rendering into a texture.
    if (renderIntoTexture)
        for (int col = 0; col < 4; ++col)
            r.Get(1, col) = -r.Get(1, col);
    // Maps depth from the range -w to w onto 0 to w by z' = 0.5z + 0.5w: z = -w gives 0 and z = w
    // gives w. Row 3 must still hold its original values here.
    for (int col = 0; col < 4; ++col)
        r.Get(2, col) = 0.5f * r.Get(2, col) + 0.5f * r.Get(3, col);
    return r;
}

GpuProgram* GfxDevice::CreateGpuProgramImpl(const std::string& source, CreateGpuProgramOutput& output)
{
    return CreateGpuProgramForRenderer(source, output, m_Renderer);
}

// fetch_add returns the value before the addition, hence the + 1: the first identifier is 11.
// Being atomic, it can be called from several threads without handing out duplicates.
TextureID GfxDevice::CreateTextureID()
{
    return g_TextureIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

// The first identifier is 1, so 0 is not issued unless the counter wraps.
ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    return g_ComputeBufferIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

// Registering the same texture again replaces its native handle.
void GfxDevice::RegisterExternalTexture(TextureID texture, intptr_t nativeTexture)
{
    std::lock_guard<std::mutex> lock(g_TextureMapLock);
    TextureMap()[texture] = nativeTexture;
}

intptr_t GfxDevice::GetNativeTexturePointer(TextureID texture)
{
    std::lock_guard<std::mutex> lock(g_TextureMapLock);
    // find is used so that asking for an unknown texture returns 0 without adding an entry.
    auto it = TextureMap().find(texture);
    return it == TextureMap().end() ? 0 : it->second;
}

// Narrows the handle to int, so it fits only native handles that are small integer names. An
// unregistered texture gives 0.
int GfxDevice::GetNativeTextureID(TextureID texture)
{
    return (int)GetNativeTexturePointer(texture);
}

// Tests each side against the upper limit only; the area and a lower bound are not considered.
bool GfxDevice::IsRenderTargetSizeSupported(int width, int height) const
{
    return width <= gGraphicsCaps.maxRenderTextureSize && height <= gGraphicsCaps.maxRenderTextureSize;
}

// There is one saved copy, so a second save before the restore replaces the first; save and
// restore pairs cannot be nested.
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
    // AddBatch takes the call count first, unlike this method's own parameter order.
    m_Stats.AddBatch(batchedCalls, batchedTris, batchedVerts);
}

// Stores one of four vertex lights in view space. The view matrix is read at the time of the call,
// so it must be set before the lights, and lights must be set again after it changes. Other light
// numbers are ignored.
void GfxDevice::SetupVertexLightParams(int light, const GfxVertexLight& data)
{
    if (light < 0 || light > 3)
        return;
    BuiltinShaderParamValues& p = m_BuiltinParamValues;
    const Matrix4x4f& view = p.matrices[kShaderMatView];
    p.SetVector(kShaderVecLightColor0 + light, data.color);

    float* pos = p.vectors[kShaderVecLightPosition0 + light];
    // For type 1 the position field holds a direction: it is rotated without translation, negated,
    // and marked by w = 0. Other types are points, get the view translation added, and have w = 1.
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
    // Written as a negated comparison so that NaN, like zero and negative angles, takes the branch
    // without a cone.
    if (!(data.spotAngle > 0.0f))
    {
        p.SetVector(kShaderVecSpotDirection0 + light, 0, 0, 1, 0);
        p.SetVector(kShaderVecLightAtten0 + light, -1, 1, data.quadAtten, rangeSq);
        return;
    }
    float d[3];
    MultiplyDirection3x3(view, data.spotDirection, d);
    p.SetVector(kShaderVecSpotDirection0 + light, -d[0], -d[1], -d[2], 0);
    // spotAngle is the full cone in degrees. With 60, c = cos(30°) ≈ 0.866 and diff = cos(15°) - c
    // ≈ 0.100, so the stored factor is about 10. Then (x - c) * factor runs from 0 at the half
    // angle to 1 at a quarter of the full angle.
    const float a = data.spotAngle / 360.0f * 2.0f * 3.14159265358979f;
    const float c = std::cos(a / 2.0f);
    const float diff = std::cos(a / 4.0f) - c;
    // For very small angles both cosines round to the same value; the test avoids dividing by
    // zero.
    p.SetVector(kShaderVecLightAtten0 + light, c, diff != 0.0f ? 1.0f / diff : 1.0f, data.quadAtten, rangeSq);
}

// Acts on the real device, which need not be this one. Flags pack the dimension in bits 0 to 3, a
// second 4-bit value in bits 4 to 7 and a boolean in bit 8: 0x132 gives 2, 3 and true.
void GfxDevice::ApplyTextureBinding(int unit, int samplerUnit, const TextureBindingRecord& record)
{
    GfxDevice& device = GetRealGfxDevice();
    const int dimension = (int)(record.flags & 0xF);
    device.SetTexture(kShaderFragment, unit, samplerUnit, record.textureID, dimension, record.mipBias);
    // Only units 0 to 7 have a texture transform; higher ones just get the texture.
    if (unit < 8)
        device.SetTextureTransform(unit, dimension, (int)((record.flags >> 4) & 0xF), (record.flags & 0x100) != 0,
                                   record.matrix);
}

int GfxThreadableDevice::CreateShaderParameters(GpuProgram* program, int fogMode, ProgramParameters* params)
{
    return program ? program->PrepareFogVariant(fogMode, params) : 0;
}

void GfxThreadableDevice::SetShadersMainThread()
{
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

PendingDrawFn g_PendingDraw = nullptr;

GfxDevice& GetGfxDevice()
{
    return *g_CurrentDevice;
}
GfxDevice* CurrentGfxDevice()
{
    return g_CurrentDevice;
}
bool IsGfxDevice()
{
    return g_CurrentDevice != nullptr;
}
void SetGfxDevice(GfxDevice* device)
{
    g_CurrentDevice = device;
}
// Without a render-thread device the current device does the real work itself, so callers need not
// know which setup is in use. The result is null when neither is set, and GetRealGfxDevice must
// not be called then.
GfxDevice* RealGfxDevice()
{
    return g_RenderThreadDevice ? g_RenderThreadDevice : g_CurrentDevice;
}
GfxDevice& GetRealGfxDevice()
{
    return *RealGfxDevice();
}
// Call on the thread that will use the device: the calling thread is recorded as the render
// thread, even when device is null.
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

// False on each thread until one has claimed the device.
bool IsRealGfxDeviceThread()
{
    return g_RenderThreadKnown && EqualThreadID(g_RenderThread, CurrentThreadID());
}

void DestroyRealGfxDevice()
{
    GfxDevice* device = g_RenderThreadDevice;
    // Cleared before the delete, so RealGfxDevice never returns a device that is being destroyed.
    // The thread claim is left as it is.
    g_RenderThreadDevice = nullptr;
    KAVRA_DELETE(device, kMemGfxThread);
}

void SetGfxThreadingMode(int mode)
{
    g_ThreadingMode = mode;
}
int GetGfxThreadingMode()
{
    return g_ThreadingMode;
}

void DestroyGfxDevice()
{
    // The pending draw has to be flushed while the current device still exists.
    FlushPendingDraw();
    GfxDevice* device = g_CurrentDevice;
    // Cleared first, so IsGfxDevice is already false while the destructor runs.
    g_CurrentDevice = nullptr;
    KAVRA_DELETE(device, kMemGfxDevice);
}

std::string GetGraphicsUnsupportedReason()
{
    return std::string();
}

// Fixed-function texture stages.

TextureCombiners* GfxDevice::CreateTextureCombiners(int stageCount, const TextureCombinersStage* stages)
{
    // The generated program needs position, colour, normal and one coordinate
    // attribute per stage.
    if (stageCount < 0 || stageCount > 8 || stageCount + 3 >= gGraphicsCaps.maxVertexAttributes)
        return nullptr;
    // Reached only if stageCount + 3 is below the attribute limit: with 8 attributes, 4 stages
    // pass (7 < 8) and 5 are refused. The caller gets null on refusal, otherwise an object to hand
    // to DeleteTextureCombiners.
    TextureCombiners* c = KAVRA_NEW(TextureCombiners, kMemGfxDevice)();
    c->stageCount = stageCount;
    // With null stages the object still carries stageCount, but its stages are not filled in.
    for (int i = 0; i < stageCount && stages; ++i)
        c->stages[i] = stages[i];
    return c;
}

// Takes the pointer by reference and sets it to null, so a second call does nothing.
void GfxDevice::DeleteTextureCombiners(TextureCombiners*& combiners)
{
    if (combiners)
        KAVRA_DELETE(combiners, kMemGfxDevice);
    combiners = nullptr;
}

// Immediate shapes.

namespace
{
// Rounded unit vectors, so a corner lies at about distance r from the centre once multiplied by r.
// The face table below refers to them by position, so their order must not change.
const float kDodecahedronDirections[20][3] = {
    {0.607f, 0, 0.795f},         {0.188f, 0.577f, 0.795f},  {-0.491f, 0.357f, 0.795f},   {-0.491f, -0.357f, 0.795f},
    {0.188f, -0.577f, 0.795f},   {0.982f, 0, 0.188f},       {0.795f, 0.577f, -0.188f},   {0.304f, 0.934f, 0.188f},
    {-0.304f, 0.934f, -0.188f},  {-0.795f, 0.577f, 0.188f}, {-0.982f, 0, -0.188f},       {-0.795f, -0.577f, 0.188f},
    {-0.304f, -0.934f, -0.188f}, {0.304f, -0.934f, 0.188f}, {0.795f, -0.577f, -0.188f},  {0.491f, 0.357f, -0.795f},
    {-0.188f, 0.577f, -0.795f},  {-0.607f, 0, -0.795f},     {-0.188f, -0.577f, -0.795f}, {0.491f, -0.357f, -0.795f},
};
const int kDodecahedronFaces[12][5] = {
    {0, 1, 2, 3, 4},      {0, 5, 6, 7, 1},      {1, 7, 8, 9, 2},    {2, 9, 10, 11, 3},
    {3, 11, 12, 13, 4},   {4, 13, 14, 5, 0},    {15, 16, 8, 7, 6},  {16, 17, 10, 9, 8},
    {17, 18, 12, 11, 10}, {18, 19, 14, 13, 12}, {19, 15, 6, 5, 14}, {15, 19, 18, 17, 16},
};
// Corner signs of the cube's six quads.
const int8_t kCubeCorners[6][4][3] = {
    {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}}, {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
    {{-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}}, {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},
    {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}, {{1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}},
};
} // namespace

void GfxDevice::ImmediateShape(float x, float y, float z, float scale, int shape)
{
    // The cube reaches scale in both directions along each axis, so its edge is 2 * scale.
    if (shape == kImmediateShapeCube)
    {
        ImmediateBegin(kPrimitiveQuads);
        ImmediateNormal(0, 0, 0);
        for (const auto& quad : kCubeCorners)
            for (const auto& c : quad)
                ImmediateVertex(x + c[0] * scale, y + c[1] * scale, z + c[2] * scale);
        ImmediateEnd();
    }
    else if (shape == kImmediateShapeSphere)
    {
        // Pushes the corners out until the flat faces, not the corners, lie at distance scale: the
        // first face has z = 0.795, and 0.795 * 1.258408 ≈ 1.0. The solid thus encloses a sphere
        // of radius scale.
        const float r = scale * 1.258408f;
        ImmediateBegin(kPrimitiveTriangles);
        ImmediateNormal(0, 0, 0);
        auto vertex = [&](int n) {
            const float* d = kDodecahedronDirections[n];
            ImmediateVertex(x + r * d[0], y + r * d[1], z + r * d[2]);
        };
        // Each pentagon becomes a fan around its first corner, (0,1,2), (0,2,3), (0,3,4), which
        // makes 36 triangles in total.
        for (const auto& f : kDodecahedronFaces)
            for (int t = 1; t <= 3; ++t)
            {
                vertex(f[0]);
                vertex(f[t]);
                vertex(f[t + 1]);
            }
        ImmediateEnd();
    }
    else
        ErrorString("Unknown ImmediateShape");
}

// Batching.

namespace
{
// State of the static batch between begin and end. The index buffer is allocated by the first
// batch and reused by later ones; firstVertex and vertexEnd bound the vertices used in the VBO.
struct StaticBatch
{
    ChannelBindings bindings;
    int topology = 0;
    int indexCount = 0;
    int vertexCount = 0;
    int meshCount = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexEnd = 0;
    uint64_t startTicks = 0;
    bool open = false;
    uint16_t* indices = nullptr;
} g_StaticBatch;

// State of the dynamic batch. The vertex and index pointers refer to the chunk obtained at begin
// and are written only while open is true.
struct DynamicBatch
{
    ChannelBindings bindings;
    uint32_t channels = 0;
    int maxVertices = 0;
    int maxIndices = 0;
    int topology = 0;
    int stride = 0;
    int writtenVertices = 0;
    int writtenIndices = 0;
    int meshCount = 0;
    uint8_t* vertices = nullptr;
    uint16_t* indices = nullptr;
    uint64_t startTicks = 0;
    bool open = false;
} g_DynamicBatch;

// Appends a submesh's indices, joining triangle strips with degenerate
// triangles and keeping strips of even length; returns the indices written.
int AppendIndices(uint16_t* dst, int written, const uint16_t* src, int count, int topology, int rebase, int capacity)
{
    // n counts what is wanted, including indices that no longer fit; put stores only those below
    // capacity, and the return value is cut to the room that was left.
    int n = 0;
    auto put = [&](int v) {
        if (written + n < capacity)
            dst[n] = (uint16_t)v;
        ++n;
    };
    // Repeating the last index written and the first new one creates triangles without area
    // between two strips. dst[-1] is valid because written is above zero.
    if (topology == kPrimitiveTriangleStrip && written > 0 && count > 0)
    {
        put(dst[-1]);
        put(src[0] + rebase);
    }
    for (int i = 0; i < count; ++i)
        put(src[i] + rebase);
    // An even length keeps the winding of the next strip. A strip of 5 is stored as 6; a following
    // strip of 4 adds 2 joining indices and starts at position 8, again even.
    if (topology == kPrimitiveTriangleStrip && (count & 1) && count > 0)
        put(src[count - 1] + rebase);
    return std::min(n, std::max(capacity - written, 0));
}

} // namespace

void GfxDevice::BeginStaticBatchingImpl(const ChannelBindings& bindings, int topology)
{
    // Two bytes per index; the size must match the capacity that StaticBatchMesh passes to
    // AppendIndices.
    if (!g_StaticBatch.indices)
        g_StaticBatch.indices =
            (uint16_t*)MallocWithLabel(GetMaxStaticBatchIndices() * 2, 32, kMemBatchedGeometry, 0, __FILE__, __LINE__);
    g_StaticBatch.startTicks = GetTicks();
    g_StaticBatch.bindings = bindings;
    g_StaticBatch.indexCount = g_StaticBatch.vertexCount = g_StaticBatch.meshCount = 0;
    // The largest value, so the first mesh always lowers it through std::min.
    g_StaticBatch.firstVertex = 0xFFFFFFFFu;
    g_StaticBatch.vertexEnd = 0;
    g_StaticBatch.topology = topology;
    g_StaticBatch.open = true;
}

// Adds one mesh whose vertices already lie in the VBO. firstIndexByte is an offset in bytes, not
// in indices. Without an open batch or without indices the call does nothing.
void GfxDevice::StaticBatchMesh(int firstVertex, int vertexCount, const uint16_t* indices, size_t firstIndexByte,
                                int indexCount)
{
    if (!g_StaticBatch.open || !indices || indexCount <= 0)
        return;
    // The sum of the meshes, not the span: vertices 0 to 99 and 300 to 349 give a count of 150,
    // but a range from 0 to 350.
    g_StaticBatch.vertexCount += vertexCount;
    g_StaticBatch.firstVertex = std::min(g_StaticBatch.firstVertex, (uint32_t)firstVertex);
    g_StaticBatch.vertexEnd = std::max(g_StaticBatch.vertexEnd, (uint32_t)(firstVertex + vertexCount));
    const uint16_t* src = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(indices) + firstIndexByte);
    // Rebase is 0 because the indices already address the shared VBO.
    g_StaticBatch.indexCount +=
        AppendIndices(g_StaticBatch.indices + g_StaticBatch.indexCount, g_StaticBatch.indexCount, src, indexCount,
                      g_StaticBatch.topology, 0, GetMaxStaticBatchIndices());
    g_StaticBatch.meshCount++;
}

void GfxDevice::EndStaticBatching(VBO& vbo, const float matrix[16], int transformType)
{
    if (!g_StaticBatch.open)
        return;
    // One matrix serves the whole batch, since static vertices are not transformed. It has to be
    // set before the draw.
    SetWorldMatrixAndType(matrix, transformType);
    vbo.DrawCustomIndexed(g_StaticBatch.bindings, g_StaticBatch.indices, g_StaticBatch.indexCount,
                          g_StaticBatch.topology, (int)g_StaticBatch.firstVertex, (int)g_StaticBatch.vertexEnd,
                          g_StaticBatch.vertexCount);
    m_Stats.GetDrawStats().batchTime += (int64_t)(GetTicks() - g_StaticBatch.startTicks);
    m_Stats.AddBatch(g_StaticBatch.meshCount,
                     PrimitiveCountForTopology(g_StaticBatch.topology, g_StaticBatch.indexCount),
                     g_StaticBatch.vertexCount);
    g_StaticBatch.open = false;
}

void GfxDevice::BeginDynamicBatchingImpl(const ChannelBindings& bindings, uint32_t availableChannels, int maxVertices,
                                         int maxIndices, int topology)
{
    DynamicBatch& b = g_DynamicBatch;
    // Stays false if no chunk can be had, which turns the later mesh and end calls into no-ops.
    b.open = false;
    b.startTicks = GetTicks();
    b.bindings = bindings;
    // Drops bits beyond the known channels.
    b.channels = availableChannels & ((1u << kShaderChannelCount) - 1);
    b.maxVertices = maxVertices;
    // Quads are stored as triangles, 6 indices for every 4. The division comes first, so a limit
    // of 10 counts as 2 whole quads and gives 12.
    b.maxIndices = topology == kPrimitiveQuads ? maxIndices / 4 * 6 : maxIndices;
    b.topology = topology;
    b.writtenVertices = b.writtenIndices = b.meshCount = 0;
    b.stride = ComputeDefaultStride(b.channels);
    static const int kModes[] = {kDrawIndexedTriangles, kDrawIndexedTriangleStrip, kDrawIndexedTriangles2,
                                 kDrawIndexedLines,     kDrawIndexedTriangles,     kDrawIndexedPoints};
    const int mode = topology >= 0 && topology <= 5 ? kModes[topology] : kDrawIndexedTriangles;
    DynamicVBO* dynamic = GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!dynamic || !dynamic->GetChunk(b.channels, maxVertices, b.maxIndices, mode, &vertices, &indices))
        return;
    b.vertices = static_cast<uint8_t*>(vertices);
    b.indices = static_cast<uint16_t*>(indices);
    // Only vertices are required; a chunk without index memory is accepted, and the mesh calls
    // then skip indices.
    b.open = b.vertices != nullptr;
}

void GfxDevice::DynamicBatchMesh(const float matrix[16], const uint8_t* vertices, int firstVertex, int vertexCount,
                                 const uint16_t* indices, size_t firstIndexByte, int indexCount)
{
    // One stream of the available channels in their default sizes.
    const DynamicBatch& b = g_DynamicBatch;
    // Describes tightly packed vertices, with channels in index order, so that the other overload
    // can do the work. vertices points at vertex 0 of the buffer, not at firstVertex.
    VertexBufferData data;
    int offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(b.channels & (1u << c)))
            continue;
        data.channels[c].offset = (uint8_t)offset;
        data.channels[c].format = (uint8_t)GetVertexChannelDefaultFormat(c);
        data.channels[c].dimension = (uint8_t)GetVertexChannelDefaultDimension(c);
        offset += kDefaultChannelSizes[c];
    }
    data.streams[0].channelMask = b.channels;
    data.streams[0].stride = (uint8_t)b.stride;
    data.buffer = vertices;
    data.vertexCount = firstVertex + vertexCount;
    data.bufferSize = b.stride * data.vertexCount;
    DynamicBatchMesh(matrix, data, firstVertex, vertexCount, indices, firstIndexByte, indexCount);
}

// Transforms one mesh to world space and appends it. The vertex and layout checks come before the
// first write, so a refused mesh leaves the batch unchanged, and the refusal is silent.
void GfxDevice::DynamicBatchMesh(const float matrix[16], const VertexBufferData& vertices, int firstVertex,
                                 int vertexCount, const uint16_t* indices, size_t firstIndexByte, int indexCount)
{
    DynamicBatch& b = g_DynamicBatch;
    if (!b.open || !vertices.buffer || vertexCount <= 0 || firstVertex < 0 ||
        firstVertex + vertexCount > vertices.vertexCount || b.writtenVertices + vertexCount > b.maxVertices)
        return;
    // Each available channel is read where the description keeps it.
    StrideIterator<UInt8> channels[kShaderChannelCount];
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(b.channels & (1u << c)))
            continue;
        const ChannelInfo& info = vertices.channels[c];
        // The typed reads below and the output stride assume default formats and sizes, so a
        // different layout is refused rather than converted.
        if (info.dimension == 0 || info.stream >= kMaxVertexStreams ||
            info.format != GetVertexChannelDefaultFormat(c) || info.dimension != GetVertexChannelDefaultDimension(c))
            return;
        const StreamInfo& stream = vertices.streams[info.stream];
        channels[c] = StrideIterator<UInt8>(
            vertices.buffer + stream.offset + info.offset + (size_t)firstVertex * stream.stride, stream.stride);
    }
    const uint16_t* src =
        indices ? reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(indices) + firstIndexByte)
                : nullptr;
    // Moves indices from the source range to the batch: with 100 vertices written and firstVertex
    // 20, index 25 becomes 105. The value may be negative.
    const int rebase = b.writtenVertices - firstVertex;
    int written = 0;
    if (src && indexCount > 0 && b.indices)
    {
        if (b.topology == kPrimitiveQuads)
        {
            const int quads = indexCount / 4;
            // Each quad yields 6 indices of 2 bytes, 12 in all; the extra 2 bytes keep the request
            // above zero when there is no whole quad.
            uint16_t* tris =
                (uint16_t*)MallocWithLabel((size_t)quads * 12 + 2, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
            ExpandQuadsToTriangles(src, quads, tris);
            written = AppendIndices(b.indices + b.writtenIndices, b.writtenIndices, tris, quads * 6,
                                    kPrimitiveTriangles, rebase, b.maxIndices);
            FreeWithLabel(tris, kMemTempAlloc);
        }
        else
            written = AppendIndices(b.indices + b.writtenIndices, b.writtenIndices, src, indexCount, b.topology, rebase,
                                    b.maxIndices);
    }
    VertexTransformSource source;
    source.positions = channels[kShaderChannelVertex].As<Vector3f>();
    source.normals = channels[kShaderChannelNormal].As<Vector3f>();
    source.colors = channels[kShaderChannelColor].As<UInt32>();
    source.uv0 = channels[kShaderChannelTexCoord0].As<Vector2f>();
    source.uv1 = channels[kShaderChannelTexCoord1].As<Vector2f>();
    source.tangents = channels[kShaderChannelTangent].As<Vector4f>();
    // True once a channel in use lies outside stream 0, so the transform is told when the channels
    // do not share one stream.
    bool multiStream = false;
    for (int c = 0; c < kShaderChannelCount; ++c)
        multiStream = multiStream || ((b.channels & (1u << c)) && vertices.channels[c].stream != 0);
    TransformVertices(source, (size_t)vertexCount, Matrix4x4f(matrix),
                      b.vertices + (size_t)b.writtenVertices * b.stride, multiStream);
    // Advanced only now, because the rebase and the output address above depend on the count
    // before this mesh.
    b.writtenVertices += vertexCount;
    b.writtenIndices += written;
    b.meshCount++;
}

// Appends a sprite of 20-byte vertices, three position floats followed by two texture coordinates,
// and gives all of them the same colour. Unlike a mesh, it is refused as a whole when its indices
// do not fit.
void GfxDevice::DynamicBatchSprite(const Matrix4x4f& matrix, const uint8_t* vertices, int vertexCount,
                                   const uint16_t* indices, int indexCount, uint32_t color)
{
    DynamicBatch& b = g_DynamicBatch;
    if (!b.open || !vertices || vertexCount <= 0 || b.writtenVertices + vertexCount > b.maxVertices ||
        b.writtenIndices + indexCount > b.maxIndices)
        return;
    const int kSpriteStride = 20;
    uint8_t* out = b.vertices + (size_t)b.writtenVertices * b.stride;
    // The sprite has no normals or tangents of its own, so they come from the matrix axes and are
    // the same for each vertex. They are not normalised here.
    const Vector3f normal = -matrix.GetAxisZ();
    const Vector3f axisX = matrix.GetAxisX();
    const float tangent[4] = {axisX.x, axisX.y, axisX.z, -1.0f};
    for (int v = 0; v < vertexCount; ++v, out += b.stride)
    {
        const float* in = reinterpret_cast<const float*>(vertices + (size_t)v * kSpriteStride);
        // The position is always written, then each channel present in this fixed order; the sizes
        // passed over must add up to the batch stride.
        uint8_t* dst = out;
        const Vector3f p = matrix.MultiplyPoint3(Vector3f(in[0], in[1], in[2]));
        std::memcpy(dst, &p, sizeof(p));
        dst += kDefaultChannelSizes[kShaderChannelVertex];
        if (b.channels & (1u << kShaderChannelNormal))
        {
            std::memcpy(dst, &normal, sizeof(normal));
            dst += kDefaultChannelSizes[kShaderChannelNormal];
        }
        if (b.channels & (1u << kShaderChannelColor))
        {
            std::memcpy(dst, &color, sizeof(color));
            dst += kDefaultChannelSizes[kShaderChannelColor];
        }
        if (b.channels & (1u << kShaderChannelTexCoord0))
        {
            std::memcpy(dst, in + 3, 8);
            dst += kDefaultChannelSizes[kShaderChannelTexCoord0];
        }
        if (b.channels & (1u << kShaderChannelTexCoord1))
        {
            // Both coordinate sets receive the sprite's single pair.
            std::memcpy(dst, in + 3, 8);
            dst += kDefaultChannelSizes[kShaderChannelTexCoord1];
        }
        if (b.channels & (1u << kShaderChannelTangent))
            std::memcpy(dst, tangent, sizeof(tangent));
    }
    if (indices && indexCount > 0 && b.indices)
        for (int i = 0; i < indexCount; ++i)
            b.indices[b.writtenIndices + i] = uint16_t(indices[i] + b.writtenVertices);
    b.writtenVertices += vertexCount;
    b.writtenIndices += indices && b.indices ? indexCount : 0;
    b.meshCount++;
}

void GfxDevice::EndDynamicBatching(int transformType)
{
    DynamicBatch& b = g_DynamicBatch;
    if (!b.open)
        return;
    b.open = false;
    // An open batch implies that begin found a dynamic VBO, so the pointer is not tested again.
    DynamicVBO& dynamic = *GetDynamicVBO();
    // Reports how much of the chunk was really filled, and must come before DrawChunk.
    dynamic.ReleaseChunk(b.writtenVertices, b.writtenIndices);
    Matrix4x4f identity;
    // The vertices are already in world space, so the object matrix must not be applied a second
    // time.
    SetWorldMatrixAndType(identity.GetPtr(), transformType);
    dynamic.DrawChunk(b.bindings);
    m_Stats.GetDrawStats().batchTime += (int64_t)(GetTicks() - b.startTicks);
    // Quads were expanded to triangles, so they are counted by three: 8 quads gave 48 indices and
    // count as 16 primitives.
    const int primitives =
        b.topology == kPrimitiveQuads ? b.writtenIndices / 3 : PrimitiveCountForTopology(b.topology, b.writtenIndices);
    m_Stats.AddBatch(b.meshCount, primitives, b.writtenVertices);
}

// Prepares drawing with x and y given directly from -1 to 1. The world matrix is left alone, and
// the previous state is not saved, so callers must set their own state again afterwards.
void SetClipSpaceDrawingState(GfxDevice& device)
{
    Matrix4x4f ortho;
    ortho.SetOrtho(-1, 1, -1, 1, -10, 10);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f());
    GfxRasterState noCull;
    noCull.cullMode = kCullOff;
    device.SetRasterState(device.CreateRasterState(noCull));
    GfxDepthState noDepth;
    noDepth.depthFunc = kFuncDisabled;
    noDepth.depthWrite = 0;
    device.SetDepthState(device.CreateDepthState(noDepth));
    device.SetBlendState(device.CreateBlendState(GfxBlendState()), 0.0f);
}
