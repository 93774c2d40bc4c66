/*
 * Declares an object that holds a shader reference, two stores of property values, a list of
 * keyword names and state derived from them. The reference, the names, the queue number and the
 * saved sheet go through Transfer; the runtime sheet, keyword set, pass cache and state keys do
 * not, so a freshly loaded object has to have them rebuilt. A property change is signalled through
 * MarkPropertiesChanged, which raises a flag that users of the pass cache can read. The free
 * functions at the end apply the same upkeep to all loaded objects at once.
 */
#pragma once
// A material: a shader, the values of its properties and a keyword list.
// The saved properties are what is serialized (colours in gamma space); the
// property sheet, built lazily from the shader's defaults overwritten by the
// saved values, is what passes read.
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/ObjectRef.h"
#include "Runtime/shaders/SavedPropertySheet.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/ShaderKeywords.h"

#include <string>
#include <vector>

class Shader;
struct ChannelBindings;

namespace Lumaform
{
class Pass;
}

namespace Kavra
{
class Material : public NamedObject, public PropertySheetOwner
{
    DECLARE_OBJECT_CLASS(Material, NamedObject, 21)
    DECLARE_OBJECT_SERIALIZE(Material)
public:
    Material(MemoryLabel label, ObjectCreationMode mode);
    ~Material() override;

    void FinishLoad(int mode) override;
    void ResetToDefaults() override;
    size_t RuntimeMemorySize() const override;
    // Only raises the flag: the records in m_PassCache stay as they are, so code that uses them
    // has to check IsPassCacheStale first.
    void MarkPropertiesChanged() override { m_PassCacheStale = true; }

    static Material* CreateObject(int finishLoadMode = kFinishLoadCreated, MemoryLabel label = kMemBaseObject);
    static Material* CreateFromShader(Shader* shader, int hideFlags);
    static Material* CreateWithShaderText(const std::string& text, int hideFlags);
    // A new shader compiled from text becomes this material's shader.
    void SetUpFromShaderText(const std::string& text, int hideFlags);
    static Material* CreateCopy(const Material& source, int hideFlags);
    static Material* GetDefault();
    static Material* GetDefaultDiffuseMaterial();
    // The renderer's own copy of a shared material ("renderer.material").
    static Material* GetInstantiatedMaterial(Material* material, const Object* renderer, bool flag);
    // The blank object GetInstantiatedMaterial fills; materials with state
    // of their own (procedural ones) copy it here.
    virtual Material* CreateInstanceCopy() const { return CreateObject(); }

    Shader* GetShader() const;
    // Returns the stored reference itself, by value, without turning it into a Shader pointer.
    PPtr<Shader> GetShaderPPtr() const { return m_Shader; }
    void SetShader(Shader* shader);
    int GetPassCount() const;
    int GetRenderQueue() const;
    // Stores the number as given, with no range check, and leaves the stale flag and the state
    // keys alone.
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }
    // The raw stored number, which is -1 until a setter call or a load changes it.
    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    std::string GetTag(const std::string& tag, bool activeOnly, const std::string& defaultValue) const;

    const ChannelBindings* SetPass(int pass, int subShader = 0);
    const ChannelBindings* SetPassWithShader(int pass, Shader* shader, int subShader);
    const ChannelBindings* SetShadowCasterPass(int subShader);
    const ChannelBindings* SetShadowCasterPassWithShader(Shader* shader, int subShader);
    const ChannelBindings* SetShadowCollectorPass(int subShader);
    const ChannelBindings* SetShadowCollectorPassWithShader(Shader* shader, int subShader);

