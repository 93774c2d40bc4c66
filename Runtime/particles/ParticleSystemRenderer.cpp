/*
 * Draws the particles of the system on the same game object, together with those of child systems
 * that have no renderer. Render and RenderBatch first wait for the particle jobs, then count the
 * particles, and pass that count to RenderSystem, which gathers, sorts and colours them and writes
 * quads or mesh copies into the device's dynamic buffer. Counting, bounds and drawing share one
 * hierarchy walk, so they agree on which systems belong together. Mesh mode reads a cache of
 * usable meshes and indices, rebuilt when references change or loading ends and cleared when a
 * mesh is deleted.
 */
#include "Runtime/persistence/TransferBackEnds.h"
#include "Runtime/shaders/Material.h"

#include "Runtime/particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/VBO.h"
#include "Runtime/meshes/TriangleStripper.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemUpdate.h"

IMPLEMENT_OBJECT_SERIALIZE(ParticleSystemRenderer)

bool ReadCurrentCameraParticleSettings(ParticleDrawSettings& settings)
{
    // On failure the settings are left untouched. RenderSystem ignores the result and relies on
    // this: without a camera its settings keep the defaults they were built with.
    CameraRegistry* cameras = GetCameraRegistryPtr();
    Camera* camera = cameras ? cameras->GetCurrentCamera() : nullptr;
    if (!camera)
        return false;
    settings.orthographic = camera->GetOrthographic();
    settings.nearClip = camera->GetNear();
    // The width is the distance between the middles of the viewport's left and right edges at the
    // near plane, so it holds for both projections. If those points lie at x = -0.4 and x = 0.4 in
    // camera space, the width is 0.8.
    settings.nearPlaneWidth = Magnitude(camera->ViewportToWorldPoint(Vector3f(1.0f, 0.5f, settings.nearClip)) -
                                        camera->ViewportToWorldPoint(Vector3f(0.0f, 0.5f, settings.nearClip)));
    settings.cameraVelocity = camera->GetVelocity();
    return true;
}

ParticleSystemRenderer::ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererParticleSystem, label, mode)
{
    // Not in the culling scene until a particle system is found beside it.
    SetHasContent(false);
}

ParticleSystemRenderer::~ParticleSystemRenderer() = default;

namespace
{
// The handler is registered under this class's ID in RegisterClass, which is what makes the
// unchecked cast of the receiver valid.
void OnRendererMeshDeleted(Object* receiver, const MessageIdentifier&, MessageData& data)
{
    static_cast<ParticleSystemRenderer*>(receiver)->MeshDeleted(data.GetPointer<Mesh>());
}
} // namespace

void ParticleSystemRenderer::RegisterClass()
{
    RegisterObjectClass<ParticleSystemRenderer>();
    RegisterMessageHandler(kClassID, kDidDeleteMesh, &OnRendererMeshDeleted);
}

void ParticleSystemRenderer::SetMeshReferences(PPtr<Mesh> m0, PPtr<Mesh> m1, PPtr<Mesh> m2, PPtr<Mesh> m3)
{
    m_Mesh = m0;
    m_Mesh1 = m1;
    m_Mesh2 = m2;
    m_Mesh3 = m3;
    RebuildMeshCache();
}

