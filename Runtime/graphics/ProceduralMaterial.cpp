/*
 * Keeps the named inputs of a generated material and the list of textures made from them. A setter
 * checks the name and hands the value to the substance system, or stores it at once when there is
 * no system; SetInputValue is where it is fitted to the input's type and range. Getters read the
 * stored value, so a change still in the queue is not visible to them. BindReferences resolves
 * m_Textures into the plain pointers of m_GeneratedTextures and has to run again whenever the
 * references change. A clone borrows its source's textures until RebuildTextures first sends it
 * through SetUpClone.
 */
#include "Runtime/graphics/ProceduralMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/graphics/ProceduralTexture.h"
#include "Runtime/graphics/SubstanceSystem.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/objects/Object.h"

namespace
{
// Guards the input values of every procedural material.
Mutex& InputLock()
{
    static Mutex lock;
    return lock;
}

// The range from kSubstanceInteger2 to kSubstanceInteger4 takes in 9, the three-component type,
// which has no name in the enum. kSubstanceImage (5) lies between the integer types and must stay
// out.
bool IsIntegerType(int internalType)
{
    return internalType == kSubstanceInteger1 ||
           (internalType >= kSubstanceInteger2 && internalType <= kSubstanceInteger4);
}

SubstanceValue ScalarValue(float x, float y = 0, float z = 0, float w = 0)
{
    SubstanceValue value;
    value.scalar[0] = x;
    value.scalar[1] = y;
    value.scalar[2] = z;
    value.scalar[3] = w;
    return value;
}
} // namespace

// Types 0 to 3 are the float types, so type 2 gives 3 components. Images and unknown types give 0,
// which makes SetInputValue skip their scalars.
int SubstanceComponentCount(int internalType)
{
    if (internalType >= 0 && internalType <= 3)
        return internalType + 1;
    switch (internalType)
    {
    case kSubstanceInteger1: return 1;
    case kSubstanceInteger2: return 2;
    case 9: return 3;
    case kSubstanceInteger4: return 4;
    default: return 0;
    }
}

ProceduralMaterial::ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode)
    : Kavra::Material(label, mode), m_Inputs(kMemSubstance), m_Textures(kMemSubstance),
      m_GeneratedTextures(kMemSubstance)
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        m_LoadBatch = system->GetLoadBatch();
}

ProceduralMaterial::~ProceduralMaterial() = default;

void ProceduralMaterial::CleanupBeforeDestroy()
{
    // The flag is set before the system is told, so whatever reads the flags during the removal
    // already sees it. The system lets go of the material before the base class cleans up.
    m_Flags |= kProceduralRemovedFromSystem;
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->RemoveMaterial(*this);
    Super::CleanupBeforeDestroy();
}

void ProceduralMaterial::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    // The textures are bound before the material is queued, so that a build finds
    // m_GeneratedTextures filled.
    BindReferences();
    SubstanceSystem* system = GetSubstanceSystem();
    if (!system)
        return;
    // The two do-nothing behaviours skip the first build, but the material is passed to
    // RegisterAnimated whatever its behaviour.
    if (m_LoadingBehavior != kProceduralLoadingDoNothing && m_LoadingBehavior != kProceduralLoadingDoNothingAndCache)
        system->QueueRebuild(*this);
    system->RegisterAnimated(*this);
}

// Stops at the first reference that does not resolve, marks the material broken and leaves the
// later entries as they were. It never clears the broken flag itself; AddTexture does that before
// calling it.
void ProceduralMaterial::BindReferences()
{
    if (m_Textures.empty())
    {
        m_Flags |= kProceduralBroken;
        return;
    }
    m_GeneratedTextures.resize(m_Textures.size(), nullptr);
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = m_Textures[i].Dereference();
        m_GeneratedTextures[i] = texture;
        if (!texture)
        {
            m_Flags |= kProceduralBroken;
            return;
        }
        // A texture keeps its first owner, so binding a shared texture does not take it away from
        // its source material.
        if (!texture->GetOwner())
            texture->SetOwner(this);
    }
}

void ProceduralMaterial::AddTexture(ProceduralTexture* texture)
{
    if (!texture)
        return;
    m_Textures.push_back(PPtr<ProceduralTexture>(texture));
    // Done here as well because BindReferences may stop at an earlier missing texture and never
    // reach this one.
    if (!texture->GetOwner())
        texture->SetOwner(this);
    // A material loaded without textures was marked broken. The flag is dropped now that there is
    // one, and BindReferences sets it again if any reference is still missing.
    m_Flags &= ~kProceduralBroken;
    BindReferences();
}

