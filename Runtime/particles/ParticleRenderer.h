#pragma once
// Draws the particles of the legacy emitter beside it: one camera-space quad
// per particle in one of six layouts, with a texture sheet run by each
// particle's remaining energy, all in one dynamic-buffer chunk and one draw.
#include "Runtime/foundation/math/Rect.h"
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/particles/ParticleEmitter.h"

enum LegacyParticleRenderMode
{
    kLegacyBillboard = 0,
    kLegacyStretchForward = 1,
    kLegacySortedBillboard = 2,
    kLegacyStretchBackward = 3,
    kLegacyHorizontalBillboard = 4,
    kLegacyVerticalBillboard = 5,
};

// One corner: position (view space), normal, colour, uv0; channels 0x0f.
struct LegacyParticleVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(LegacyParticleVertex) == 36, "legacy particle vertices are the device's 0x0f channels");

// Everything one draw's quads depend on, in the emitter's space.
struct LegacyQuadSettings
{
    int mode = kLegacyBillboard;
    Matrix4x4f modelView;
    Vector3f cameraVelocity{0.0f, 0.0f, 0.0f};
    float cameraVelocityScale = 0.0f;
    float velocityScale = 0.0f;
    float lengthScale = 2.0f;
    float sizeLimitOffset = 1e30f, sizeLimitSlope = 0.0f;
    Vector3f right{0.0f, 0.0f, 0.0f}, up{0.0f, 0.0f, 0.0f}; // horizontal and vertical modes
    const Rectf* frames = nullptr;
    size_t frameCount = 0;
    float cycles = 1.0f;
};
// Four vertices per particle into out; SortedBillboard draws as Billboard.
void GenerateLegacyParticleQuads(const LegacyParticle* particles, size_t count, const LegacyQuadSettings& settings,
                                 LegacyParticleVertex* out);
// Stable ascending sort of the particles by view depth (farthest first).
void SortLegacyParticlesByDepth(LegacyParticleArray& particles, const Matrix4x4f& modelView);

class ParticleRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleRenderer, Renderer, 26)
    DECLARE_OBJECT_SERIALIZE(ParticleRenderer)
public:
    // Frame counts that fit in 28 bits.
    static constexpr UInt64 kMaxUVFrames = (UInt64(1) << 28) - 1;
    ParticleRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleRenderer() override;
    static void RegisterClass();

    void FinishLoad(int mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void UpdateTransformInfo() override;
    void UpdateSceneHandle() override;
    void Render(int subsetIndex, const ChannelBindings& channels) override;

    // The emitter changed its particles: bounds and scene membership are
    // refreshed before cameras draw.
    void ParticlesChanged();

    int GetRenderMode() const { return m_StretchParticles; }
    void SetRenderMode(int mode) { m_StretchParticles = mode; }
    int GetXTile() const { return m_XTile; }
    int GetYTile() const { return m_YTile; }
    void SetXTile(int n);
    void SetYTile(int n);
    float GetCycles() const { return m_Cycles; }
    void SetCycles(float v);
    const DynamicArray<Rectf>& GetUVFrames() const { return m_UVFrames; }
    void SetUVFrames(const Rectf* frames, size_t count);
    void RebuildUVFrames();
    // The quads this renderer would draw now, for the current view (tests
    // and the draw share it); false when there is nothing to draw.
    bool BuildQuadSettings(const Matrix4x4f& view, LegacyQuadSettings& out);

    int m_StretchParticles = kLegacyBillboard;
    float m_LengthScale = 2.0f;
    float m_VelocityScale = 0.0f;
    float m_MaxParticleSize = 0.25f;
    float m_CameraVelocityScale = 0.0f;

private:
    int m_XTile = 1;
    int m_YTile = 1;
    float m_Cycles = 1.0f;
    DynamicArray<Rectf> m_UVFrames{kMemParticles};
};

template<class TransferFunction>
void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Super::Transfer(transfer);
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_StretchParticles, "m_StretchParticles", kDebugPropertyMask);
    transfer.Transfer(m_LengthScale, "m_LengthScale", kDebugPropertyMask);
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    struct UVAnimation
    {
        int& x;
        int& y;
        float& cycles;
        static const char* GetTypeString() { return "UVAnimation"; }
        void Transfer(TransferFunction& t)
        {
            t.Transfer(x, "x Tile", kDebugPropertyMask);
            t.Transfer(y, "y Tile", kDebugPropertyMask);
            t.Transfer(cycles, "cycles", kDebugPropertyMask);
        }
    } animation{m_XTile, m_YTile, m_Cycles};
    transfer.Transfer(animation, "UV Animation");
}