void ParticleSystemRenderer::RebuildMeshCache()
{
    // The slots are packed anew, so old links go first; a node left linked would tie a slot to a
    // mesh it no longer holds. Cached positions need not match the reference slots: with m_Mesh
    // empty and m_Mesh1 usable, m_Mesh1 lands in slot 0. Index lists of unfilled slots may keep
    // old content, so readers must test the mesh pointer first.
    for (int k = 0; k < kMeshSlots; ++k)
    {
        m_CachedMeshes[k] = nullptr;
        m_MeshUserNodes[k].Unlink();
    }
    int k = 0;
    for (const PPtr<Mesh>* slot : {&m_Mesh, &m_Mesh1, &m_Mesh2, &m_Mesh3})
    {
        Mesh* mesh = *slot;
        if (!mesh || mesh->GetSubMeshCount() != 1)
            continue;
        // Particles copy the mesh's vertices on the CPU: a mesh that gave up
        // its system copy after upload cannot be drawn, and one that still
        // holds it keeps it through later uploads.
        if (!mesh->HasVertexData() && mesh->GetVertexCount() > 0)
        {
            WarningStringWithID(FormatString("The mesh '%s' of a particle system is not readable, so its particles "
                                             "cannot be drawn from it. Keep its vertices or make it readable.",
                                             mesh->GetName()),
                                GetInstanceID());
            continue;
        }
        mesh->SetKeepVertices(true);
        m_CachedMeshes[k] = mesh;
        DynamicArray<UInt16>& cached = m_CachedMeshIndices[k];
        cached.clear();
        const SubMesh& sub = mesh->GetSubMeshFast(0);
        const UInt16* indices = mesh->GetSubMeshIndices16(0);
        // A trailing partial triangle is cut off: 8 indices give 6 cached ones. A topology other
        // than triangles or strips leaves the list empty, which RenderMeshParticles treats as
        // nothing to draw.
        if (indices && sub.topology == kPrimitiveTopologyTriangles)
            cached.assign(indices, indices + (sub.indexCount - sub.indexCount % 3));
        else if (indices && sub.topology == kPrimitiveTopologyTriangleStrip)
        {
            // The strip helper produces 32-bit indices. They come from 16-bit input, so narrowing
            // them again in the assign loses nothing.
            DynamicArray<UInt32> triangles(kMemTempAlloc);
            StripToTriangles(indices, sub.indexCount, triangles);
            cached.assign(triangles.begin(), triangles.end());
        }
        // Indices past the vertices make the mesh unusable.
        const UInt32 vertexCount = mesh->GetVertexCount();
        // WriteMeshParticle's output is addressed through these indices, so one out of range would
        // point into another particle's vertices or past the chunk. The whole list is dropped
        // rather than the single triangle.
        for (UInt16 index : cached)
            if (index >= vertexCount)
            {
                cached.clear();
                break;
            }
        // A mesh used in several slots is registered once. With slots A, B, A, nodes 0 and 1 are
        // linked and node 2 stays free; MeshDeleted makes up for it by clearing every slot that
        // holds the mesh.
        bool listed = false;
        for (int j = 0; j < k; ++j)
            listed = listed || m_CachedMeshes[j] == mesh;
        if (!listed)
            mesh->AddMeshUser(m_MeshUserNodes[k]);
        ++k;
    }
}

void ParticleSystemRenderer::MeshDeleted(Mesh* mesh)
{
    // No early exit, because the same mesh may fill several slots while just one of their nodes is
    // linked. The cached pointers are raw, so one left behind would dangle.
    for (int k = 0; k < kMeshSlots; ++k)
        if (m_CachedMeshes[k] == mesh)
        {
            m_CachedMeshes[k] = nullptr;
            m_MeshUserNodes[k].Unlink();
        }
}

void ParticleSystemRenderer::FinishLoad(int mode)
{
    // The base finishes first, then the cache is derived from the loaded mesh references. The
    // pending scene update leads to UpdateSceneHandle, which looks for the system beside this
    // renderer.
    Super::FinishLoad(mode);
    RebuildMeshCache();
    SetPendingSceneUpdate(true);
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Written as "greater than zero, else zero" so that NaN, which fails the comparison, also
    // becomes 0. The normal direction is capped as well: 1.7 becomes 1, while -0.5 and NaN become
    // 0.
    m_MaxParticleSize = m_MaxParticleSize > 0.0f ? m_MaxParticleSize : 0.0f;
    m_NormalDirection = m_NormalDirection > 0.0f ? std::min(m_NormalDirection, 1.0f) : 0.0f;
}

namespace
{
ParticleSystem* SystemBeside(const Renderer& renderer)
{
    Kavra::GameObject* go = renderer.GetGameObjectPtr();
    return go ? go->QueryComponent<ParticleSystem>() : nullptr;
}

// Visits the system, then the systems of its transform's children in
// order; a child system with a renderer of its own draws itself, so it and
// its subtree are left out.
template<class F>
void ForEachSystemDrawnWith(ParticleSystem& system, bool root, F&& visit)
{
    Kavra::GameObject* go = system.GetGameObjectPtr();
    // The root is exempt from this test, since it normally sits beside the renderer that is
    // drawing it.
    if (!root && go && go->QueryComponent<ParticleSystemRenderer>())
        return;
    visit(system);
    Transform* transform = go ? go->GetTransformPtr() : nullptr;
    if (!transform)
        return;
    // The walk goes on only through children that have a system. A child without one ends its
    // branch, even if systems lie deeper. The order is parent first, then children by index, which
    // puts the root's particles at the front of a combined block.
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Kavra::GameObject* child = transform->GetChild(i).GetGameObjectPtr();
        if (ParticleSystem* childSystem = child ? child->QueryComponent<ParticleSystem>() : nullptr)
            ForEachSystemDrawnWith(*childSystem, false, visit);
    }
}

