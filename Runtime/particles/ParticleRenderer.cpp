/*
 * Turns the particle array of the emitter on the same game object into view-space quads on the CPU
 * and draws them. A change in the particles marks the bounds and the scene entry as stale;
 * UpdateSceneHandle and UpdateTransformInfo then bring both up to date from the emitter. Render
 * asks BuildQuadSettings for the matrices, axes, size limit and sheet frames, sorts if the mode
 * wants it, and lets GenerateLegacyParticleQuads fill the vertex chunk. The sheet rectangles in
 * m_UVFrames are derived from the tile counts, so they must be rebuilt whenever those counts
 * change.
 */
#include "Runtime/persistence/TransferBackEnds.h"
#include "Runtime/shaders/Material.h"

#include "Runtime/particles/ParticleRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/foundation/math/Quaternion.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/VBO.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/particles/ParticleSystemRenderer.h"

IMPLEMENT_OBJECT_SERIALIZE(ParticleRenderer)

namespace
{
// Half the diagonal of a unit square, the distance from a quad's centre to its corners: a quad of
// size 2 reaches 1.414 from its centre at any roll.
constexpr float kHalfDiagonal = 0.70710677f;
constexpr UInt32 kLegacyParticleChannels = 0x0f;

// Looked up afresh on each call and never stored, so an emitter that is added or removed later
// cannot leave a stale pointer here. Callers must handle null.
ParticleEmitter* EmitterBeside(const Renderer& renderer)
{
    Kavra::GameObject* go = renderer.GetGameObjectPtr();
    return go ? go->QueryComponent<ParticleEmitter>() : nullptr;
}

// The limit is linear in view-space depth, which is negative in front of the camera. With offset 0
// and slope -0.2, a particle at depth -10 may be at most 2 units large, so size 3 becomes 2 while
// size 1 is kept.
float LimitedSize(const LegacyQuadSettings& s, float size, float depth)
{
    return std::min(size, s.sizeLimitOffset + s.sizeLimitSlope * depth);
}

Vector3f Rotate(const Matrix4x4f& m, const Vector3f& v)
{
    return m.MultiplyVector3(v);
}
} // namespace

void SortLegacyParticlesByDepth(LegacyParticleArray& particles, const Matrix4x4f& modelView)
{
    // Kept for the program's life: sorting every frame allocates nothing.
    static DynamicArray<float> keys(kMemParticles);
    const size_t n = particles.size();
    keys.resize_uninitialized(n);
    // Only the rotation part of the depth row is needed: the translation would add the same amount
    // to each key and leave the order unchanged.
    const Vector3f row(modelView.Get(2, 0), modelView.Get(2, 1), modelView.Get(2, 2));
    for (size_t i = 0; i < n; ++i)
        keys[i] = Dot(row, particles[i].position);
    // Adjacent swaps: stable, and linear when last frame's order still holds.
    for (size_t i = 1; i < n; ++i)
        for (size_t j = i; j > 0 && keys[j] < keys[j - 1]; --j)
        {
            // Key and particle must be swapped together, or later comparisons would use another
            // particle's depth. Keys -5, -9, -3 become -9, -5, -3 after one swap; the strict
            // comparison leaves equal depths in their order.
            std::swap(keys[j], keys[j - 1]);
            std::swap(particles[j], particles[j - 1]);
        }
}

