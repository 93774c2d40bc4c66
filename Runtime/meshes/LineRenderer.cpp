#include "Runtime/persistence/TransferBackEnds.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/Quaternion.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/meshes/LineRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/persistence/TypeTree.h"
#include "Runtime/player/TimeManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/MaterialPropertyBlock.h"

IMPLEMENT_OBJECT_SERIALIZE(LineRenderer)
IMPLEMENT_OBJECT_SERIALIZE(TrailRenderer)

namespace
{
const UInt32 kRibbonChannels =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
const int kStackPoints = 165;

UInt8 ChannelToByte(float c)
{
    if (c > 1.0f)
        return 255;
    return UInt8(std::lround(std::max(c, 0.0f) * 255.0f));
}

// The points of a ribbon: on the stack when few, else temporary memory.
class PointBuffer
{
public:
    explicit PointBuffer(int count)
    {
        if (count > kStackPoints)
        {
            m_Heap.resize_uninitialized(size_t(count));
            m_Data = m_Heap.data();
        }
        else
            m_Data = m_Stack;
    }
    Vector3f* Get() { return m_Data; }

private:
    Vector3f m_Stack[kStackPoints];
    DynamicArray<Vector3f> m_Heap = DynamicArray<Vector3f>(kMemTempAlloc);
    Vector3f* m_Data = nullptr;
};

// Writes the ribbon into a chunk of the dynamic buffer and draws it from
// camera space; false when there is no camera or no chunk.
bool DrawRibbon(Renderer& renderer, LineParameters& parameters, const Vector3f* points, int count, MinMaxAABB& bounds,
                const ChannelBindings& channels)
{
    Matrix4x4f worldToCamera;
    if (!GetCurrentCameraViewMatrix(worldToCamera))
        return false;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* dynamic = device.GetDynamicVBO();
    void* vertices = nullptr;
    if (!dynamic || !dynamic->GetChunk(kRibbonChannels, count * 2, 0, kDrawTriangleStrip, &vertices, nullptr) ||
        !vertices)
        return false;
    parameters.output = static_cast<UInt8*>(vertices);
    parameters.matrix = worldToCamera;
    parameters.bounds = &bounds;
    BuildLineStrip(parameters, points, count);
    parameters.output = nullptr;
    parameters.bounds = nullptr;
    dynamic->ReleaseChunk(count * 2, 0);
    Matrix4x4f cameraToWorld = worldToCamera;
    cameraToWorld.Invert_Full();
    device.SetWorldMatrix(cameraToWorld.GetPtr());
    if (const MaterialPropertyBlock* properties = renderer.GetCustomProperties())
        ApplyPropertyBlockToDevice(device, *properties);
    dynamic->DrawChunk(channels);
    return true;
}

void OnTrailTransformChanged(Object* receiver, const MessageIdentifier&, MessageData&)
{
    TrailRenderer* trail = static_cast<TrailRenderer*>(receiver);
    trail->TransformChanged();
    trail->Moved();
}
} // namespace

ColorRGBA32 LineColorToBytes(const ColorRGBAf& c)
{
    return ColorRGBA32(ChannelToByte(c.r), ChannelToByte(c.g), ChannelToByte(c.b), ChannelToByte(c.a));
}

void BuildLineStrip(LineParameters& parameters, const Vector3f* points, int count)
{
    if (count < 2 || !parameters.output)
        return;
    LineVertex* out = reinterpret_cast<LineVertex*>(parameters.output);
    const ColorRGBAf start(parameters.startColor), end(parameters.endColor);
    Vector3f direction = Vector3f::zero;
    Vector3f next = parameters.matrix.MultiplyPoint3(points[0]);
    for (int i = 0; i < count; ++i)
    {
        const Vector3f p = next;
        const float t = float(i) / float(count - 1);
        if (i < count - 1)
        {
            next = parameters.matrix.MultiplyPoint3(points[i + 1]);
            direction = p - next;
        }
        const Vector3f side = Cross(p, direction);
        float sx = side.x, sy = side.y;
        const float length = std::sqrt(sx * sx + sy * sy);
        if (length != 0.0f)
            sx /= length, sy /= length;
        const float half = ((1.0f - t) * parameters.startWidth + t * parameters.endWidth) * 0.5f;
        const float ox = sx * half, oy = sy * half;

        ColorRGBA32 color;
        if (parameters.gradient)
        {
            const UInt32 index = UInt32(t * 262143.0f);
            const UInt32 k = std::min<UInt32>(index >> 16, 3), f = (index >> 8) & 255;
            const ColorRGBA32& a = parameters.gradient[k];
            const ColorRGBA32& b = parameters.gradient[k + 1];
            auto mix = [f](UInt8 x, UInt8 y) { return UInt8(int(x) + ((int(y) - int(x)) * int(f) >> 8)); };
            color = ColorRGBA32(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a));
        }
        else
            color = LineColorToBytes(ColorRGBAf(start.r * (1 - t) + end.r * t, start.g * (1 - t) + end.g * t,
                                                start.b * (1 - t) + end.b * t, start.a * (1 - t) + end.a * t));
        out[i * 2] = LineVertex{Vector3f(p.x - ox, p.y - oy, p.z), color, t, 1.0f};
        out[i * 2 + 1] = LineVertex{Vector3f(p.x + ox, p.y + oy, p.z), color, t, 0.0f};
        if (parameters.bounds)
            parameters.bounds->Encapsulate(points[i]);
    }
}

