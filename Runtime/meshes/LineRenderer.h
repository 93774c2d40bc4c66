#pragma once
// Camera-facing ribbons: LineRenderer draws a polyline whose width and
// colour run from a start to an end value, TrailRenderer the positions its
// Transform passed through in the last seconds with a five-colour gradient.
// Both build their ribbon in camera space into the device's per-frame
// dynamic buffer each time they are drawn.
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/meshes/Renderer.h"

// What the strip builder reads. Serialized (the line's m_Parameters) as the
// widths and the two colours.
struct LineParameters
{
    UInt8* output = nullptr;               // 2n ribbon vertices of 24 bytes
    MinMaxAABB* bounds = nullptr;          // grown by every input point
    const ColorRGBA32* gradient = nullptr; // five colours, or none
    ColorRGBA32 startColor = ColorRGBA32(0, 0, 0, 0);
    ColorRGBA32 endColor = ColorRGBA32(0, 0, 0, 0);
    Matrix4x4f matrix = Matrix4x4f::identity; // world to camera
    float startWidth = 1.0f;
    float endWidth = 1.0f;

    static const char* GetTypeString() { return "LineParameters"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(startWidth, "startWidth", 2048);
        transfer.Transfer(endWidth, "endWidth", 2048);
        transfer.Transfer(startColor, "m_StartColor", 2048);
        transfer.Transfer(endColor, "m_EndColor", 2048);
    }
};

// Position, colour and uv of one ribbon vertex.
struct LineVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(LineVertex) == 24, "ribbon vertex layout");

// 2n vertices for n >= 2 points: each point's pair spread across the view
// by its width, u along the line, v 1 then 0.
void BuildLineStrip(LineParameters& parameters, const Vector3f* points, int count);
// Float colour to bytes: above 1 gives 255, else round(max(c, 0) x 255).
ColorRGBA32 LineColorToBytes(const ColorRGBAf& color);

class LineRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(LineRenderer, Renderer, 120)
    DECLARE_OBJECT_SERIALIZE(LineRenderer)
public:
    LineRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~LineRenderer() override;
    static void RegisterClass();

    void FinishLoad(int mode) override;
    void ResetToDefaults() override;
    void UpdateTransformInfo() override;
    void UpdateSceneHandle() override;
    void Render(int subsetIndex, const ChannelBindings& channels) override;

    void SetVertexCount(int count);
    int GetVertexCount() const { return int(m_Positions.size()); }
    void SetPosition(int index, const Vector3f& position);
    const Vector3f& GetPosition(int index) const { return m_Positions[index]; }
    void SetWidth(float start, float end);
    void SetColors(const ColorRGBAf& start, const ColorRGBAf& end);
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetUseWorldSpace(bool value);
    const LineParameters& GetParameters() const { return m_Parameters; }

private:
    DynamicArray<Vector3f> m_Positions = DynamicArray<Vector3f>(kMemRenderer);
    LineParameters m_Parameters;
    bool m_UseWorldSpace = true;
};

class TrailRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(TrailRenderer, Renderer, 96)
    DECLARE_OBJECT_SERIALIZE(TrailRenderer)
public:
    TrailRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~TrailRenderer() override;
    static void RegisterClass();

    void ResetToDefaults() override;
    void UpdateTransformInfo() override;
    void UpdateSceneHandle() override;
    void Render(int subsetIndex, const ChannelBindings& channels) override;

    float GetTime() const { return m_Time; }
    void SetTime(float t) { m_Time = t; }
    float GetStartWidth() const { return m_StartWidth; }
    void SetStartWidth(float w) { m_StartWidth = w; }
    float GetEndWidth() const { return m_EndWidth; }
    void SetEndWidth(float w) { m_EndWidth = w; }
    bool GetAutodestruct() const { return m_Autodestruct; }
    void SetAutodestruct(bool v) { m_Autodestruct = v; }
    size_t GetPointCount() const { return m_Points.size(); }
    const Vector3f& GetPoint(size_t newestFirst) const { return m_Points[m_Points.size() - 1 - newestFirst]; }
    bool HasHadTrail() const { return m_HasHadTrail; }
    void Moved() { m_Moved = true; }

private:
    float m_Time = 0.0f;
    float m_StartWidth = 1.0f;
    float m_EndWidth = 1.0f;
    ColorRGBA32 m_Colors[5];
    float m_MinVertexDistance = 0.0f;
    bool m_Autodestruct = false;

    // Oldest first: expiry removes from the front, new points go to the back.
    DynamicArray<Vector3f> m_Points = DynamicArray<Vector3f>(kMemRenderer);
    DynamicArray<double> m_Times = DynamicArray<double>(kMemRenderer);
    MinMaxAABB m_Bounds = MinMaxAABB(Vector3f::zero, Vector3f::zero);
    bool m_Moved = true;
    bool m_HasHadTrail = false;
};

template<class TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Positions, "m_Positions", 2048);
    transfer.Transfer(m_Parameters, "m_Parameters", 2048);
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
}

template<class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Time, "m_Time", 2048);
    transfer.Transfer(m_StartWidth, "m_StartWidth", 2048);
    transfer.Transfer(m_EndWidth, "m_EndWidth", 2048);
    transfer.Transfer(m_Colors[0], "m_Colors.m_Color[0]", 2048);
    transfer.Transfer(m_Colors[1], "m_Colors.m_Color[1]", 2048);
    transfer.Transfer(m_Colors[2], "m_Colors.m_Color[2]", 2048);
    transfer.Transfer(m_Colors[3], "m_Colors.m_Color[3]", 2048);
    transfer.Transfer(m_Colors[4], "m_Colors.m_Color[4]", 2048);
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    transfer.Transfer(m_Autodestruct, "m_Autodestruct");
    if (transfer.IsReading() && !m_Autodestruct)
        m_HasHadTrail = false;
}