// Particles [first, end) of a local-space system into world space, without
// the transform's scale.
void MoveParticlesToWorld(ParticleArrays& particles, const Transform& transform, size_t first, size_t end)
{
    // Positions take the translation as well, while velocities and axes are directions and are
    // just rotated. The axis array is touched only when the particles carry one.
    const Matrix4x4f m = transform.GetLocalToWorldMatrixNoScale();
    for (size_t i = first; i < end; ++i)
    {
        particles.position[i] = m.MultiplyPoint3(particles.position[i]);
        particles.velocity[i] = m.MultiplyVector3(particles.velocity[i]);
        particles.moduleVelocity[i] = m.MultiplyVector3(particles.moduleVelocity[i]);
        if (particles.hasAxis)
            particles.axis[i] = m.MultiplyVector3(particles.axis[i]);
    }
}
} // namespace

AABB ParticleSystemRenderer::CombineBoundsRecursive(ParticleSystem& root)
{
    Transform& rendering = GetTransform();
    AABB result(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    bool first = true;
    ForEachSystemDrawnWith(root, true, [&](ParticleSystem& s) {
        const bool isRoot = &s == &root;
        // An empty child must not stretch the bounds with a box that encloses no particles. The
        // root is kept even when empty, so the result comes from at least one system.
        if (!isRoot && s.GetParticles().GetCount() == 0)
            return;
        const ParticleSystemRuntimeState& state = s.GetState();
        // Turns corners into centre and half size: a minimum of (0,0,0) and a maximum of (2,4,6)
        // give centre (1,2,3) and extent (1,2,3).
        AABB box((state.boundsMin + state.boundsMax) * 0.5f, (state.boundsMax - state.boundsMin) * 0.5f);
        Kavra::GameObject* sgo = s.GetGameObjectPtr();
        AABB local;
        // A local-space root passes through neither branch: it shares the renderer's transform, so
        // its box is already in the right space.
        if (!s.GetSettings().moveWithTransform)
        {
            // World-space particles: into the renderer's space, without scale.
            InverseTransformAABB(box, rendering.GetPosition(), rendering.GetRotation(), local);
            box = local;
        }
        else if (!isRoot && sgo && sgo->GetTransformPtr())
        {
            // A child's local box: through its own pose into the renderer's.
            const Transform& own = sgo->GetTransform();
            AABB world;
            TransformAABB(box, own.GetPosition(), own.GetRotation(), world);
            InverseTransformAABB(world, rendering.GetPosition(), rendering.GetRotation(), local);
            box = local;
        }
        // The first box replaces the initial zero box instead of being merged with it; otherwise
        // the bounds would always reach to the renderer's origin.
        if (first)
            result = box;
        else
            result.Encapsulate(box);
        first = false;
    });
    return result;
}

size_t ParticleSystemRenderer::CountParticlesRecursive(ParticleSystem& system)
{
    size_t n = 0;
    ForEachSystemDrawnWith(system, true, [&n](ParticleSystem& s) { n += s.GetParticles().GetCount(); });
    return n;
}

// The system hears first: the renderer's own notification sends a script
// message that may destroy this renderer.
void ParticleSystemRenderer::RendererBecameVisible()
{
    if (ParticleSystem* system = SystemBeside(*this))
        system->RendererBecameVisible();
    Super::RendererBecameVisible();
}

void ParticleSystemRenderer::RendererBecameInvisible()
{
    // The flag tells the system whether the renderer still has a place in the culling scene, or
    // became invisible because it has none.
    if (ParticleSystem* system = SystemBeside(*this))
        system->RendererBecameInvisible(GetSceneHandle() != kInvalidSceneHandle);
    Super::RendererBecameInvisible();
}

void ParticleSystemRenderer::UpdateLocalAABB(AABB& out)
{
    out = m_LocalBounds;
}

void ParticleSystemRenderer::UpdateSceneHandle()
{
    // The constructor marked the renderer as having no content; finding a system reverses that
    // before the base handles the scene node. Without a system the pending request is withdrawn.
    if (SystemBeside(*this))
    {
        SetHasContent(true);
        MarkSceneNodeDirty();
    }
    else
        SetPendingSceneUpdate(false);
    Super::UpdateSceneHandle();
}

void ParticleSystemRenderer::SetLocalBounds(const AABB& bounds)
{
    m_LocalBounds = bounds;
    SetBoundsDirty();
    SetPendingSceneUpdate(true);
}

void ParticleSystemRenderer::Render(int, const ChannelBindings& channels)
{
    // The jobs write the particle arrays and counts read below, so nothing about the system may be
    // looked at before they finish.
    WaitForParticleJobs();
    ParticleSystem* system = SystemBeside(*this);
    if (!system)
        return;
    CameraRegistry* cameras = GetCameraRegistryPtr();
    if (!cameras || !cameras->GetCurrentCamera())
        return;
    const size_t n = CountParticlesRecursive(*system);
    if (n == 0)
        return;
    if (m_CustomProperties)
        ApplyPropertyBlockToDevice(GetGfxDevice(), *m_CustomProperties);
    RenderSystem(*system, channels, nullptr, n);
}

void ParticleSystemRenderer::RenderMeshParticles(ParticleSystem&, const ParticleArrays& particles,
                                                 const ParticleRenderBuffers& buffers, const ChannelBindings& channels,
                                                 const Matrix4x4f& view, const Matrix4x4f& world)
{
    ParticleMeshSource sources[kMeshSlots];
    int meshCount = 0;
    // The scan stops at the first slot that cannot be drawn, so the sources stay gap-free and
    // ChooseParticleMesh can pick from meshCount entries.
    for (; meshCount < kMeshSlots; ++meshCount)
    {
        Mesh* mesh = m_CachedMeshes[meshCount];
        if (!mesh || !mesh->GetVertexData().GetDataPtr() || m_CachedMeshIndices[meshCount].empty())
            break;
        const VertexData& data = mesh->GetVertexData();
        ParticleMeshSource& s = sources[meshCount];
        // The format has to match exactly, because the iterators below reinterpret the raw bytes,
        // while extra components do no harm. Positions are required; for the other channels the
        // has-flags record whether the iterator may be used.
        auto usable = [&data](int channel, int format, int dimension) {
            const ChannelInfo& c = data.GetChannel(channel);
            return c.format == format && c.dimension >= dimension;
        };
        if (!usable(kVertexChannelPosition, kChannelFormatFloat, 3))
            break;
        s.vertexCount = mesh->GetVertexCount();
        s.positions = data.MakeChannelIterator<Vector3f>(kVertexChannelPosition);
        s.hasNormals = usable(kVertexChannelNormal, kChannelFormatFloat, 3);
        s.normals = data.MakeChannelIterator<Vector3f>(kVertexChannelNormal);
        s.hasTangents = usable(kVertexChannelTangent, kChannelFormatFloat, 4);
        s.tangents = data.MakeChannelIterator<Vector4f>(kVertexChannelTangent);
        s.hasColors = usable(kVertexChannelColor, kChannelFormatColor, 1);
        s.colors = data.MakeChannelIterator<ColorRGBA32>(kVertexChannelColor);
        s.hasUV = usable(kVertexChannelUV0, kChannelFormatFloat, 2);
        s.uv0 = data.MakeChannelIterator<Vector2f>(kVertexChannelUV0);
        s.indices = m_CachedMeshIndices[meshCount].data();
        s.indexCount = m_CachedMeshIndices[meshCount].size();
    }
    if (meshCount == 0)
        return;
    const UInt32 mask = MeshParticleNormalTangentMask(channels.sourceMask);
    const size_t stride = MeshParticleVertexSize(mask);
    GfxDevice& device = GetGfxDevice();
    const size_t n = particles.GetCount();
    for (size_t start = 0; start < n;)
    {
        // A batch closes before its vertices would pass the 16-bit index range.
        size_t end = start, vertices = 0, indices = 0;
        // The limits are tested before a particle is added, and the first one is accepted
        // regardless, so each batch makes progress and the outer loop ends. The index limit is
        // soft: with 24 vertices and 36 indices per mesh, 888 particles give 31968 indices, so one
        // more is taken and the batch closes at 889 particles with 32004 indices and 21336
        // vertices.
        while (end < n)
        {
            const ParticleMeshSource& s = sources[ChooseParticleMesh(particles.randomSeed[end], meshCount)];
            if (end > start && (vertices >= 65536 || indices >= 32000 || vertices + s.vertexCount > 65536))
                break;
            vertices += s.vertexCount;
            indices += s.indexCount;
            ++end;
        }
        DynamicVBO* vbo = device.GetDynamicVBO();
        void* vertexData = nullptr;
        void* indexData = nullptr;
        if (!vbo ||
            !vbo->GetChunk(mask | 0x0du, int(vertices), int(indices), kDrawIndexedTriangles, &vertexData, &indexData))
            return;
        UInt8* out = static_cast<UInt8*>(vertexData);
        UInt16* outIndices = static_cast<UInt16*>(indexData);
        UInt32 base = 0;
        for (size_t i = start; i < end; ++i)
        {
            // The choice must repeat the one made while sizing the batch, since the chunk was
            // reserved for exactly those vertex and index counts. Both calls use the same seed and
            // mesh count.
            const ParticleMeshSource& s = sources[ChooseParticleMesh(particles.randomSeed[i], meshCount)];
            out =
                WriteMeshParticle(s, MeshParticleMatrix(particles, i), buffers.sizes[i], buffers.colors[i], mask, out);
            // Mesh indices start at 0, so they are shifted by the vertices already in the chunk:
            // after one 24-vertex mesh, index 5 of the next becomes 29. The batch limit of 65536
            // vertices keeps the sum within 16 bits.
            for (size_t j = 0; j < s.indexCount; ++j)
                *outIndices++ = UInt16(s.indices[j] + base);
            base += s.vertexCount;
        }
        (void)stride;
        // The chunk is released before it is drawn. The vertices are in the particles' own space,
        // so the device needs both matrices; for combined particles the world matrix is the
        // identity, as they were already moved.
        vbo->ReleaseChunk(int(vertices), int(indices));
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world.GetPtr());
        vbo->DrawChunk(channels);
        start = end;
    }
}