// ---------------------------------------------------------------------------
// LineRenderer.

LineRenderer::LineRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererLine, label, mode)
{
    m_HasContent = false;
}

LineRenderer::~LineRenderer() = default;

void LineRenderer::RegisterClass()
{
    RegisterObjectClass<LineRenderer>();
    RegisterFieldNameConversion("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
}

void LineRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Positions.clear();
    m_Positions.push_back(Vector3f(0, 0, 0));
    m_Positions.push_back(Vector3f(0, 0, 1));
    m_Parameters.startWidth = m_Parameters.endWidth = 1.0f;
    m_Parameters.startColor = m_Parameters.endColor = ColorRGBA32(255, 255, 255, 255);
    m_UseWorldSpace = true;
    SetHasContent(true);
}

void LineRenderer::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    SetHasContent(m_Positions.size() >= 2);
    if (!(mode & 1))
        MarkSceneNodeDirty();
}

void LineRenderer::SetVertexCount(int count)
{
    if (count < 0)
    {
        ErrorString("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!");
        count = 0;
    }
    SetPendingSceneUpdate(true);
    m_Positions.resize(size_t(count), Vector3f::zero);
    SetHasContent(count >= 2);
    m_BoundsDirty = true;
    MarkSceneNodeDirty();
}

void LineRenderer::SetPosition(int index, const Vector3f& position)
{
    SetPendingSceneUpdate(true);
    if (index < 0 || size_t(index) >= m_Positions.size())
        ErrorString("LineRenderer.SetPosition index out of bounds!");
    else
    {
        m_Positions[index] = position;
        m_BoundsDirty = true;
    }
    MarkSceneNodeDirty();
}

void LineRenderer::SetWidth(float start, float end)
{
    m_Parameters.startWidth = start;
    m_Parameters.endWidth = end;
    MarkSceneNodeDirty();
}

void LineRenderer::SetColors(const ColorRGBAf& start, const ColorRGBAf& end)
{
    m_Parameters.startColor = LineColorToBytes(start);
    m_Parameters.endColor = LineColorToBytes(end);
}

void LineRenderer::SetUseWorldSpace(bool value)
{
    m_UseWorldSpace = value;
    SetPendingSceneUpdate(true);
    m_BoundsDirty = true;
    MarkSceneNodeDirty();
}

void LineRenderer::UpdateTransformInfo()
{
    Transform& t = GetTransform();
    TransformInfo& info = m_TransformInfo;
    Matrix4x4f localToWorld;
    const int type = t.GetCachedLocalToWorldMatrix(localToWorld);
    info.worldMatrix = localToWorld;
    info.invScale = 1.0f;
    info.transformType = type;
    MinMaxAABB box;
    for (const Vector3f& p : m_Positions)
        box.Encapsulate(p);
    const AABB points = m_Positions.empty() ? AABB::zero : box.ToAABB();
    if (m_UseWorldSpace)
    {
        info.worldAABB = points;
        TransformAABB(points, t.GetWorldToLocalMatrix(), info.localAABB);
    }
    else
    {
        info.localAABB = points;
        TransformAABB(points, localToWorld, info.worldAABB);
    }
}

void LineRenderer::UpdateSceneHandle()
{
    const bool boundsDirty = m_BoundsDirty;
    Super::UpdateSceneHandle();
    if (boundsDirty)
        MarkSceneNodeDirty();
}