// The caller provides room for four vertices per particle in out. Positions leave here already in
// view space, which is why Render draws them under an identity view matrix.
void GenerateLegacyParticleQuads(const LegacyParticle* particles, size_t count, const LegacyQuadSettings& s,
                                 LegacyParticleVertex* out)
{
    const Matrix4x4f& MV = s.modelView;
    const Vector3f normal(0.0f, 0.0f, 1.0f);
    const size_t frames = s.frameCount;
    // The product is cut to a whole number of frames: 4 frames at 1.3 cycles give 5.2, hence 5
    // frame steps over a particle's life.
    const float totalFrames = float(int(float(frames) * s.cycles));
    // The horizontal and vertical modes give their axes in the emitter's space, so they are turned
    // into view space once for the whole batch.
    const Vector3f R = Rotate(MV, s.right), U = Rotate(MV, s.up);
    for (size_t i = 0; i < count; ++i)
    {
        const LegacyParticle& particle = particles[i];
        const Vector3f p = MV.MultiplyPoint3(particle.position);
        Vector3f corner[4];
        float size = LimitedSize(s, particle.size, p.z);
        float h = size * 0.5f;
        const float c = std::cos(particle.rotation), sn = std::sin(particle.rotation);
        switch (s.mode)
        {
        case kLegacyStretchBackward:
        case kLegacyStretchForward:
        {
            const Vector3f v = Rotate(MV, particle.velocity - s.cameraVelocity * s.cameraVelocityScale);
            const float v2 = SqrMagnitude(v);
            // The stretch runs along the velocity with length speed * velocityScale + lengthScale
            // * size. At speed 3, size 1, lengthScale 2 and velocityScale 0.1 that is 0.3 + 2 =
            // 2.3. Particles that hardly move get no stretch, which avoids dividing by a speed
            // near zero.
            const Vector3f stretch = v2 > 1e-5f ? v * (s.velocityScale + s.lengthScale * particle.size / std::sqrt(v2))
                                                : Vector3f(0.0f, 0.0f, 0.0f);
            if (s.mode == kLegacyStretchBackward)
            {
                // In view space the eye is the origin, so p is also the line of sight. Its cross
                // product with the velocity is perpendicular to both, which turns the ribbon's
                // flat side to the viewer. A particle moving straight along the line of sight has
                // no such direction and gets zero width.
                const Vector3f q = Cross(p, v);
                const float qLength = std::sqrt(q.x * q.x + q.y * q.y);
                const Vector3f side =
                    qLength > 0.0f ? Vector3f(q.x, q.y, 0.0f) * (h / qLength) : Vector3f(0.0f, 0.0f, 0.0f);
                const Vector3f tail = p - stretch;
                corner[0] = p + side;
                corner[1] = tail + side;
                corner[2] = tail - side;
                corner[3] = p - side;
            }
            else
            {
                // Here the width is perpendicular to the velocity as seen on screen. Without any
                // sideways motion it falls back to the vertical axis, so the division by vLength
                // never sees zero.
                const float vLength = std::sqrt(v.x * v.x + v.y * v.y);
                const Vector3f side =
                    vLength > 0.0f ? Vector3f(-v.y, v.x, 0.0f) * (h / vLength) : Vector3f(0.0f, h, 0.0f);
                const Vector3f front = p + stretch;
                corner[0] = p + side;
                corner[1] = front + side;
                corner[2] = front - side;
                corner[3] = p - side;
            }
            break;
        }
        case kLegacyHorizontalBillboard:
        case kLegacyVerticalBillboard:
            if (particle.rotation == 0.0f)
            {
                // The limit is taken at a depth half a diagonal farther away than the centre,
                // using the size before limiting.
                size = LimitedSize(s, particle.size, p.z - kHalfDiagonal * particle.size);
                h = size * 0.5f;
                corner[0] = p + (U - R) * h;
                corner[1] = p + (R + U) * h;
                corner[2] = p + (R - U) * h;
                corner[3] = p + (-R - U) * h;
            }
            else
            {
                corner[0] = p + (R * c + U * sn) * h;
                corner[1] = p + (R * -sn + U * c) * h;
                corner[2] = p + (R * -c - U * sn) * h;
                corner[3] = p + (R * sn - U * c) * h;
            }
            break;
        // Takes the plain and the sorted billboard, and also any mode value outside the enum,
        // since SetRenderMode stores what it is given.
        default:
        {
            // a and b are two neighbouring corners of a square rolled in the screen plane; the
            // other two are their negatives. At rotation 0, a is (-h, h) and b is (h, h), so
            // corner 0 is the top left and the order runs clockwise, matching the uv table below.
            const Vector3f a = Vector3f(sn - c, sn + c, 0.0f) * h, b = Vector3f(c + sn, c - sn, 0.0f) * h;
            corner[0] = p + a;
            corner[1] = p + b;
            corner[2] = p - a;
            corner[3] = p - b;
            break;
        }
        }
        Vector2f uv[4] = {Vector2f(0.0f, 1.0f), Vector2f(1.0f, 1.0f), Vector2f(1.0f, 0.0f), Vector2f(0.0f, 0.0f)};
        if (frames > 0)
        {
            // t is the share of life left, forced into [0, 1]; a zero startEnergy counts as spent,
            // and negative or NaN shares become 0.
            float t = particle.startEnergy != 0.0f ? particle.energy / particle.startEnergy : 0.0f;
            t = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
            const float k = (1.0f - t) * totalFrames;
            // With 4 frames and 2 cycles, totalFrames is 8. A particle with a quarter of its
            // energy left has k = 0.75 * 8 = 6 and shows frame 2. The modulo also keeps the index
            // valid at t = 0, where k is 8 and wraps to frame 0.
            const size_t frame = size_t(unsigned(k)) % frames;
            const Rectf& r = s.frames[frame];
            uv[0] = Vector2f(r.x, r.y + r.height);
            uv[1] = Vector2f(r.x + r.width, r.y + r.height);
            uv[2] = Vector2f(r.x + r.width, r.y);
            uv[3] = Vector2f(r.x, r.y);
        }
        for (int k = 0; k < 4; ++k)
            out[i * 4 + k] = LegacyParticleVertex{corner[k], normal, particle.color, uv[k]};
    }
}

