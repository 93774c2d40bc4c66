/*
 * Registers the particle classes with the object system, together with the hooks some of them need
 * while the program runs. Each class passes its RegisterClass function, and three also pass an
 * initialise and a cleanup function. Those come in pairs: what the first installs, such as a batch
 * function, a mesh hook or a level-load callback, the second takes away.
 */
#include "Runtime/particles/ParticleClasses.h"

#include "Runtime/camera/RenderLoop.h"
#include "Runtime/objects/Object.h"
#include "Runtime/particles/EllipsoidParticleEmitter.h"
#include "Runtime/particles/ParticleAnimator.h"
#include "Runtime/particles/ParticleRenderer.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/WorldParticleCollider.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/particles/WindZone.h"

namespace
{
void InitializeParticleRenderers()
{
    SetRendererBatchFunction(kRendererParticleSystem, &ParticleSystemRenderer::RenderBatch);
}

// A mesh emitter follows the mesh filter beside it.
void FollowMeshFilter(Kavra::GameObject& go, PPtr<Mesh> mesh)
{
    if (MeshParticleEmitter* emitter = go.QueryComponent<MeshParticleEmitter>())
        if (emitter->GetMesh() != mesh)
            emitter->SetMesh(mesh);
}

void InitializeMeshParticleEmitters()
{
    SetMeshFilterMeshChangedHook(&FollowMeshFilter);
}

void CleanupMeshParticleEmitters()
{
    // Clears the hook so that the mesh filter code does not keep calling into these classes after
    // cleanup.
    SetMeshFilterMeshChangedHook(nullptr);
}

void CleanupParticleRenderers()
{
    SetRendererBatchFunction(kRendererParticleSystem, nullptr);
}
} // namespace

void RegisterParticleClasses()
{
    // Makes repeated calls harmless: the callbacks are registered on the first call only.
    static bool registered = false;
    if (registered)
        return;
    // Set before the registrations, so a call made from within one of them would return at once.
    registered = true;
    RegisterClassCallbacks(ParticleSystem::kClassID, &ParticleSystem::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(WindZone::kClassID, &WindZone::RegisterClass, nullptr, nullptr, nullptr);
    // The emitter's pair adds and removes the callback that reseeds the legacy random generators
    // when a level has loaded.
    RegisterClassCallbacks(ParticleEmitter::kClassID, &ParticleEmitter::RegisterClass,
                           &ParticleEmitter::InitializeClass, nullptr, &ParticleEmitter::CleanupClass);
    RegisterClassCallbacks(EllipsoidParticleEmitter::kClassID, &EllipsoidParticleEmitter::RegisterClass, nullptr,
                           nullptr, nullptr);
    RegisterClassCallbacks(MeshParticleEmitter::kClassID, &MeshParticleEmitter::RegisterClass,
                           &InitializeMeshParticleEmitters, nullptr, &CleanupMeshParticleEmitters);
    RegisterClassCallbacks(ParticleAnimator::kClassID, &ParticleAnimator::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(WorldParticleCollider::kClassID, &WorldParticleCollider::RegisterClass, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(ParticleRenderer::kClassID, &ParticleRenderer::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ParticleSystemRenderer::kClassID, &ParticleSystemRenderer::RegisterClass,
                           &InitializeParticleRenderers, nullptr, &CleanupParticleRenderers);
}