void ParticleSystemRenderer::RenderBatch(const BatchInstance* entries, size_t count, const ChannelBindings& channels)
{
    WaitForParticleJobs();
    CameraRegistry* cameras = GetCameraRegistryPtr();
    if (count == 0 || !cameras || !cameras->GetCurrentCamera())
        return;
    DynamicArray<int> counts(kMemTempAlloc);
    counts.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
    {
        const ParticleSystemRenderer& renderer = *static_cast<const ParticleSystemRenderer*>(entries[i].renderer);
        ParticleSystem* system = SystemBeside(renderer);
        // The planner works with int, hence the cap. A zero stands for a missing system as well as
        // an empty one, so the later tests for counts above 0 also guarantee that SystemBeside
        // returns a system.
        counts[i] = system ? int(std::min<size_t>(CountParticlesRecursive(*system), INT_MAX)) : 0;
    }
    DynamicArray<ParticleBatchGroup> groups(kMemTempAlloc);
    // Sized for the worst case of one group per entry.
    groups.resize_uninitialized(count);
    const int groupCount = PlanParticleBatchGroups(counts.data(), int(count), groups.data());
    GfxDevice& device = GetGfxDevice();
    for (int g = 0; g < groupCount; ++g)
    {
        const ParticleBatchGroup& group = groups[g];
        auto rendererAt = [entries](int i) { return static_cast<ParticleSystemRenderer*>(entries[i].renderer); };
        // The first entry's properties apply to the whole group, so entries that are batched
        // together have to agree on them.
        if (const MaterialPropertyBlock* properties = rendererAt(group.first)->GetCustomProperties())
            ApplyPropertyBlockToDevice(device, *properties);
        // One mesh renderer is enough to send the whole group down the separate path, because
        // RenderSystem returns without writing when mesh mode meets a shared quad target.
        bool meshes = false;
        for (int i = group.first; i < group.first + group.count; ++i)
            meshes = meshes || rendererAt(i)->m_RenderMode == kParticleRenderMesh;
        if (group.particles > kMaxParticlesPerQuadChunk || meshes)
        {
            // Only a single system is this large: it draws in chunks of its own.
            for (int i = group.first; i < group.first + group.count; ++i)
                if (counts[i] > 0)
                    rendererAt(i)->RenderSystem(*SystemBeside(*rendererAt(i)), channels, nullptr, size_t(counts[i]));
            continue;
        }
        const Matrix4x4f view = device.GetViewMatrix();
        DynamicVBO* vbo = device.GetDynamicVBO();
        void* vertices = nullptr;
        if (!vbo || !vbo->GetChunk(kParticleQuadChannels, group.particles * 4, 0, kDrawQuads, &vertices, nullptr))
            continue;
        ParticleQuadVertex* cursor = static_cast<ParticleQuadVertex*>(vertices);
        for (int i = group.first; i < group.first + group.count; ++i)
            if (counts[i] > 0)
            {
                rendererAt(i)->RenderSystem(*SystemBeside(*rendererAt(i)), channels, cursor, size_t(counts[i]));
                // The cursor moves by the counted particles, not by those actually written;
                // RenderSystem blanks any shortfall. With counts of 10 and 5, the second system
                // starts at vertex 40 of a 60-vertex chunk.
                cursor += size_t(counts[i]) * 4;
            }
        vbo->ReleaseChunk(group.particles * 4, 0);
        // The quads are in view space already. The identity may be set only after the loop above,
        // because RenderSystem reads the device's view matrix to build them; the saved matrix is
        // put back for later draws.
        device.SetViewMatrix(Matrix4x4f());
        vbo->DrawChunk(channels);
        device.SetViewMatrix(view);
    }
}