ParticleRenderer::ParticleRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererLegacyParticle, label, mode)
{
    // Starts without content; UpdateSceneHandle sets this once the emitter has particles.
    SetHasContent(false);
}

ParticleRenderer::~ParticleRenderer() = default;

void ParticleRenderer::RegisterClass()
{
    RegisterObjectClass<ParticleRenderer>();
}

void ParticleRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_StretchParticles = kLegacyBillboard;
    m_LengthScale = 2.0f;
    m_VelocityScale = 0.0f;
    m_MaxParticleSize = 0.25f;
    m_CameraVelocityScale = 0.0f;
    m_XTile = m_YTile = 1;
    m_Cycles = 1.0f;
}

// The frames are not serialized, so they are derived again from the loaded tile counts.
void ParticleRenderer::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    RebuildUVFrames();
}

void ParticleRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Written as a test for greater than zero so that NaN also ends up as 0, which std::max would
    // not guarantee.
    m_MaxParticleSize = m_MaxParticleSize > 0.0f ? m_MaxParticleSize : 0.0f;
    m_XTile = std::max(m_XTile, 1);
    m_YTile = std::max(m_YTile, 1);
    m_Cycles = m_Cycles > 0.0f ? m_Cycles : 0.0f;
}

void ParticleRenderer::SetXTile(int n)
{
    n = std::max(n, 1);
    if (n == m_XTile)
        return;
    m_XTile = n;
    RebuildUVFrames();
}

void ParticleRenderer::SetYTile(int n)
{
    n = std::max(n, 1);
    if (n == m_YTile)
        return;
    m_YTile = n;
    RebuildUVFrames();
}

void ParticleRenderer::SetCycles(float v)
{
    v = v > 0.0f ? v : 0.0f;
    if (v != m_Cycles)
        m_Cycles = v;
}

// Replaces the grid frames with the caller's own. A null pointer or an excessive count leaves the
// list empty, which makes each quad show the whole texture. A later change of tile count
// overwrites these frames.
void ParticleRenderer::SetUVFrames(const Rectf* frames, size_t count)
{
    m_UVFrames.clear();
    if (!frames || UInt64(count) > kMaxUVFrames)
        return;
    m_UVFrames.assign(frames, frames + count);
}