    void SetFloat(FastPropertyName name, float value);
    void SetColor(FastPropertyName name, const ColorRGBAf& color);
    void SetColorComponent(FastPropertyName name, int index, float value);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& matrix);
    void SetTexture(FastPropertyName name, const ShaderTextureRef& texture);
    void SetTextureOffset(FastPropertyName name, const Vector2f& offset);
    void SetTextureScale(FastPropertyName name, const Vector2f& scale);
    void SetTextureScaleOffsetComponent(FastPropertyName name, int index, float value);
    void SetBuffer(FastPropertyName name, int handle);

    // Of these lookups only GetTexture is const; the others cannot be called through a const
    // Material.
    float GetFloat(FastPropertyName name);
    ColorRGBAf GetColor(FastPropertyName name);
    Matrix4x4f GetMatrix(FastPropertyName name);
    ShaderTexture* GetTexture(FastPropertyName name) const;
    Vector2f GetTextureOffset(FastPropertyName name);
    Vector2f GetTextureScale(FastPropertyName name);
    bool HasProperty(FastPropertyName name);

    void CopyPropertiesFromMaterial(Material& source);
    void SetShaderKeywords(const std::vector<std::string>& keywords);
    // A reference to the member list, not a copy, so it follows later keyword changes and must not
    // outlive the material.
    const std::vector<std::string>& GetShaderKeywords() const { return m_ShaderKeywords; }
    void EnableKeyword(const std::string& name);
    void DisableKeyword(const std::string& name);
    const ShaderKeywordSet& GetKeywordSet() const { return m_KeywordSet; }

    void BuildProperties();
    void ReleaseProperties();
    void UpdateKeywordSet();
    void UpdateStateKeys();
    void UpdateStateKeysForProperty(FastPropertyName name);
    void ClearPassCache();

    // Null until built.
    Lumaform::RuntimePropertySheet* GetRuntimePropertySheet() const { return m_Properties; }
    Lumaform::RuntimePropertySheet& GetWritableProperties();
    const SavedPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    // Writes made through this reference bypass the runtime sheet, the stale flag and the keys as
    // far as this accessor goes; a caller that edits the saved values has to bring those up to
    // date itself.
    SavedPropertySheet& GetSavedPropertiesForWrite() { return m_SavedProperties; }
    int GetOwner() const { return m_Owner; }
    bool IsPassCacheStale() const { return m_PassCacheStale; }
    int GetStateKey() const { return m_StateKey; }
    int GetShadowCasterKey() const { return m_ShadowCasterKey; }
    int GetShadowCollectorKey() const { return m_ShadowCollectorKey; }

    // Plain pointers with no destructor, so clearing or destroying the vector of records does not
    // by itself release the objects they point to. Whoever empties the cache has to do that first.
    struct PassCacheRecord
    {
        std::vector<ThreadSharedObject*> entries;
        ThreadSharedObject* first = nullptr;
        ThreadSharedObject* second = nullptr;
    };
    // Gives out the cache for modification, so callers can add and drop records in place.
    std::vector<PassCacheRecord>& GetPassCache() { return m_PassCache; }

private:
    Lumaform::RuntimePropertySheet& EnsureProperties();
    Shader* GetShaderOrError() const;
    void SetSheet(Lumaform::RuntimePropertySheet* sheet);
    const ChannelBindings* ApplyWithKeywords(Shader* shader, Lumaform::Pass* pass, int passIndex, int subShader);

    PPtr<Shader> m_Shader;
    // A raw pointer that implicit member destruction will not free; null stands for not built, and
    // callers of GetRuntimePropertySheet have to test for it.
    Lumaform::RuntimePropertySheet* m_Properties = nullptr;
    // Starts false because a new material has no cached records that could be out of date.
    bool m_PassCacheStale = false;
    std::vector<PassCacheRecord> m_PassCache;
    int m_CustomRenderQueue = -1;
    int m_Owner = 0;
    SavedPropertySheet m_SavedProperties;
    // The names are the serialized form of the keywords, while m_KeywordSet is held beside them
    // and not transferred. The two have to be kept in step whenever either changes.
    std::vector<std::string> m_ShaderKeywords;
    ShaderKeywordSet m_KeywordSet;
    // The three keys start at 0 and are not serialized, so they are derived again at run time.
    int m_ShadowCollectorKey = 0;
    int m_ShadowCasterKey = 0;
    int m_StateKey = 0;
};

// One body serves each transfer type it is instantiated with, so the order and names of the fields
// are the same for all of them. A field added to the class is not serialized until it is listed
// here.
template<class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    // The base class fields go first, ahead of this class's version number and its own fields.
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Shader, "m_Shader");
    transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}
} // namespace Kavra

// Every loaded material releases its pass cache / recomputes its keys.
void ClearAllMaterialCaches();
void UpdateAllMaterialStateKeys();
// Engine shutdown: every material lets go of its property sheet.
void ReleaseAllMaterialProperties();