ProceduralMaterial* ProceduralMaterial::Clone() const
{
    ProceduralMaterial* clone = NewObjectFromCode<ProceduralMaterial>(kMemBaseObject);
    // Calls the base version on purpose: this class's FinishLoad would bind the textures and could
    // queue a rebuild, which a clone puts off until SetUpClone.
    clone->Super::FinishLoad(kFinishLoadCreated);
    clone->m_PrototypeName = m_PrototypeName;
    clone->m_Width = m_Width;
    clone->m_Height = m_Height;
    clone->m_GenerateMipmaps = m_GenerateMipmaps;
    clone->m_Textures = m_Textures;
    clone->m_AnimationUpdateRate = m_AnimationUpdateRate;
    {
        // The lock keeps a value from being stored in the source while its inputs are being
        // copied.
        Mutex::AutoLock lock(InputLock());
        clone->m_Inputs = m_Inputs;
    }
    clone->m_LoadingBehavior = m_LoadingBehavior;
    // Of the three flags masked out, two are set again at once, so only
    // kProceduralSpecialInputsFrozen is really lost. For example, 0x1020 becomes 0x1088.
    clone->m_Flags =
        (m_Flags & ~(kProceduralCloneNotSetUp | kProceduralSpecialInputsFrozen | kProceduralLinkedDataOfArchive)) |
        kProceduralCloneNotSetUp | kProceduralLinkedDataOfArchive;
    // Shares the source's textures (their owner stays the source) until set up.
    clone->m_GeneratedTextures.resize(m_Textures.size(), nullptr);
    for (size_t i = 0; i < m_Textures.size(); ++i)
        clone->m_GeneratedTextures[i] = m_Textures[i].Dereference();
    if (m_Textures.empty())
        clone->m_Flags |= kProceduralBroken;
    return clone;
}

ProceduralMaterial* ProceduralMaterial::CreateWithShaderText(const std::string& text, int hideFlags)
{
    ProceduralMaterial* material = NewObjectFromCode<ProceduralMaterial>(kMemBaseObject);
    // There are no textures yet, so this marks the material broken until AddTexture supplies one.
    material->FinishLoad(kFinishLoadCreated);
    material->SetUpFromShaderText(text, hideFlags);
    return material;
}

void ProceduralMaterial::SetUpClone()
{
    // Cleared before anything else, so that the next RebuildTextures takes the normal path. In
    // play mode a bake-and-discard clone stops right after this and goes on sharing the source's
    // textures.
    m_Flags &= ~kProceduralCloneNotSetUp;
    if (IsPlayModeActive() && m_LoadingBehavior == kProceduralLoadingBakeAndDiscard)
        return;
    // Own textures: each output copied, owned by this material.
    for (PPtr<ProceduralTexture>& reference : m_Textures)
    {
        ProceduralTexture* source = reference.Dereference();
        // A source that does not resolve leaves a null reference in its slot. The slots keep their
        // order, and BindReferences below then marks the material broken.
        ProceduralTexture* copy = nullptr;
        if (source)
        {
            copy = NewObjectFromCode<ProceduralTexture>(kMemBaseObject);
            copy->SetName(source->GetName());
            copy->SetOutputType(source->GetOutputType());
            copy->SetOwner(this);
        }
        reference = PPtr<ProceduralTexture>(copy);
    }
    {
        Mutex::AutoLock lock(InputLock());
        // Every input is marked, changed or not, before the rebuild is queued below.
        for (SubstanceInput& input : m_Inputs)
            input.flags |= kSubstanceInputPushAgain;
    }
    m_Flags &= ~kProceduralLinkedDataOfArchive;
    // Until this call m_GeneratedTextures still points at the source's textures. It must follow
    // the loop that replaced the references and come before the rebuild is queued.
    BindReferences();
    // These behaviours do not build on load, yet a rebuild was asked for here, so the flag goes up
    // before the material is queued.
    if (m_LoadingBehavior == kProceduralLoadingDoNothing || m_LoadingBehavior == kProceduralLoadingDoNothingAndCache)
        m_Flags |= kProceduralGenerateOnceLinked;
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueRebuild(*this);
}

