#pragma once
// What the render loops draw: the part of every renderer that culling and
// the loops see (transform information, lightmap, shadow and visibility
// flags, the custom property block and its hash, the layering word), and the
// per-draw LOD fade set-up.
#include "Runtime/foundation/Types.h"
#include "Runtime/foundation/math/AABB.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Vector4.h"
#include "Runtime/objects/ObjectRef.h"

struct ChannelBindings;
class GfxDevice;
class MaterialPropertyBlock;
class Shader;
namespace Kavra
{
class Material;
}

enum RendererType
{
    kRendererUnknown = 0,
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererCloth = 3,
    kRendererSprite = 4,
    kRendererLegacyParticle = 5,
    kRendererTrail = 6,
    kRendererLine = 7,
    kRendererParticleSystem = 8,
    kRendererIntermediate = 9,
};

enum
{
    kNoLightmapIndex = 255,
    kLightmapIndexWithoutLightmap = 254,
};

// World transform information culling reads and visible nodes copy.
struct TransformInfo
{
    Matrix4x4f worldMatrix;
    AABB worldAABB = AABB::zero;
    AABB localAABB = AABB::zero;
    float invScale = 1.0f;
    int transformType = 0;
};

class BaseRenderer
{
public:
    explicit BaseRenderer(RendererType type);
    virtual ~BaseRenderer();
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // Draws one subset with the pass that is already applied.
    virtual void Render(int subsetIndex, const ChannelBindings& channels) = 0;
    virtual void UpdateTransformInfo() = 0;
    virtual void RendererBecameVisible() { m_IsVisibleInScene = true; }
    virtual void RendererBecameInvisible() { m_IsVisibleInScene = false; }
    virtual int GetLayer() const = 0;
    virtual float GetSortingFudge() const { return 0.0f; }
    virtual int GetMaterialCount() const = 0;
    virtual PPtr<Kavra::Material> GetMaterial(int index) const = 0;
    virtual int GetSubsetIndex(int materialIndex) const { return materialIndex; }
    // Non-zero for a statically batched renderer: its combined mesh.
    virtual int GetStaticBatchID() const { return 0; }
    virtual UInt32 GetMeshID() const { return 0; }
    virtual int GetDistanceSortingOrder() const { return 0; }
    // The scene node registry moved this renderer's node.
    virtual void SetSceneHandleInternal(int handle) { (void)handle; }

    // Recomputes the transform information first when a flag is set.
    const AABB& GetWorldAABB();
    const TransformInfo& GetTransformInfo();
    // The stored information without bringing it up to date.
    const TransformInfo& GetTransformInfoNoUpdate() const { return m_TransformInfo; }
    TransformInfo& GetTransformInfoForWriting() { return m_TransformInfo; }
    bool IsTransformOrBoundsDirty() const { return m_TransformDirty || m_BoundsDirty; }
    void SetTransformDirty() { m_TransformDirty = true; }
    void SetBoundsDirty() { m_BoundsDirty = true; }
    void ClearTransformDirtyFlags() { m_TransformDirty = m_BoundsDirty = false; }

    RendererType GetRendererType() const { return static_cast<RendererType>(m_RendererType); }

    // Lightmaps: 255 is no lightmap (-1 through the int accessors).
    int GetLightmapIndexInt() const { return m_LightmapIndex == kNoLightmapIndex ? -1 : m_LightmapIndex; }
    UInt8 GetLightmapIndex() const { return m_LightmapIndex; }
    void SetLightmapIndex(int index);
    bool IsLightmappedForRendering() const { return m_LightmapIndex < kLightmapIndexWithoutLightmap; }
    bool HasLightmapIndex() const { return m_LightmapIndex != kNoLightmapIndex; }
    const Vector4f& GetLightmapST() const { return m_LightmapTilingOffset; }
    void SetLightmapSTValue(const Vector4f& st) { m_LightmapTilingOffset = st; }

    bool GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(bool v) { m_CastShadows = v; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    void SetReceiveShadows(bool v) { m_ReceiveShadows = v; }
    bool IsVisibleInScene() const { return m_IsVisibleInScene; }
    bool GetNeedsForward() const { return m_NeedsForward; }
    void SetNeedsForward(bool v) { m_NeedsForward = v; }

    // Custom property block (not owned here).
    const MaterialPropertyBlock* GetCustomProperties() const { return m_CustomProperties; }
    void SetCustomPropertiesPointer(const MaterialPropertyBlock* block) { m_CustomProperties = block; }
    UInt32 GetCustomPropertiesHash() const { return m_CustomPropertiesHash; }
    // MurmurHash2A of the block's values, 0 without a block; stored and returned.
    UInt32 UpdateCustomPropertiesHash();
    // Copies the block's floats, vectors and matrices that the subshader
    // reads onto the material.
    void ApplyCustomProperties(Kavra::Material& material, Shader* shader, int subShaderIndex) const;

    // Sorting layer index in the low 16 bits, sorting order in the high 16.
    UInt32 GetSortingKey() const { return m_SortingKey; }
    void SetSortingKey(UInt32 key) { m_SortingKey = key; }
    static UInt32 MakeSortingKey(int sortingLayerIndex, int sortingOrder)
    {
        return (UInt32(UInt16(SInt16(sortingOrder))) << 16) | UInt32(UInt16(SInt16(sortingLayerIndex)));
    }

protected:
    Vector4f m_LightmapTilingOffset;
    UInt8 m_RendererType;
    UInt8 m_LightmapIndex = kNoLightmapIndex;
    bool m_CastShadows = true;
    bool m_ReceiveShadows = true;
    bool m_IsVisibleInScene = false;
    bool m_TransformDirty = true;
    bool m_BoundsDirty = true;
    bool m_NeedsForward = false;
    TransformInfo m_TransformInfo;
    const MaterialPropertyBlock* m_CustomProperties = nullptr;
    UInt32 m_CustomPropertiesHash = 0;
    UInt32 m_SortingKey = 0;
};

// One draw the batch renderer of the render loops collects: consecutive
// items of one renderer type and material pass go to that type's batch
// operation.
struct BatchInstance
{
    Matrix4x4f xform;
    BaseRenderer* renderer = nullptr;
    int subsetIndex = 0;
    int xformType = 0;
};

// Hands a property block to the device as the per-draw material values.
void ApplyPropertyBlockToDevice(GfxDevice& device, const MaterialPropertyBlock& block);

// Interns ENABLE_LOD_FADE once; SetLODFade calls it too.
void InitLODFadeKeyword();
// Per-object scale (0, 0, fade, inverse scale) and the ENABLE_LOD_FADE
// keyword: off exactly for a fade of 0.999, on otherwise.
void SetLODFade(GfxDevice& device, float lodFade, float invScale);