void ParticleRenderer::RebuildUVFrames()
{
    m_XTile = std::max(m_XTile, 1);
    m_YTile = std::max(m_YTile, 1);
    m_UVFrames.clear();
    // Widened before multiplying, since two large tile counts would overflow a 32-bit product.
    const UInt64 n = UInt64(m_XTile) * UInt64(m_YTile);
    // A single tile needs no list: with zero frames the quads keep their full-texture coordinates.
    if (n <= 1)
        return;
    if (n > kMaxUVFrames)
    {
        ErrorStringWithID("The particle renderer's texture sheet has too many tiles; it is drawn without animation.",
                          GetInstanceID());
        return;
    }
    m_UVFrames.resize_uninitialized(size_t(n));
    const float w = 1.0f / float(m_XTile), h = 1.0f / float(m_YTile);
    for (UInt64 i = 0; i < n; ++i)
    {
        const float column = float(i % UInt64(m_XTile)), row = float(i / UInt64(m_XTile));
        // Frames run left to right from the top row, while v grows upwards. In a 2 by 2 sheet,
        // frame 0 starts at (0, 0.5) and frame 3 at (0.5, 0).
        m_UVFrames[size_t(i)] = Rectf(column * w, 1.0f - h - row * h, w, h);
    }
}

void ParticleRenderer::ParticlesChanged()
{
    SetBoundsDirty();
    SetPendingSceneUpdate(true);
}

void ParticleRenderer::UpdateSceneHandle()
{
    if (ParticleEmitter* emitter = EmitterBeside(*this))
    {
        const bool content = !emitter->GetParticleArray().empty();
        SetHasContent(content);
        if (content)
            MarkSceneNodeDirty();
    }
    else
        SetPendingSceneUpdate(false);
    Super::UpdateSceneHandle();
}

