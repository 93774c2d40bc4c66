/*
 * Hands the object system the callbacks for the mesh, renderer, light, culling and render settings
 * classes. RegisterMeshClasses only passes function pointers along; the class registrations and
 * the shared tables are set up when those callbacks run. Two entries also carry the creation and
 * destruction of state that several classes use.
 */
#include "Runtime/meshes/Mesh.h"

#include "Runtime/meshes/culling/LODGroup.h"
#include "Runtime/meshes/culling/LODSelection.h"
#include "Runtime/meshes/lighting/Light.h"
#include "Runtime/meshes/lighting/RenderSettings.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/lighting/LightProbes.h"
#include "Runtime/meshes/culling/OcclusionPortal.h"
#include "Runtime/meshes/culling/SceneSettings.h"
#include "Runtime/meshes/culling/SceneNodeRegistry.h"
#include "Runtime/meshes/LineRenderer.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/meshes/Skybox.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/objects/Object.h"

namespace
{
// These seven classes share the one entry made under MeshRenderer's ID, so a renderer added here
// needs no entry of its own.
void RegisterRendererClasses()
{
    Renderer::RegisterClass();
    MeshRenderer::RegisterClass();
    MeshFilter::RegisterClass();
    SpriteRenderer::RegisterClass();
    SkinnedMeshRenderer::RegisterClass();
    LineRenderer::RegisterClass();
    TrailRenderer::RegisterClass();
}

void InitSceneTables()
{
    CreateSceneNodeRegistry();
    CreateLodSelection();
    InitLODFadeKeyword();
    Renderer::InitializeClass();
    SkinnedMeshRenderer::InitializeClass();
    SpriteRenderer::InitializeClass();
}

// The two specific renderers are cleaned up before Renderer, whose InitializeClass ran ahead of
// theirs. The registries go last, after the class cleanups.
void CleanupSceneTables()
{
    SkinnedMeshRenderer::CleanupClass();
    SpriteRenderer::CleanupClass();
    Renderer::CleanupClass();
    DestroySceneNodeRegistry();
    DestroyLodSelection();
}
} // namespace

void RegisterMeshClasses()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the registrations, so a nested call would return early too. Nothing here resets
    // it.
    registered = true;
    RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(MeshRenderer::kClassID, &RegisterRendererClasses, &InitSceneTables,
                           &Renderer::PostInitializeClass, &CleanupSceneTables);
    RegisterClassCallbacks(Pipeline::kClassID, &Pipeline::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Light::kClassID, &Light::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Skybox::kClassID, &Skybox::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(LODGroup::kClassID, &LODGroup::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(LightProbes::kClassID, &LightProbes::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(OcclusionArea::kClassID, &OcclusionArea::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(OcclusionPortal::kClassID, &OcclusionPortal::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(SceneSettings::kClassID, &SceneSettings::RegisterClass, nullptr, nullptr, nullptr);
    // The light registry's lifetime hangs on this entry, not on Light's, which passes only its
    // registration function.
    RegisterClassCallbacks(RenderSettings::kClassID, &RenderSettings::RegisterClass, &CreateLightRegistry, nullptr,
                           &DestroyLightRegistry);
}