void ProceduralMaterial::RebuildTextures()
{
    // SetUpClone queues the rebuild itself, hence the return; going on would queue the material
    // twice.
    if (m_Flags & kProceduralCloneNotSetUp)
    {
        SetUpClone();
        return;
    }
    if (IsPlayModeActive() && m_LoadingBehavior == kProceduralLoadingBakeAndDiscard)
        return;
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueRebuild(*this);
}

void ProceduralMaterial::RebuildTexturesImmediately()
{
    RebuildTextures();
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->WaitForMaterial(*this);
}

// A linear search in which the first match wins. It takes no lock, so callers that need one hold
// InputLock around both the search and the use of the result, which points into m_Inputs.
const SubstanceInput* ProceduralMaterial::FindInput(std::string_view name) const
{
    for (const SubstanceInput& input : m_Inputs)
        if (std::string_view(input.name) == name)
            return &input;
    return nullptr;
}

bool ProceduralMaterial::HasProceduralProperty(std::string_view name) const
{
    Mutex::AutoLock lock(InputLock());
    return FindInput(name) != nullptr;
}

bool ProceduralMaterial::GetProceduralBoolean(std::string_view name) const
{
    Mutex::AutoLock lock(InputLock());
    const SubstanceInput* input = FindInput(name);
    // The setter stores 1 or 0, so one half separates the two; a missing input reads as false.
    return input && input->value.scalar[0] > 0.5f;
}

float ProceduralMaterial::GetProceduralFloat(std::string_view name) const
{
    Mutex::AutoLock lock(InputLock());
    const SubstanceInput* input = FindInput(name);
    return input ? input->value.scalar[0] : 0.0f;
}

Vector4f ProceduralMaterial::GetProceduralVector(std::string_view name) const
{
    Mutex::AutoLock lock(InputLock());
    const SubstanceInput* input = FindInput(name);
    if (!input)
        return Vector4f(0, 0, 0, 0);
    // SetInputValue writes only the components the type has. For a two-component input, the last
    // two values here are whatever the input held before.
    const float* s = input->value.scalar;
    return Vector4f(s[0], s[1], s[2], s[3]);
}

// Returns the position in the list, not the stored value. With items valued 10, 20 and 30, a
// stored 20 gives 1; a missing input or an unlisted value gives -1.
int ProceduralMaterial::GetProceduralEnum(std::string_view name) const
{
    Mutex::AutoLock lock(InputLock());
    const SubstanceInput* input = FindInput(name);
    if (!input)
        return -1;
    const int value = int(input->value.scalar[0]);
    for (size_t i = 0; i < input->enumValues.size(); ++i)
        if (input->enumValues[i].value == value)
            return int(i);
    return -1;
}

Texture2D* ProceduralMaterial::GetProceduralTexture(std::string_view name) const
{
    PPtr<Texture2D> texture;
    {
        Mutex::AutoLock lock(InputLock());
        const SubstanceInput* input = FindInput(name);
        if (!input || input->internalType != kSubstanceImage)
            return nullptr;
        texture = input->value.texture;
    }
    // Resolving may load the texture: never under the input lock.
    return texture.Dereference();
}

// HasProceduralProperty takes the input lock and releases it before the system is called. Without
// a system the value is stored directly, and SetInputValue takes the lock itself.
void ProceduralMaterial::QueueValue(std::string_view name, const SubstanceValue& value)
{
    // The system lock comes before the input lock: queue without holding it.
    if (!HasProceduralProperty(name))
        return;
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueInputChange(*this, name, value);
    else
        SetInputValue(name, value);
}

void ProceduralMaterial::SetProceduralBoolean(std::string_view name, bool value)
{
    QueueValue(name, ScalarValue(value ? 1.0f : 0.0f));
}

void ProceduralMaterial::SetProceduralFloat(std::string_view name, float value)
{
    QueueValue(name, ScalarValue(value));
}

void ProceduralMaterial::SetProceduralVector(std::string_view name, const Vector4f& value)
{
    QueueValue(name, ScalarValue(value.x, value.y, value.z, value.w));
}

