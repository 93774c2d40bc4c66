#include "Runtime/meshes/GameObjectBounds.h"

#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/graphics/Sprite.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/objects/Transform.h"

namespace
{
Renderer* FindActiveRenderer(Kavra::GameObject& go)
{
    Renderer* renderer = static_cast<Renderer*>(go.QueryComponent(Renderer::GetClassIDStatic()));
    if (renderer && renderer->GetEnabled() && go.IsActive())
        return renderer;
    return nullptr;
}

Mesh* FindFilterMesh(Kavra::GameObject& go)
{
    MeshFilter* filter = go.QueryComponent<MeshFilter>();
    return filter ? filter->GetSharedMesh() : nullptr;
}
} // namespace

bool CalculateWorldAABB(Kavra::GameObject& go, AABB& result)
{
    if (Renderer* renderer = FindActiveRenderer(go))
    {
        result = renderer->GetWorldAABB();
        return true;
    }
    Matrix4x4f localToWorld;
    if (Mesh* mesh = FindFilterMesh(go))
    {
        go.GetTransform().GetCachedLocalToWorldMatrix(localToWorld);
        TransformAABB(mesh->GetBounds(), localToWorld, result);
        return true;
    }
    if (auto* spriteRenderer =
            static_cast<SpriteRenderer*>(go.FindComponentExactClass(SpriteRenderer::GetClassIDStatic())))
        if (Sprite* sprite = spriteRenderer->GetSprite())
        {
            go.GetTransform().GetCachedLocalToWorldMatrix(localToWorld);
            TransformAABB(sprite->GetBounds(), localToWorld, result);
            return true;
        }
    result = AABB::zero;
    return false;
}

bool CalculateLocalAABB(Kavra::GameObject& go, AABB& result)
{
    if (Renderer* renderer = FindActiveRenderer(go))
    {
        const TransformInfo& info = renderer->GetTransformInfo();
        const Matrix4x4f m = go.GetTransform().GetWorldToLocalMatrix() * info.worldMatrix;
        TransformAABB(info.localAABB, m, result);
        return true;
    }
    if (Mesh* mesh = FindFilterMesh(go))
    {
        result = mesh->GetBounds();
        return true;
    }
    result = AABB::zero;
    return false;
}
