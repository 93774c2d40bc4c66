/*
 * Draws a material a second time over the visible renderers that fall inside a component's own
 * frustum. While enabled, the component sits in the camera registry under its material's queue,
 * and RenderRenderable forwards to Render with the culling results of the running render loop.
 * Render derives its matrices from the frustum settings and the transform, filters the visible
 * nodes by frustum and layer, then draws each remaining renderer with the projector's material
 * instead of the renderer's own. The device's view and world matrices are saved before the loop
 * and put back after it.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/camera/Projector.h"

#include "Runtime/camera/CullResults.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/camera/RenderLoop.h"
#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/meshes/BaseRenderer.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/RuntimeShader.h"
#include "Runtime/shaders/Shader.h"

IMPLEMENT_OBJECT_SERIALIZE(Projector)

Projector::Projector(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_IgnoreLayers.m_Bits = 0;
}

Projector::~Projector()
{
    if (m_Listed)
        if (CameraRegistry* registry = GetCameraRegistryPtr())
            registry->RemoveRenderable(this);
}

void Projector::RegisterClass()
{
    RegisterObjectClass<Projector>();
}

void Projector::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Frustum = ProjectorFrustumSettings();
    m_IgnoreLayers.m_Bits = 0;
    m_Material = PPtr<Kavra::Material>();
}

void Projector::CheckConsistency()
{
    Super::CheckConsistency();
    CheckProjectorConsistency(m_Frustum);
}

Kavra::Material* Projector::GetMaterial() const
{
    return m_Material;
}

void Projector::SetMaterial(Kavra::Material* material)
{
    m_Material = PPtr<Kavra::Material>(material);
}

void Projector::AddToUpdateList()
{
    CameraRegistry* registry = GetCameraRegistryPtr();
    if (!registry)
        return;
    // Removing first keeps a repeated call from listing the projector twice, for example when its
    // material now gives another queue.
    registry->RemoveRenderable(this);
    registry->AddRenderable(this, ProjectorRenderQueue(GetMaterial()));
    m_Listed = true;
}

void Projector::RemoveFromUpdateList()
{
    if (CameraRegistry* registry = GetCameraRegistryPtr())
        registry->RemoveRenderable(this);
    m_Listed = false;
}

Matrix4x4f Projector::GetProjectionMatrix() const
{
    Matrix4x4f m;
    const ProjectorFrustumSettings& f = m_Frustum;
    if (f.orthographic)
    {
        // The orthographic size is half the height: size 5 with aspect 2 spans -10..10 in x and
        // -5..5 in y.
        const float s = f.orthographicSize, a = f.aspectRatio;
        m.SetOrtho(-s * a, s * a, -s, s, f.nearClipPlane, f.farClipPlane);
    }
    else
        m.SetPerspective(f.fieldOfView, f.aspectRatio, f.nearClipPlane, f.farClipPlane);
    return m;
}

ProjectorRenderData Projector::ComputeRenderData(const Matrix4x4f& worldToLocal) const
{
    const Matrix4x4f projection = GetProjectionMatrix();
    const float farPlane = m_Frustum.farClipPlane, nearPlane = m_Frustum.nearClipPlane;
    // Products apply right to left. Halving x and y before the projection and adding 0.5 after it
    // maps the frustum to 0..1: the translation is multiplied by w, so an edge point with x/w = 1
    // becomes 0.5 by halving and 1.0 after the perspective divide.
    Matrix4x4f flip, halve, translate, depth;
    flip.SetScale(Vector3f(1, 1, -1));
    halve.SetScale(Vector3f(0.5f, 0.5f, 1));
    translate.SetTranslate(Vector3f(0.5f, 0.5f, 0));
    // The first output coordinate is the local z.
    depth.SetRow(0, Vector4f(0, 0, 1, 0));

    ProjectorRenderData data;
    data.projectorMatrix = translate * projection * flip * halve * worldToLocal;
    Matrix4x4f scale;
    scale.SetScale(Vector3f(1.0f / farPlane, 1.0f / farPlane, 1.0f / farPlane));
    // Puts z / far in the first coordinate: with far 11, a point at local z 6 gives 6/11.
    data.distanceMatrix = depth * scale * worldToLocal;
    const float range = 1.0f / (farPlane - nearPlane);
    scale.SetScale(Vector3f(range, range, range));
    // The near distance is subtracted before scaling, giving (z - near) / (far - near): with near
    // 1 and far 11, z 6 gives 0.5. The shift touches all three axes, but the depth row reads only
    // z.
    Matrix4x4f toNear;
    toNear.SetTranslate(Vector3f(-nearPlane, -nearPlane, -nearPlane));
    data.clipMatrix = depth * scale * toNear * worldToLocal;
    data.frustumMatrix = projection * flip * worldToLocal;
    return data;
}

void Projector::RenderRenderable(Camera& camera)
{
    // DoRenderLoop clears this pointer when it finishes, so a call after that draws nothing.
    if (const CullResults* results = camera.GetRenderLoop().cullResults)
        Render(camera, *results);
}

void Projector::Render(Camera& camera, const CullResults& results)
{
    Kavra::Material* material = GetMaterial();
    if (!material || results.replacementShaderID != 0)
        return;
    const UInt32 layer = GetGameObject().GetLayer();
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined.
    if (layer >= 32 || !(camera.GetCullingMask() & (1u << layer)))
        return;
    Shader* shader = material->GetShader();
    const Lumaform::RuntimeShader* runtime = shader ? shader->GetRuntimeShader() : nullptr;
    if (!runtime || runtime->m_SubShaders.empty())
        return;
    // Passes are counted on subshader 0, the same one SetPassWithShader is given below.
    const int passCount = runtime->m_SubShaders[0]->m_PassCount;

    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const ProjectorRenderData data = ComputeRenderData(GetGameObject().GetTransform().GetWorldToLocalMatrixNoScale());
    Plane planes[6];
    ExtractProjectionPlanes(data.frustumMatrix, planes);

    for (const VisibleNode& node : results.nodes)
    {
        BaseRenderer* renderer = node.renderer;
        if (!renderer || !IntersectAABBFrustum(node.worldAABB, planes))
            continue;
        const int rendererLayer = renderer->GetLayer();
        // A set bit excludes that layer: a mask of 0x5 skips layers 0 and 2. Layers outside 0..31
        // have no bit and are not excluded.
        if (rendererLayer >= 0 && rendererLayer < 32 && (m_IgnoreLayers.m_Bits & (1u << rendererLayer)))
            continue;
        // GetTransformInfoNoUpdate below does not refresh anything, so pending changes must be
        // applied here or the draw would use an old world matrix.
        if (renderer->IsTransformOrBoundsDirty())
        {
            renderer->UpdateTransformInfo();
            renderer->ClearTransformDirtyFlags();
        }
        const TransformInfo& info = renderer->GetTransformInfoNoUpdate();
        // Multiplying by the renderer's world matrix lets the shader go straight from object space
        // to projector space, so these three must be set again for each renderer.
        SetBuiltinMatrixByName(device, "_Projector", data.projectorMatrix * info.worldMatrix);
        SetBuiltinMatrixByName(device, "_ProjectorDistance", data.distanceMatrix * info.worldMatrix);
        SetBuiltinMatrixByName(device, "_ProjectorClip", data.clipMatrix * info.worldMatrix);
        SetupObjectMatrix(info.worldMatrix, info.transformType);
        const int slots = renderer->GetMaterialCount();
        for (int pass = 0; pass < passCount; ++pass)
        {
            const ChannelBindings* channels = material->SetPassWithShader(pass, shader, 0);
            if (!channels)
                continue;
            for (int k = 0; k < slots; ++k)
            {
                Kavra::Material* slotMaterial = renderer->GetMaterial(k);
                // The slot's own material is consulted only for this opt-out; an empty slot is
                // still drawn.
                if (slotMaterial && ShaderIgnoresProjector(slotMaterial->GetShader()))
                    continue;
                renderer->Render(renderer->GetSubsetIndex(k), *channels);
            }
        }
    }
    // SetupObjectMatrix replaced the world matrix for each renderer drawn, so the caller's
    // matrices are restored here.
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld.GetPtr());
}

void RegisterProjectorClass()
{
    RegisterClassCallbacks(Projector::kClassID, &Projector::RegisterClass, nullptr, nullptr, nullptr);
}
