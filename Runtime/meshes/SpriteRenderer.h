#pragma once
// The renderer component of one sprite with a tint colour. It keeps the
// sprite and colour, gives the scene the sprite's bounds and puts the
// sprite's texture into its property block. A draw writes the sprite's
// vertices into the device's per-frame dynamic buffer; runs of sprite
// renderers go through the device's dynamic batching, 2048 indices at most
// per batch.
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

    static void InitializeClass();
    static void CleanupClass();

    void FinishLoad(int mode) override;
    void ResetForContext() override;
    void Render(int subsetIndex, const ChannelBindings& channels) override;
    void UpdateLocalAABB(AABB& out) override;
    void UpdateTransformInfo() override;

    // A run of consecutive sprite entries the render loop grouped.
    static void RenderMultiple(const BatchInstance* items, size_t count, const ChannelBindings& channels);
    // The runs RenderMultiple draws for these index counts (a count above
    // the batch limit makes a run of its own).
    static void SplitIntoRuns(const int* indexCounts, size_t count, DynamicArray<int>& runLengths);
    static constexpr int kMaxBatchIndices = 2048;
    // The tint as vertex bytes: linear colour space converts r, g, b first.
    static ColorRGBA32 ToVertexColor(const ColorRGBAf& color, bool linear);
    // The built-in "Sprites-Default.mat" (null until the resources are loaded).
    static Kavra::Material* GetDefaultSpriteMaterial();

    // Index and vertex counts of the sprite's render data; 0 without one.
    void GetSpriteCounts(int& indexCount, int& vertexCount) const;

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