int ParticleSystemRenderer::RenderSystem(ParticleSystem& system, const ChannelBindings& channels,
                                         ParticleQuadVertex* target, size_t n)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f V = device.GetViewMatrix();
    const bool meshMode = m_RenderMode == kParticleRenderMesh;
    if (n == 0 || (meshMode && target))
        return 0;
    const size_t requested = n;
    // Axes are enabled on every contributing system before anything is copied, since the copy
    // below asks for them in mesh mode.
    if (meshMode)
        ForEachSystemDrawnWith(system, true, [](ParticleSystem& s) { s.EnableAxes(); });

    // Renderer-less child systems have particles: they are copied, in world
    // space, into one temporary block drawn with the system's own.
    const bool combined = system.GetParticles().GetCount() < n;
    ParticleArrays combinedParticles;
    void* combinedBlock = nullptr;
    if (combined)
    {
        combinedBlock = KAVRA_MALLOC_ALIGNED(kMemTempAlloc, n * ParticleArrays::kScriptRecordSize, 16);
        if (meshMode)
            combinedParticles.EnableAxis();
        combinedParticles.AttachExternalBlock(combinedBlock, n);
    }
    ParticleArrays& particles = combined ? combinedParticles : system.GetParticles();

    // Stays the identity for world-space systems and for combined particles, which are moved to
    // world space one by one; applying the transform here too would move them twice.
    Matrix4x4f W;
    Kavra::GameObject* go = system.GetGameObjectPtr();
    if (!combined && system.GetSettings().moveWithTransform && go && go->GetTransformPtr())
        W = go->GetTransform().GetLocalToWorldMatrixNoScale();

    ParticleRenderBuffers buffers;
    buffers.count = n;
    buffers.colors = static_cast<ColorRGBA32*>(KAVRA_MALLOC_ALIGNED(kMemTempAlloc, n * sizeof(ColorRGBA32), 16));
    buffers.sizes = static_cast<float*>(KAVRA_MALLOC_ALIGNED(kMemTempAlloc, n * sizeof(float), 16));
    // Each return from here on has to call this. The buffers are captured by reference because
    // uvFrames is still unset and may be filled in later.
    auto freeTemporaries = [&buffers, combinedBlock] {
        KAVRA_FREE(kMemTempAlloc, buffers.colors);
        KAVRA_FREE(kMemTempAlloc, buffers.sizes);
        if (buffers.uvFrames)
            KAVRA_FREE(kMemTempAlloc, buffers.uvFrames);
        if (combinedBlock)
            KAVRA_FREE(kMemTempAlloc, combinedBlock);
    };
    if (combined)
    {
        size_t cursor = 0;
        ForEachSystemDrawnWith(system, true, [&](ParticleSystem& s) {
            const ParticleArrays& source = s.GetParticles();
            const size_t count = source.GetCount();
            // The count was taken on this thread after the jobs finished;
            // a mismatch would write past the block.
            if (count == 0 || cursor + count > n)
                return;
            particles.CopyFrom(source, cursor, meshMode, false);
            Kavra::GameObject* sgo = s.GetGameObjectPtr();
            if (s.GetSettings().moveWithTransform && sgo && sgo->GetTransformPtr())
                MoveParticlesToWorld(particles, sgo->GetTransform(), cursor, cursor + count);
            // Colours and sizes are computed per source system, as each has its own modules, and
            // after the move, over just the range that was copied.
            ComputeRenderValues(s, particles, buffers, cursor, cursor + count);
            cursor += count;
        });
        if (cursor < n)
        {
            // Fewer than counted: draw what was copied.
            n = cursor;
            particles.Resize(n);
            buffers.count = n;
        }
        // The render values already exist at this point, so the sort gets the buffers and reorders
        // them along with the particles; otherwise colours and sizes would end up on the wrong
        // ones.
        if (m_SortMode != kParticleSortNone)
            SortParticles(V, particles, m_SortMode, &buffers);
    }
    else
    {
        if (m_SortMode != kParticleSortNone)
        {
            // Local particles need the world matrix as well to be sorted by their place before the
            // camera. Sorting comes before the render values here, so no buffers have to be
            // reordered, and it works on the system's own arrays.
            Matrix4x4f VW;
            MultiplyMatrices3x4(&V, &W, &VW);
            SortParticles(VW, particles, m_SortMode, nullptr);
        }
        ComputeRenderValues(system, particles, buffers, 0, n);
    }

    ParticleDrawSettings settings;
    settings.renderMode = m_RenderMode;
    settings.maxParticleSize = m_MaxParticleSize;
    settings.cameraVelocityScale = m_CameraVelocityScale;
    settings.velocityScale = m_VelocityScale;
    settings.lengthScale = m_LengthScale;
    settings.normalDirection = m_NormalDirection;
    ReadCurrentCameraParticleSettings(settings);
    // The tile counts come from the root system, also for particles copied from children. Whether
    // frames are animated is known only after ComputeRenderValues has run, as it shows in
    // uvFrames.
    system.GetNumTiles(settings.tilesX, settings.tilesY);
    settings.animate = buffers.uvFrames != nullptr;
    ParticleVertexConstants constants;
    ComputeParticleVertexConstants(V, W, settings, constants);

    int chunks = 0;
    if (m_RenderMode == kParticleRenderMesh)
    {
        RenderMeshParticles(system, particles, buffers, channels, V, W);
        freeTemporaries();
        return 1;
    }
    if (target)
    {
        GenerateParticleQuads(particles, buffers, constants, 0, n, target);
        // Quads the batch counted but no particle filled collapse to nothing.
        if (n < requested)
            std::memset(static_cast<void*>(target + n * 4), 0, (requested - n) * 4 * sizeof(ParticleQuadVertex));
        freeTemporaries();
        return 0;
    }
    const int chunkCount = CountParticleQuadChunks(n);
    for (int chunk = 0; chunk < chunkCount; ++chunk)
    {
        const size_t first = size_t(chunk) * kMaxParticlesPerQuadChunk;
        // The last chunk takes the rest: for two full chunks plus 5 particles, the third pass gets
        // 5.
        const size_t count = std::min<size_t>(kMaxParticlesPerQuadChunk, n - first);
        void* vertices = nullptr;
        // A refused chunk is asked for once more with the buffer fetched
        // again; a second refusal skips the rest of this draw.
        bool got = false;
        for (int attempt = 0; attempt < 2 && !got; ++attempt)
        {
            DynamicVBO* vbo = device.GetDynamicVBO();
            got = vbo && vbo->GetChunk(kParticleQuadChannels, int(count * 4), 0, kDrawQuads, &vertices, nullptr);
        }
        if (!got)
            break;
        DynamicVBO& vbo = *device.GetDynamicVBO();
        GenerateParticleQuads(particles, buffers, constants, first, first + count,
                              static_cast<ParticleQuadVertex*>(vertices));
        vbo.ReleaseChunk(int(count * 4), 0);
        // The quads are in view space.
        device.SetViewMatrix(Matrix4x4f());
        vbo.DrawChunk(channels);
        // Restored after each chunk, since both the next RenderSystem call and other drawing read
        // the view matrix from the device.
        device.SetViewMatrix(V);
        ++chunks;
    }
    freeTemporaries();
    return chunks;
}
