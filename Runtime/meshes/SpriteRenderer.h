#pragma once
// The renderer component of one sprite with a tint colour. It keeps the
// sprite and colour, gives the scene the sprite's bounds and puts the
// sprite's texture into its property block; drawing the sprite's mesh joins
// with the 2D renderers.
#include "Runtime/foundation/math/Color.h"
#include "Runtime/meshes/Renderer.h"

class Sprite;

class SpriteRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(SpriteRenderer, Renderer, 212)
    DECLARE_OBJECT_SERIALIZE(SpriteRenderer)
public:
    SpriteRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~SpriteRenderer() override;
    static void RegisterClass();

    void FinishLoad(int mode) override;
    void Render(int subsetIndex, const ChannelBindings& channels) override;
    void UpdateLocalAABB(AABB& out) override;

    Sprite* GetSprite() const;
    int GetSpriteInstanceID() const { return m_Sprite.GetInstanceID(); }
    // A different sprite marks the scene node and refreshes the texture
    // properties; the same one changes nothing.
    void SetSprite(PPtr<Sprite> sprite);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }

private:
    // "_MainTex" and "_MainTex_TexelSize" of the sprite's texture in the
    // property block; nothing when the sprite does not resolve.
    void UpdateSpriteProperties();

    PPtr<Sprite> m_Sprite;
    ColorRGBAf m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
};

template<class TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Sprite);
    TRANSFER(m_Color);
    transfer.Align();
}
