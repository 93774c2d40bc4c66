#pragma once
// A material whose textures are generated at run time from a substance
// package: its inputs (the values scripts read and set by name), its output
// textures and how and when they are generated. Values set by scripts are
// queued with the substance system and stored just before the next
// generation, so many changes cost one rebuild.
#include <cstdint>
#include "Runtime/foundation/DynamicArray.h"

#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/math/Vector4.h"
#include "Runtime/objects/ObjectRef.h"
#include "Runtime/shaders/Material.h"

class ProceduralTexture;
class Texture2D;

enum
{
    kClassProceduralMaterial = 185
};

// Material flags.
enum ProceduralMaterialFlags : uint32_t
{
    kProceduralAnimated = 0x4,
    kProceduralCloneNotSetUp = 0x8,
    kProceduralSpecialInputsFrozen = 0x20,
    kProceduralGenerateOnceLinked = 0x40,
    kProceduralLinkedDataOfArchive = 0x80,
    kProceduralBroken = 0x800,
    kProceduralReadable = 0x1000,
    kProceduralEndOfBatch = 0x2000,
    kProceduralRemovedFromSystem = 0x4000,
    kProceduralCachedOutputsStale = 0x10000
};

// Input flags.
enum SubstanceInputFlags : uint32_t
{
    kSubstanceInputNeverHint = 0x1,
    kSubstanceInputChanged = 0x2,
    kSubstanceInputCached = 0x4,
    kSubstanceInputPushAgain = 0x8,
    kSubstanceInputClamped = 0x10
};

// Script-facing input types.
enum ProceduralPropertyType
{
    kProceduralPropertyBoolean = 0,
    kProceduralPropertyFloat = 1,
    kProceduralPropertyVector2 = 2,
    kProceduralPropertyVector3 = 3,
    kProceduralPropertyVector4 = 4,
    kProceduralPropertyColor3 = 5,
    kProceduralPropertyColor4 = 6,
    kProceduralPropertyEnum = 7,
    kProceduralPropertyTexture = 8
};

// The kit's input types.
enum SubstanceInternalType
{
    kSubstanceFloat1 = 0,
    kSubstanceFloat4 = 3,
    kSubstanceInteger1 = 4,
    kSubstanceImage = 5,
    kSubstanceInteger2 = 8,
    kSubstanceInteger4 = 10
};

// Loading behaviours.
enum ProceduralLoadingBehavior
{
    kProceduralLoadingDoNothing = 0,
    kProceduralLoadingGenerate = 1,
    kProceduralLoadingBakeAndKeep = 2,
    kProceduralLoadingBakeAndDiscard = 3,
    kProceduralLoadingCache = 4,
    kProceduralLoadingDoNothingAndCache = 5
};

// Every input value is four floats, plus a texture for image inputs.
struct SubstanceValue
{
    float scalar[4] = {0, 0, 0, 0};
    PPtr<Texture2D> texture;
};

struct SubstanceEnumItem
{
    int value = 0;
    EngineString text;
};

struct SubstanceInput
{
    EngineString name;
    EngineString label;
    EngineString group;
    int type = kProceduralPropertyFloat;
    int internalType = kSubstanceFloat1;
    uint32_t flags = 0;
    float minimum = 0, maximum = 0, step = 0;
    SubstanceValue value;
    DynamicArray<SubstanceEnumItem> enumValues;
    DynamicArray<EngineString> componentLabels;
};

// Number of components an input type stores (0 for those without a count).
int SubstanceComponentCount(int internalType);

class ProceduralMaterial : public Kavra::Material
{
    DECLARE_OBJECT_CLASS(ProceduralMaterial, Kavra::Material, kClassProceduralMaterial)
public:
    ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode);
    ~ProceduralMaterial() override;

    void FinishLoad(int mode) override;
    void CleanupBeforeDestroy() override;
    // A renderer's own copy shares this material's textures until its
    // first rebuild gives it textures of its own.
    Kavra::Material* CreateInstanceCopy() const override { return Clone(); }
    ProceduralMaterial* Clone() const;
    // A script-made procedural material: no package, so no inputs or outputs.
    static ProceduralMaterial* CreateWithShaderText(const std::string& text, int hideFlags);

    // Inputs by name (exact match); a missing name reads as the neutral value
    // and is ignored by the setters.
    const SubstanceInput* FindInput(std::string_view name) const;
    bool HasProceduralProperty(std::string_view name) const;
    bool GetProceduralBoolean(std::string_view name) const;
    float GetProceduralFloat(std::string_view name) const;
    Vector4f GetProceduralVector(std::string_view name) const;
    int GetProceduralEnum(std::string_view name) const;
    Texture2D* GetProceduralTexture(std::string_view name) const;
    void SetProceduralBoolean(std::string_view name, bool value);
    void SetProceduralFloat(std::string_view name, float value);
    void SetProceduralVector(std::string_view name, const Vector4f& value);
    void SetProceduralEnum(std::string_view name, int index);
    void SetProceduralTexture(std::string_view name, Texture2D* texture);
    bool IsProceduralPropertyCached(std::string_view name) const;
    void CacheProceduralProperty(std::string_view name, bool cached);
    void ClearCache();
    // Stores a queued value (the substance system calls it before a build).
    void SetInputValue(std::string_view name, const SubstanceValue& value);

    int GetCacheSize() const { return m_CacheSize; }
    void SetCacheSize(int size);
    int GetBudgetLevel() const { return m_BudgetLevel; }
    int GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }
    void SetAnimationUpdateRate(int milliseconds) { m_AnimationUpdateRate = milliseconds; }
    int GetLoadingBehavior() const { return m_LoadingBehavior; }
    bool IsLoadTimeGenerated() const;
    void SetLoadTimeGenerated(bool generated) { m_LoadingBehavior = generated ? 1 : 0; }
    bool IsReadable() const { return (m_Flags & kProceduralReadable) != 0; }
    void SetReadable(bool readable);
    uint32_t GetFlags() const { return m_Flags; }
    int GetLoadBatch() const { return m_LoadBatch; }

    void RebuildTextures();
    void RebuildTexturesImmediately();
    // Binds the textures and marks a material without any as broken.
    void BindReferences();

    const DynamicArray<SubstanceInput>& GetInputs() const { return m_Inputs; }
    DynamicArray<SubstanceInput>& GetInputsForEditing() { return m_Inputs; }
    void AddTexture(ProceduralTexture* texture);
    const DynamicArray<ProceduralTexture*>& GetGeneratedTextures() const { return m_GeneratedTextures; }
    ProceduralTexture* GetGeneratedTexture(std::string_view name) const;

    // Unloads and reuploads every material's outputs after a texture reload.
    static void ReloadAll(bool unload, bool load);

private:
    void QueueValue(std::string_view name, const SubstanceValue& value);
    void SetUpClone();

    DynamicArray<SubstanceInput> m_Inputs;
    DynamicArray<PPtr<ProceduralTexture>> m_Textures;
    DynamicArray<ProceduralTexture*> m_GeneratedTextures;
    EngineString m_PrototypeName;
    int m_Width = 9, m_Height = 9;
    bool m_GenerateMipmaps = true;
    int m_BudgetLevel = 0;
    int m_CacheSize = 4;
    int m_AnimationUpdateRate = 42;
    uint32_t m_Flags = 0;
    int m_LoadingBehavior = kProceduralLoadingGenerate;
    int m_LoadBatch = 0;
};

void RegisterProceduralClasses();