// The reverse of GetProceduralEnum: index 1 of items valued 10, 20 and 30 queues 20. An index
// outside the list changes nothing.
void ProceduralMaterial::SetProceduralEnum(std::string_view name, int index)
{
    float item = 0;
    {
        // The item is copied out in this inner scope so that the lock is free again before
        // QueueValue, which takes it anew.
        Mutex::AutoLock lock(InputLock());
        const SubstanceInput* input = FindInput(name);
        if (!input || index < 0 || size_t(index) >= input->enumValues.size())
            return;
        item = float(input->enumValues[size_t(index)].value);
    }
    QueueValue(name, ScalarValue(item));
}

void ProceduralMaterial::SetProceduralTexture(std::string_view name, Texture2D* texture)
{
    {
        Mutex::AutoLock lock(InputLock());
        const SubstanceInput* input = FindInput(name);
        if (!input || input->type != kProceduralPropertyTexture)
            return;
    }
    // The scalars stay zero; for a texture input SetInputValue stores only the reference.
    SubstanceValue value;
    value.texture = PPtr<Texture2D>(texture);
    QueueValue(name, value);
}

bool ProceduralMaterial::IsProceduralPropertyCached(std::string_view name) const
{
    const SubstanceInput* input = FindInput(name);
    return input && (input->flags & kSubstanceInputCached) != 0;
}

void ProceduralMaterial::CacheProceduralProperty(std::string_view name, bool cached)
{
    SubstanceInput* input = const_cast<SubstanceInput*>(FindInput(name));
    if (!input)
        return;
    if (cached)
        input->flags |= kSubstanceInputCached;
    else
        input->flags &= ~kSubstanceInputCached;
}

void ProceduralMaterial::ClearCache()
{
    for (SubstanceInput& input : m_Inputs)
        input.flags &= ~kSubstanceInputCached;
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueRebuildAndRelease(*this);
}

// Works on a copy of the value: first it is made valid for the input, then compared with the
// stored one, and only a real difference marks the input as changed.
void ProceduralMaterial::SetInputValue(std::string_view name, const SubstanceValue& value)
{
    Mutex::AutoLock lock(InputLock());
    SubstanceInput* input = const_cast<SubstanceInput*>(FindInput(name));
    if (!input)
        return;
    SubstanceValue next = value;
    if (input->type == kProceduralPropertyEnum && !input->enumValues.empty())
    {
        // Enum inputs hold the item's value, not its index. A value that is not listed falls back
        // to the first item. An enum without items is handled like a plain number in the other
        // branch.
        const int wanted = int(next.scalar[0]);
        const bool listed = std::any_of(input->enumValues.begin(), input->enumValues.end(),
                                        [wanted](const SubstanceEnumItem& item) { return item.value == wanted; });
        if (!listed)
            next.scalar[0] = float(input->enumValues[0].value);
    }
    else
    {
        const int count = SubstanceComponentCount(input->internalType);
        const bool integer = IsIntegerType(input->internalType);
        // For clamped floats the upper bound is raised to at least the minimum, since std::clamp
        // requires ordered bounds. With minimum 1 and maximum 0, each value becomes 1.
        for (int i = 0; i < count; ++i)
        {
            float& x = next.scalar[i];
            if (integer)
            {
                double r = std::trunc(double(x) + 0.5);
                if (input->flags & kSubstanceInputClamped)
                    r = r < std::trunc(input->minimum) ? std::trunc(input->minimum)
                                                       : std::min(r, double(std::trunc(input->maximum)));
                x = float(r);
            }
            else if (input->flags & kSubstanceInputClamped)
                x = std::clamp(x, input->minimum, std::max(input->minimum, input->maximum));
        }
    }
    // Stays true for textures, so assigning one counts as a change even if it is the same texture.
    bool changed = true;
    if (input->type == kProceduralPropertyTexture)
        input->value.texture = next.texture;
    else
    {
        // Only the components in use are compared, 8 bytes for a two-component input, so stray
        // values in the others do not cause a change. The comparison is bitwise, so 0 and -0 count
        // as different.
        const size_t bytes = size_t(SubstanceComponentCount(input->internalType)) * sizeof(float);
        changed = bytes > 0 && std::memcmp(input->value.scalar, next.scalar, bytes) != 0;
        if (changed)
            std::memcpy(input->value.scalar, next.scalar, bytes);
    }
    if (!changed)
        return;
    // Reached only after a change. Setting an equal value leaves the flags alone, and cached
    // outputs go stale only under the two caching behaviours.
    input->flags |= kSubstanceInputChanged;
    if (m_LoadingBehavior == kProceduralLoadingCache || m_LoadingBehavior == kProceduralLoadingDoNothingAndCache)
        m_Flags |= kProceduralCachedOutputsStale;
}

