#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/meshes/SpriteRenderer.h"

#include "Runtime/graphics/Sprite.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/MaterialPropertyBlock.h"
#include "Runtime/shaders/ShaderTexture.h"

IMPLEMENT_OBJECT_SERIALIZE(SpriteRenderer)

SpriteRenderer::SpriteRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererSprite, label, mode)
{
    SetCastShadows(false);
    SetReceiveShadows(false);
}

SpriteRenderer::~SpriteRenderer() = default;

void SpriteRenderer::RegisterClass()
{
    RegisterObjectClass<SpriteRenderer>();
}

void SpriteRenderer::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    MarkSceneNodeDirty();
    UpdateSpriteProperties();
}

void SpriteRenderer::Render(int, const ChannelBindings&)
{
}

void SpriteRenderer::UpdateLocalAABB(AABB& out)
{
    const Sprite* sprite = GetSprite();
    out = sprite ? sprite->GetBounds() : AABB::zero;
}

Sprite* SpriteRenderer::GetSprite() const
{
    return m_Sprite;
}

void SpriteRenderer::SetSprite(PPtr<Sprite> sprite)
{
    if (sprite.GetInstanceID() == m_Sprite.GetInstanceID())
        return;
    m_Sprite = sprite;
    SetBoundsDirty();
    MarkSceneNodeDirty();
    UpdateSpriteProperties();
}

void SpriteRenderer::UpdateSpriteProperties()
{
    const Sprite* sprite = GetSprite();
    if (!sprite)
        return;
    // Looked up per call: tests that restart the shader runtime renumber names.
    const int mainTex = FastPropertyName("_MainTex").index;
    const int texelSize = FastPropertyName("_MainTex_TexelSize").index;
    MaterialPropertyBlock& block = GetPropertyBlockForWriting();
    if (const Texture2D* texture = sprite->GetRenderData().texture)
    {
        block.SetTexture(mainTex, texture->GetTextureID(), kTexDim2D);
        block.SetVector(texelSize, Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(),
                                            float(texture->GetGLWidth()), float(texture->GetGLHeight())));
    }
    else
    {
        block.SetTexture(mainTex, 0, kTexDim2D);
        block.SetVector(texelSize, Vector4f(0, 0, 0, 0));
    }
    UpdateCustomPropertiesHash();
}