void LineRenderer::Render(int, const ChannelBindings& channels)
{
    const int n = int(m_Positions.size());
    if (n < 2)
        return;
    PointBuffer points(n);
    if (m_UseWorldSpace)
        std::copy(m_Positions.begin(), m_Positions.end(), points.Get());
    else
    {
        const Matrix4x4f localToWorld = GetTransform().GetLocalToWorldMatrix();
        for (int i = 0; i < n; ++i)
            points.Get()[i] = localToWorld.MultiplyPoint3(m_Positions[i]);
    }
    MinMaxAABB ignored;
    DrawRibbon(*this, m_Parameters, points.Get(), n, ignored, channels);
}

// ---------------------------------------------------------------------------
// TrailRenderer.

TrailRenderer::TrailRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererTrail, label, mode)
{
}

TrailRenderer::~TrailRenderer() = default;

void TrailRenderer::RegisterClass()
{
    RegisterObjectClass<TrailRenderer>();
    RegisterMessageHandler(kClassID, kTransformChanged, &OnTrailTransformChanged, kMessageIntParameter);
}

void TrailRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Time = 5.0f;
    m_StartWidth = m_EndWidth = 1.0f;
    for (int i = 0; i < 4; ++i)
        m_Colors[i] = ColorRGBA32(255, 255, 255, 255);
    m_Colors[4] = ColorRGBA32(255, 255, 255, 0);
    m_MinVertexDistance = 0.1f;
    m_Autodestruct = false;
    m_Points.clear();
    m_Times.clear();
    m_Moved = true;
}

void TrailRenderer::UpdateSceneHandle()
{
    Super::UpdateSceneHandle();
    const double now = GetTimeManager().GetCurTime();
    size_t expired = 0;
    while (expired < m_Times.size() && now > double(m_Time) + m_Times[expired])
        ++expired;
    if (expired)
    {
        m_Points.erase(m_Points.begin(), m_Points.begin() + expired);
        m_Times.erase(m_Times.begin(), m_Times.begin() + expired);
    }
    if (m_Moved)
    {
        const Vector3f position = GetTransform().GetPosition();
        if (m_Points.empty() || SqrMagnitude(position - m_Points.back()) > m_MinVertexDistance * m_MinVertexDistance)
        {
            m_Points.push_back(position);
            m_Times.push_back(now);
        }
        const float half = std::max(m_StartWidth, m_EndWidth) * 0.5f;
        const Vector3f grow(half, half, half);
        m_Bounds.Encapsulate(m_Points.back() - grow);
        m_Bounds.Encapsulate(m_Points.back() + grow);
        MarkSceneNodeDirty();
    }
    if (m_Points.size() >= 2)
        m_HasHadTrail = true;
    else if (m_Autodestruct && m_HasHadTrail && IsPlayModeActive())
    {
        if (Kavra::GameObject* go = GetGameObjectPtr())
            DestroyObjectDelayed(go, -100.0f);
    }
    SetPendingSceneUpdate(true);
    m_Moved = false;
}

void TrailRenderer::UpdateTransformInfo()
{
    Transform& t = GetTransform();
    TransformInfo& info = m_TransformInfo;
    Matrix4x4f localToWorld;
    info.transformType = t.GetCachedLocalToWorldMatrix(localToWorld);
    info.worldMatrix = localToWorld;
    info.invScale = 1.0f;
    info.worldAABB = m_Bounds.ToAABB();
    InverseTransformAABB(info.worldAABB, t.GetPosition(), t.GetRotation(), info.localAABB);
}

void TrailRenderer::Render(int, const ChannelBindings& channels)
{
    const int n = int(m_Points.size());
    if (n < 2)
        return;
    PointBuffer points(n);
    for (int i = 0; i < n; ++i)
        points.Get()[i] = m_Points[size_t(n - 1 - i)];
    points.Get()[0] = GetTransform().GetPosition();
    LineParameters parameters;
    parameters.gradient = m_Colors;
    parameters.startWidth = m_StartWidth;
    parameters.endWidth = m_EndWidth;
    MinMaxAABB box;
    if (!DrawRibbon(*this, parameters, points.Get(), n, box, channels))
        return;
    const float half = std::max(m_StartWidth, m_EndWidth) * 0.5f;
    const Vector3f grow(half, half, half);
    box = MinMaxAABB(box.m_Min - grow, box.m_Max + grow);
    if (box.m_Min != m_Bounds.m_Min || box.m_Max != m_Bounds.m_Max)
    {
        m_Bounds = box;
        MarkSceneNodeDirty();
    }
}