// The size is kept as given, while the budget level is derived from it: 0 gives 1, 1 gives 2, and
// 2 or 3 give 3. Any other size gives level 0, which agrees with the defaults of size 4 and level
// 0.
void ProceduralMaterial::SetCacheSize(int size)
{
    m_CacheSize = size;
    switch (size)
    {
    case 0: m_BudgetLevel = 1; break;
    case 1: m_BudgetLevel = 2; break;
    case 2:
    case 3: m_BudgetLevel = 3; break;
    default: m_BudgetLevel = 0; break;
    }
}

bool ProceduralMaterial::IsLoadTimeGenerated() const
{
    // Being animated is enough on its own, so such a material still reports true after
    // SetLoadTimeGenerated(false).
    return (m_Flags & kProceduralAnimated) != 0 || (m_LoadingBehavior != kProceduralLoadingDoNothing &&
                                                    m_LoadingBehavior != kProceduralLoadingDoNothingAndCache);
}

void ProceduralMaterial::SetReadable(bool readable)
{
    if (readable)
        m_Flags |= kProceduralReadable;
    else
        m_Flags &= ~kProceduralReadable;
}

// Resolves the references afresh instead of reading m_GeneratedTextures, and skips those that do
// not resolve. The first texture with the exact name wins.
ProceduralTexture* ProceduralMaterial::GetGeneratedTexture(std::string_view name) const
{
    for (const PPtr<ProceduralTexture>& reference : m_Textures)
    {
        ProceduralTexture* texture = reference.Dereference();
        if (texture && std::string_view(texture->GetName()) == name)
            return texture;
    }
    return nullptr;
}

void ProceduralMaterial::ReloadAll(bool unload, bool load)
{
    DynamicArray<int> ids(kMemSubstance);
    FindObjectIDsOfClass(kClassProceduralMaterial, &ids, true);
    SubstanceSystem* system = GetSubstanceSystem();
    if (ids.empty())
        return;
    // Waits on the system before any texture is touched; the second wait at the end follows the
    // rebuilds queued in the loop.
    if (system)
        system->WaitForBatch(nullptr);
    for (int id : ids)
    {
        // Only ids were collected, so each object is looked up again and its class checked before
        // the cast.
        Object* object = FindObjectByInstanceID(id);
        if (!object || !object->IsDerivedFrom(kClassProceduralMaterial))
            continue;
        ProceduralMaterial* material = static_cast<ProceduralMaterial*>(object);
        bool regenerate = false;
        for (ProceduralTexture* texture : material->m_GeneratedTextures)
        {
            // Textures that were neither uploaded from baked data nor generated have nothing to
            // forget. At least one that had is needed for a rebuild, and only when loading.
            if (!texture || (texture->GetState() != kProceduralTextureBakedUploaded && !texture->HasBeenGenerated()))
                continue;
            texture->ForgetUpload();
            regenerate = load;
        }
        // With both unload and load set, most behaviours skip this block and rely on the rebuild
        // below. Bake-and-discard materials unload and reload their textures here, because
        // RebuildTextures queues nothing for them in play mode.
        if (material->m_LoadingBehavior == kProceduralLoadingBakeAndDiscard || (unload && !load))
        {
            for (ProceduralTexture* texture : material->m_GeneratedTextures)
            {
                if (!texture)
                    continue;
                if (unload)
                    texture->UnloadFromDevice(false);
                if (load)
                    texture->ReloadToDevice();
            }
        }
        if (regenerate)
            material->RebuildTextures();
    }
    if (system)
        system->WaitForBatch(nullptr);
}

void RegisterProceduralClasses()
{
    // Makes repeated calls harmless: the classes are registered by the first one only.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // The system lives from class initialisation to class cleanup.
    RegisterClassCallbacks(
        kClassProceduralMaterial, [] { RegisterObjectClass<ProceduralMaterial>(); }, &CreateSubstanceSystem, nullptr,
        &DestroySubstanceSystem);
    RegisterClassCallbacks(
        kClassProceduralTexture, [] { RegisterObjectClass<ProceduralTexture>(); }, nullptr, nullptr, nullptr);
}