void ParticleRenderer::UpdateTransformInfo()
{
    Transform& transform = GetTransform();
    TransformInfo& info = m_TransformInfo;
    if (m_TransformDirty)
    {
        info.transformType = transform.GetCachedLocalToWorldMatrix(info.worldMatrix);
        info.invScale = 1.0f;
    }
    // Transform and bounds have separate dirty flags, so new particles refresh the boxes even when
    // the object has not moved.
    if (!m_BoundsDirty)
        return;
    ParticleEmitter* emitter = EmitterBeside(*this);
    if (!emitter || emitter->GetParticleArray().empty())
    {
        info.worldAABB = info.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        return;
    }
    const LegacyParticleInfo& particles = emitter->GetInfo();
    Vector3f lo = particles.boundsMin, hi = particles.boundsMax;
    const LegacyParticleArray& array = emitter->GetParticleArray();
    if (m_StretchParticles == kLegacyStretchBackward)
        for (const LegacyParticle& p : array)
        {
            const float v2 = SqrMagnitude(p.velocity);
            if (!(v2 > 1e-5f))
                continue;
            // Follows the stretch formula of GenerateLegacyParticleQuads so that the box also
            // holds the tails, which reach behind the particle positions.
            const Vector3f tail = p.position - p.velocity * (m_VelocityScale + m_LengthScale * p.size / std::sqrt(v2));
            lo = Min(lo, tail);
            hi = Max(hi, tail);
        }
    const float margin = particles.animatedSizeBound * kHalfDiagonal;
    lo -= Vector3f(margin, margin, margin);
    hi += Vector3f(margin, margin, margin);
    // Bounds that never grew (only dead particles seen) collapse to a point.
    if (!(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z))
        lo = hi = Vector3f(0.0f, 0.0f, 0.0f);
    const AABB box((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    const Vector3f position = transform.GetPosition();
    const Quaternionf rotation = transform.GetRotation();
    // The particle box is in whichever space the emitter simulates in; the other box is computed
    // from it. Only position and rotation take part, in line with the scale-free matrix used for
    // drawing.
    if (particles.worldSpace)
    {
        info.worldAABB = box;
        InverseTransformAABB(box, position, rotation, info.localAABB);
    }
    else
    {
        info.localAABB = box;
        TransformAABB(box, position, rotation, info.worldAABB);
    }
}

bool ParticleRenderer::BuildQuadSettings(const Matrix4x4f& view, LegacyQuadSettings& s)
{
    ParticleEmitter* emitter = EmitterBeside(*this);
    if (!emitter || emitter->GetParticleArray().empty())
        return false;
    ParticleDrawSettings camera;
    camera.maxParticleSize = m_MaxParticleSize;
    const bool haveCamera = ReadCurrentCameraParticleSettings(camera);
    s.mode = m_StretchParticles;
    if (emitter->GetInfo().worldSpace)
    {
        s.modelView = view;
        s.cameraVelocity = camera.cameraVelocity;
    }
    else
    {
        const Matrix4x4f world = GetTransform().GetLocalToWorldMatrixNoScale();
        MultiplyMatrices3x4(&view, &world, &s.modelView);
        // The particle velocities are in local space here, so the camera's velocity must be
        // brought there before the two are subtracted.
        s.cameraVelocity = GetTransform().InverseTransformDirection(camera.cameraVelocity);
    }
    // Without a current camera the defaults stay, an offset of 1e30 and slope 0, so sizes are in
    // effect unlimited.
    if (haveCamera)
    {
        ParticleVertexConstants limits;
        ComputeParticleVertexConstants(view, Matrix4x4f(), camera, limits);
        s.sizeLimitOffset = limits.sizeLimitOffset;
        s.sizeLimitSlope = limits.sizeLimitSlope;
    }
    s.cameraVelocityScale = m_CameraVelocityScale;
    s.velocityScale = m_VelocityScale;
    s.lengthScale = m_LengthScale;
    if (s.mode == kLegacyHorizontalBillboard)
    {
        s.right = Vector3f(1.0f, 0.0f, 0.0f);
        s.up = Vector3f(0.0f, 0.0f, 1.0f);
    }
    else if (s.mode == kLegacyVerticalBillboard)
    {
        CameraRegistry* cameras = GetCameraRegistryPtr();
        Camera* current = cameras ? cameras->GetCurrentCamera() : nullptr;
        const Vector3f f = current && current->GetGameObjectPtr()
                               ? RotateVectorByQuat(current->GetGameObjectPtr()->GetTransform().GetRotation(),
                                                    Vector3f(0.0f, 0.0f, 1.0f))
                               : Vector3f(0.0f, 0.0f, 1.0f);
        // Horizontal axis at right angles to world up and the camera's forward direction: forward
        // (0, 0, 1) gives right (1, 0, 0). When the camera looks straight up or down the product
        // vanishes, and right is set to zero instead of being divided by a tiny length.
        const Vector3f r = Cross(Vector3f(0.0f, 1.0f, 0.0f), f);
        const float length = Magnitude(r);
        s.right = length > 1e-5f ? r / length : Vector3f(0.0f, 0.0f, 0.0f);
        s.up = Vector3f(0.0f, 1.0f, 0.0f);
    }
    // Borrowed from m_UVFrames, so the settings must not be used after the frames are rebuilt or
    // replaced.
    s.frames = m_UVFrames.data();
    s.frameCount = m_UVFrames.size();
    s.cycles = m_Cycles;
    return true;
}

void ParticleRenderer::Render(int, const ChannelBindings& channels)
{
    ParticleEmitter* emitter = EmitterBeside(*this);
    if (!emitter || emitter->GetParticleArray().empty())
        return;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f view = device.GetViewMatrix();
    LegacyQuadSettings settings;
    if (!BuildQuadSettings(view, settings))
        return;
    LegacyParticleArray& particles = emitter->GetParticleArray();
    // Reorders the emitter's own array, so next frame's sort starts from an almost sorted order.
    if (settings.mode == kLegacySortedBillboard)
        SortLegacyParticlesByDepth(particles, settings.modelView);
    // Particles beyond the cap are not drawn; in sorted mode those are the nearest ones.
    const size_t n = std::min<size_t>(particles.size(), size_t(kMaxLegacyParticles));
    DynamicVBO* vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    if (!vbo || !vbo->GetChunk(kLegacyParticleChannels, int(n * 4), 0, kDrawQuads, &vertices, nullptr))
        return;
    GenerateLegacyParticleQuads(particles.data(), n, settings, static_cast<LegacyParticleVertex*>(vertices));
    vbo->ReleaseChunk(int(n * 4), 0);
    if (m_CustomProperties)
        ApplyPropertyBlockToDevice(device, *m_CustomProperties);
    // The vertices are already in view space, so the view matrix must be identity for this draw.
    // It is put back afterwards, because later draws on the device rely on it.
    device.SetViewMatrix(Matrix4x4f());
    vbo->DrawChunk(channels);
    device.SetViewMatrix(view);
}
