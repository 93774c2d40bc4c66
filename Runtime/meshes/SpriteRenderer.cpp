/*
 * Draws sprites as dynamically batched triangles and keeps each renderer's property block in step
 * with its sprite's texture. Single and grouped drawing both end in DrawRun: Render passes itself
 * as one entry, while RenderMultiple drops what cannot be drawn, groups neighbours by texture and
 * splits the groups at the index limit. Colour and transform are handed over per sprite, which
 * lets sprites that differ in them share a batch. An animation binding registered in
 * InitializeClass lets reference curves change the sprite through SetSprite. InitializeClass and
 * CleanupClass pair up around the shared binding and the cached default material.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/meshes/SpriteRenderer.h"

#include <cmath>

#include "Runtime/foundation/math/MathUtils.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/graphics/Sprite.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/Mono/AnimationBinding.h"
#include "Runtime/persistence/ResourceManager.h"
#include "Runtime/player/PlayerSettings.h"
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

namespace
{
const int kSpriteBindingType = 23;
const int kSpriteReferenceValue = 213;
// Filled by the first GetDefaultSpriteMaterial call and emptied in CleanupClass.
PPtr<Kavra::Material> s_DefaultSpriteMaterial;

// The sprite as an animated reference: "m_Sprite" on a reference curve.
class SpriteRendererAnimationBinding : public IAnimationBinding
{
public:
    // The class check comes before the cast, so a missing target or one of another class gives
    // null; setting then does nothing and reading returns 0.
    static SpriteRenderer* Target(const BoundCurve& bound)
    {
        Object* o = bound.targetObject;
        return o && o->IsDerivedFrom(SpriteRenderer::GetClassIDStatic()) ? static_cast<SpriteRenderer*>(o) : nullptr;
    }
    // GenerateBinding turns down float curves, so the float accessors have nothing to carry.
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve& bound, int instanceID) const override
    {
        // Going through SetSprite makes an animated change refresh the bounds and property block
        // as a scripted one does.
        if (SpriteRenderer* r = Target(bound))
            r->SetSprite(PPtr<Sprite>(instanceID));
    }
    int GetPPtrValue(const BoundCurve& bound) const override
    {
        SpriteRenderer* r = Target(bound);
        return r ? r->GetSpriteInstanceID() : 0;
    }
    bool GenerateBinding(const std::string& attribute, bool pptrCurve, void* binding) const override
    {
        if (!pptrCurve || attribute != "m_Sprite")
            return false;
        // The binding may be null when the caller only asks whether the attribute is supported.
        if (binding)
            static_cast<GenericBinding*>(binding)->attribute = 0;
        return true;
    }
    int GetValueKind(const BoundCurve&) const override { return kSpriteReferenceValue; }
};

SpriteRendererAnimationBinding* s_SpriteBinding = nullptr;

// Clamps to 0..1 and rounds to the nearest byte: 0.5 becomes 127.5 and then 128. Without the
// clamp, values outside the range would wrap in the narrowing cast.
UInt8 ToByte(float c)
{
    if (c > 1.0f)
        return 255;
    return UInt8(std::lround(std::max(c, 0.0f) * 255.0f));
}

// Decodes the sRGB curve: 0.5 gives about 0.214, which ToByte stores as 55. Negative input stays
// negative on the straight segment and input above 1 stays above 1, so the caller has to clamp.
float ToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    return std::pow(c, 2.4f);
}

bool LinearColorSpace()
{
    // Without player settings the answer is false and colours go out unconverted.
    return PlayerSettingsExists() && GetPlayerSettings().GetUsableColorSpace() == 1;
}

// The entry's sprite with indices, or null.
Sprite* DrawableSprite(const BatchInstance& item, int& indexCount, int& vertexCount)
{
    // The cast is unchecked: batch entries handed to this renderer's functions must all be
    // SpriteRenderers.
    SpriteRenderer* renderer = static_cast<SpriteRenderer*>(item.renderer);
    renderer->GetSpriteCounts(indexCount, vertexCount);
    return indexCount > 0 ? renderer->GetSprite() : nullptr;
}

const Texture2D* SpriteTexture(const BatchInstance& item)
{
    const Sprite* sprite = static_cast<SpriteRenderer*>(item.renderer)->GetSprite();
    return sprite ? static_cast<const Texture2D*>(sprite->GetRenderData().texture) : nullptr;
}

// Draws entries that share a texture as one dynamic batch. Only the first entry's property block
// is applied, so the caller must not mix entries whose other properties need to differ.
void DrawRun(const BatchInstance* items, size_t count, const ChannelBindings& channels, bool linear)
{
    if (count == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    if (const MaterialPropertyBlock* properties = items[0].renderer->GetCustomProperties())
        ApplyPropertyBlockToDevice(device, *properties);
    // The run shares one sprite texture: it takes the pass's first unit.
    const Texture2D* boundTexture = SpriteTexture(items[0]);
    if (boundTexture)
        device.SetTexture(kShaderFragment, 0, 0, boundTexture->GetTextureID(), kTexDim2D, 0.0f);
    // The batch is opened with its full vertex and index totals, so a first pass adds them up. The
    // second pass must submit the same sprites with the same counts.
    int totalVertices = 0, totalIndices = 0;
    for (size_t i = 0; i < count; ++i)
    {
        int indices = 0, vertices = 0;
        DrawableSprite(items[i], indices, vertices);
        totalVertices += vertices;
        totalIndices += indices;
    }
    // The fence number is read ahead of the batch so that each sprite can be marked with it; the
    // fence itself is inserted only after the batch has ended.
    const int fence = device.GetNextCPUFence();
    const UInt32 spriteChannels =
        (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    // Normals and tangents join the batch only when the shader's channels ask for them.
    const UInt32 asked = channels.sourceMask & ((1u << kShaderChannelNormal) | (1u << kShaderChannelTangent));
    device.BeginDynamicBatching(channels, spriteChannels | asked, totalVertices, totalIndices, kPrimitiveTriangles);
    for (size_t i = 0; i < count; ++i)
    {
        int indices = 0, vertices = 0;
        Sprite* sprite = DrawableSprite(items[i], indices, vertices);
        if (!sprite)
            continue;
        sprite->SetCPUFence(fence);
        // Stale UVs are recomputed before the vertex data is handed over, because the batch reads
        // it from the sprite's render data.
        if (sprite->AreUVsDirty())
            sprite->RecomputeUVs();
        const SpriteRenderData& rd = sprite->GetRenderData();
        const ColorRGBA32 color =
            SpriteRenderer::ToVertexColor(static_cast<SpriteRenderer*>(items[i].renderer)->GetColor(), linear);
        device.DynamicBatchSprite(items[i].xform, reinterpret_cast<const uint8_t*>(rd.vertices.data()), vertices,
                                  rd.indices.data(), indices, color.GetUInt32());
    }
    device.SetInverseScale(1.0f);
    device.EndDynamicBatching(0);
    device.InsertCPUFence();
}
} // namespace

void SpriteRenderer::RegisterClass()
{
    RegisterObjectClass<SpriteRenderer>();
}

void SpriteRenderer::InitializeClass()
{
    // A repeated call keeps the existing binding, which the static pointer owns until
    // CleanupClass.
    if (!s_SpriteBinding)
    {
        s_SpriteBinding = MakeLabelled<SpriteRendererAnimationBinding, kMemRenderer>().release();
        GetAnimationBindingRegistry().Register(kClassID, kSpriteBindingType, s_SpriteBinding);
    }
}

void SpriteRenderer::CleanupClass()
{
    if (s_SpriteBinding)
    {
        // The registry entry is cleared before the owning pointer destroys the binding at the end
        // of the block, so the registry never points at a dead object.
        GetAnimationBindingRegistry().Register(kClassID, kSpriteBindingType, nullptr);
        LabelledPtr<SpriteRendererAnimationBinding, kMemRenderer> owned(s_SpriteBinding);
        s_SpriteBinding = nullptr;
    }
    s_DefaultSpriteMaterial = PPtr<Kavra::Material>();
}

Kavra::Material* SpriteRenderer::GetDefaultSpriteMaterial()
{
    Kavra::Material* material = s_DefaultSpriteMaterial;
    // The reference is resolved on each call, so a material that no longer resolves is fetched
    // again.
    if (!material)
    {
        material = GetBuiltinResource<Kavra::Material>("Sprites-Default.mat");
        s_DefaultSpriteMaterial = PPtr<Kavra::Material>(material);
    }
    return material;
}

void SpriteRenderer::ResetForContext()
{
    Super::ResetForContext();
    // The slot has to exist before a material can be put into index 0.
    SetMaterialCount(1);
    SetMaterial(PPtr<Kavra::Material>(GetDefaultSpriteMaterial()), 0);
}

// Alpha is coverage rather than colour, so it skips the linear conversion in both cases.
ColorRGBA32 SpriteRenderer::ToVertexColor(const ColorRGBAf& c, bool linear)
{
    if (linear)
        return ColorRGBA32(ToByte(ToLinear(c.r)), ToByte(ToLinear(c.g)), ToByte(ToLinear(c.b)), ToByte(c.a));
    return ColorRGBA32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
}

void SpriteRenderer::GetSpriteCounts(int& indexCount, int& vertexCount) const
{
    // Both counts stay 0 without a sprite or without indices, even if the sprite has vertices;
    // callers take a zero index count to mean there is nothing to draw.
    indexCount = vertexCount = 0;
    const Sprite* sprite = GetSprite();
    if (!sprite || sprite->GetRenderData().indices.empty())
        return;
    indexCount = int(sprite->GetRenderData().indices.size());
    vertexCount = int(sprite->GetRenderData().vertices.size());
}

// Fills runs greedily in the order given; the lengths add up to count. With a limit of 100, index
// counts 60, 30 and 20 would give runs of 2 and 1, since 90 + 20 is too many. Reaching the limit
// exactly is allowed.
void SpriteRenderer::SplitIntoRuns(const int* indexCounts, size_t count, DynamicArray<int>& runLengths)
{
    runLengths.clear();
    int runIndices = 0, runLength = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // The runLength test keeps an empty run from being emitted, so a sprite that exceeds the
        // limit alone still gets a run of its own.
        if (runLength > 0 && runIndices + indexCounts[i] > kMaxBatchIndices)
        {
            runLengths.push_back(runLength);
            runIndices = runLength = 0;
        }
        runIndices += indexCounts[i];
        ++runLength;
    }
    if (runLength > 0)
        runLengths.push_back(runLength);
}

void SpriteRenderer::RenderMultiple(const BatchInstance* items, size_t count, const ChannelBindings& channels)
{
    const bool linear = LinearColorSpace();
    // Entries without a drawable sprite are left out; the rest split into runs.
    DynamicArray<BatchInstance> drawable(kMemTempAlloc);
    // Parallel to drawable: counts[i] is the index count of drawable[i], which lets SplitIntoRuns
    // work on a plain array.
    DynamicArray<int> counts(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
    {
        int indices = 0, vertices = 0;
        if (DrawableSprite(items[i], indices, vertices))
        {
            drawable.push_back(items[i]);
            counts.push_back(indices);
        }
    }
    // Sprites of one texture draw together, split at the index limit.
    DynamicArray<int> runs(kMemTempAlloc);
    size_t first = 0;
    while (first < drawable.size())
    {
        size_t end = first + 1;
        // Only neighbours are merged, so the drawing order is kept: textures A, A, B, A make three
        // groups, not two.
        while (end < drawable.size() && SpriteTexture(drawable[end]) == SpriteTexture(drawable[first]))
            ++end;
        SplitIntoRuns(counts.data() + first, end - first, runs);
        for (int length : runs)
        {
            DrawRun(drawable.data() + first, size_t(length), channels, linear);
            // The run lengths add up to end - first, so first arrives at end when the loop
            // finishes and the next group starts there.
            first += size_t(length);
        }
    }
}

void SpriteRenderer::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    MarkSceneNodeDirty();
    // A loaded sprite need not have passed through SetSprite, so the property block is filled here
    // as well.
    UpdateSpriteProperties();
}

void SpriteRenderer::Render(int, const ChannelBindings& channels)
{
    int indexCount = 0, vertexCount = 0;
    GetSpriteCounts(indexCount, vertexCount);
    Sprite* sprite = GetSprite();
    if (!sprite || indexCount == 0)
        return;
    // One entry through the batch path under the matrix the loop already set.
    GfxDevice& device = GetGfxDevice();
    BatchInstance item{};
    item.renderer = this;
    // Serves both as the sprite's transform and as the saved world matrix. It is put back after
    // DrawRun together with the view matrix, so the calling loop finds the device's matrices as it
    // left them.
    item.xform = device.GetWorldMatrix();
    const Matrix4x4f view = device.GetViewMatrix();
    DrawRun(&item, 1, channels, LinearColorSpace());
    device.SetViewMatrix(view);
    device.SetWorldMatrix(item.xform.GetPtr());
}

void SpriteRenderer::UpdateTransformInfo()
{
    Transform& t = GetTransform();
    TransformInfo& info = m_TransformInfo;
    if (m_TransformDirty)
    {
        Matrix4x4f m;
        const int type = t.GetCachedLocalToWorldMatrix(m);
        info.worldMatrix = m;
        info.invScale = 1.0f;
        // The low two bits of the transform's type are cleared and the non-uniform flag is set,
        // whatever scale the transform reported.
        info.transformType = (type & ~3) | kNonUniformScaleTransform;
    }
    if (m_BoundsDirty)
        UpdateLocalAABB(info.localAABB);
    // Runs on each call, since either the matrix or the local box may have changed; both must be
    // current by this point.
    TransformAABBSlow(info.localAABB, info.worldMatrix, info.worldAABB);
}

void SpriteRenderer::UpdateLocalAABB(AABB& out)
{
    const Sprite* sprite = GetSprite();
    // Without a sprite the box is zero, not the previous sprite's bounds.
    out = sprite ? sprite->GetBounds() : AABB::zero;
}

Sprite* SpriteRenderer::GetSprite() const
{
    return m_Sprite;
}

void SpriteRenderer::SetSprite(PPtr<Sprite> sprite)
{
    // Setting the same sprite again returns early, so it does not refresh the bounds or the
    // property block.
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
    // Without a sprite the block keeps its earlier values; such a renderer reports no indices and
    // is not drawn.
    if (!sprite)
        return;
    // Looked up per call: tests that restart the shader runtime renumber names.
    const int mainTex = FastPropertyName("_MainTex").index;
    const int texelSize = FastPropertyName("_MainTex_TexelSize").index;
    MaterialPropertyBlock& block = GetPropertyBlockForWriting();
    if (const Texture2D* texture = sprite->GetRenderData().texture)
    {
        block.SetTexture(mainTex, texture->GetTextureID(), kTexDim2D);
        // Holds the texel size in x and y and the texture's width and height in z and w.
        block.SetVector(texelSize, Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(),
                                            float(texture->GetGLWidth()), float(texture->GetGLHeight())));
    }
    else
    {
        // A sprite without a texture overwrites both properties, or the previous sprite's texture
        // would stay in the block.
        block.SetTexture(mainTex, 0, kTexDim2D);
        block.SetVector(texelSize, Vector4f(0, 0, 0, 0));
    }
    // Comes last so that the hash is taken from the block's new contents.
    UpdateCustomPropertiesHash();
}
