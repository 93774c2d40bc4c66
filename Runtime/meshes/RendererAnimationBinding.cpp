/*
 * Turns animation curve names into 32-bit binding words and reads or writes the renderer state
 * those words select. GenerateBinding parses the attribute string; for material properties
 * BindValue then replaces the name hash in the word with a property ID, and the get and set calls
 * work from the bound word. Slot curves swap the renderer's material references, while property
 * curves write to its property block and leave the materials as they are. A target that is no
 * renderer reads as 0 and ignores writes.
 */
#include "Runtime/meshes/RendererAnimationBinding.h"

#include <cstring>

#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/MaterialPropertyBlock.h"

namespace
{
const char kMaterialSlotPrefix[] = "m_Materials.Array.data[";
const char kMaterialPropertyPrefix[] = "material.";
// The low 28 bits of a property word. All of them set stands for "no property": an ID of -1 masked
// in BindValue comes back from PropertyID as -1.
const UInt32 kPropertyBits = 0x0FFFFFFFu;

// The class check must come before the cast, as the bound target is a plain Object; null covers
// both a missing target and one of another class.
Renderer* TargetRenderer(const BoundCurve& bound)
{
    Object* target = bound.targetObject;
    return target && target->IsDerivedFrom(Renderer::GetClassIDStatic()) ? static_cast<Renderer*>(target) : nullptr;
}

// A null binding is accepted: the caller then learns from GenerateBinding's return value alone
// whether the attribute is valid.
void Store(void* binding, UInt32 word)
{
    if (binding)
        static_cast<GenericBinding*>(binding)->attribute = word;
}

int PropertyID(UInt32 word)
{
    const UInt32 bits = word & kPropertyBits;
    return bits == kPropertyBits ? -1 : (int)bits;
}
} // namespace

// ---------------------------------------------------------------------------
// Material slots.

bool RendererAnimationBinding::GenerateBinding(const std::string& attribute, bool pptrCurve, void* binding) const
{
    // Exactly the prefix, decimal digits and "]": a sign or anything else
    // is refused, so the slot is never negative.
    const size_t prefix = sizeof(kMaterialSlotPrefix) - 1;
    // The size test asks for at least one character between the prefix and the bracket, so an
    // empty index is refused.
    if (!pptrCurve || attribute.compare(0, prefix, kMaterialSlotPrefix) != 0 || attribute.size() < prefix + 2 ||
        attribute.back() != ']')
        return false;
    UInt64 slot = 0;
    for (size_t i = prefix; i + 1 < attribute.size(); ++i)
    {
        const char c = attribute[i];
        if (c < '0' || c > '9')
            return false;
        slot = slot * 10 + (UInt64)(c - '0');
        // Tested after every digit, so the slot fits a signed int and a long run of digits cannot
        // wrap the 64-bit value round to a small slot.
        if (slot > 0x7FFFFFFFu)
            return false;
    }
    Store(binding, (UInt32)slot);
    return true;
}

int RendererAnimationBinding::GetValueKind(const BoundCurve&) const
{
    return Kavra::Material::GetClassIDStatic();
}

int RendererAnimationBinding::GetPPtrValue(const BoundCurve& bound) const
{
    Renderer* renderer = TargetRenderer(bound);
    return renderer ? renderer->GetMaterial((int)bound.customBinding).GetInstanceID() : 0;
}

void RendererAnimationBinding::SetPPtrValue(const BoundCurve& bound, int instanceID) const
{
    if (Renderer* renderer = TargetRenderer(bound))
    {
        PPtr<Kavra::Material> material;
        material.SetInstanceID(instanceID);
        renderer->SetMaterial(material, (int)bound.customBinding);
    }
}

// ---------------------------------------------------------------------------
// Material properties.

bool RendererMaterialAnimationBinding::GenerateBinding(const std::string& attribute, bool pptrCurve,
                                                       void* binding) const
{
    const size_t prefix = sizeof(kMaterialPropertyPrefix) - 1;
    if (pptrCurve || attribute.compare(0, prefix, kMaterialPropertyPrefix) != 0)
        return false;
    std::string name = attribute.substr(prefix);
    UInt32 kind = kFloat, component = 0;
    // The last dot parts the name from a one-letter component; without a dot the property is a
    // plain float. "material._Color.a" gives the name "_Color", kind 1 and component 3.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
    {
        const std::string suffix = name.substr(dot + 1);
        if (suffix.size() != 1)
            return false;
        static const char kColors[] = "rgba", kVectors[] = "xyzw";
        const char* c = std::strchr(kColors, suffix[0]);
        const char* v = std::strchr(kVectors, suffix[0]);
        // strchr also matches the terminating zero of the table, so a suffix that is itself a zero
        // character has to be excluded separately.
        if (c && suffix[0])
        {
            kind = kColor;
            component = (UInt32)(c - kColors);
        }
        else if (v && suffix[0])
        {
            kind = kVector;
            component = (UInt32)(v - kVectors);
        }
        else
            return false;
        name.resize(dot);
    }
    if (name.empty())
        return false;
    // The hash gives up its top four bits to component and kind. For "material._Color.a" these are
    // (3 << 28) | (1 << 30), so the word starts with hex digit 7; a plain float starts with 8.
    Store(binding, (ComputePropertyNameHash(name.c_str()) & kPropertyBits) | (component << 28) | (kind << 30));
    return true;
}

int RendererMaterialAnimationBinding::GetValueKind(const BoundCurve&) const
{
    return kMessageFloatParameter;
}

int RendererMaterialAnimationBinding::BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const
{
    const int id = FindPropertyIdByNameHash(binding.attribute & kPropertyBits);
    bound.targetObject = &target;
    bound.binding = this;
    bound.bindingType = kBindingType;
    // Component and kind carry over unchanged, so the float getter and setter can decode them with
    // the shifts that mirror GenerateBinding.
    bound.customBinding = (binding.attribute & ~kPropertyBits) | ((UInt32)id & kPropertyBits);
    return kMessageFloatParameter;
}

// An override in the property block comes first. Without one of the matching kind, the first
// material that has the property supplies the value, and 0 is the last resort.
float RendererMaterialAnimationBinding::GetFloatValue(const BoundCurve& bound) const
{
    Renderer* renderer = TargetRenderer(bound);
    const int id = PropertyID(bound.customBinding);
    if (!renderer || id < 0)
        return 0.0f;
    const UInt32 kind = bound.customBinding >> 30, component = (bound.customBinding >> 28) & 3;
    if (const MaterialPropertyBlock* block = renderer->GetCustomProperties())
    {
        if (kind == kVector)
        {
            if (const float* v = block->GetVector(id))
                return v[component];
        }
        else if (kind == kColor)
        {
            ColorRGBAf color;
            if (block->GetColor(id, color))
                return color.GetPtr()[component];
        }
        else if (const float* f = block->GetFloat(id))
            return *f;
    }
    const FastPropertyName name = MakeFastPropertyName(id);
    for (int i = 0; i < renderer->GetMaterialCount(); ++i)
    {
        Kavra::Material* material = renderer->GetMaterial(i);
        if (!material || !material->HasProperty(name))
            continue;
        if (kind == kFloat)
            return material->GetFloat(name);
        return material->GetColor(name).GetPtr()[component];
    }
    return 0.0f;
}

void RendererMaterialAnimationBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    Renderer* renderer = TargetRenderer(bound);
    const int id = PropertyID(bound.customBinding);
    // Leaving before GetPropertyBlockForWriting keeps an unresolved property from giving the
    // renderer an empty block.
    if (!renderer || id < 0)
        return;
    const UInt32 kind = bound.customBinding >> 30, component = (bound.customBinding >> 28) & 3;
    MaterialPropertyBlock& block = renderer->GetPropertyBlockForWriting();
    if (kind == kVector)
        block.SetComponent(id, value, 4, (int)component);
    else if (kind == kColor)
        block.SetColorComponent(id, value, 4, (int)component);
    else
        block.SetFloat(id, value);
    // Needed after each write, since the block was changed directly and the renderer's hash of it
    // would otherwise be stale.
    renderer->UpdateCustomPropertiesHash();
}
