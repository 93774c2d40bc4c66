#pragma once
// Animation bindings of renderer properties: the material slots as object
// references ("m_Materials.Array.data[n]") and the material properties a
// renderer overrides through its property block ("material._Color.a").
#include <string>

#include "Runtime/Mono/AnimationBinding.h"

// Material slot n as an object-reference curve; the word is the slot.
class RendererAnimationBinding : public IAnimationBinding
{
public:
    static constexpr int kBindingType = 21;

    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve& bound, int instanceID) const override;
    int GetPPtrValue(const BoundCurve& bound) const override;
    bool GenerateBinding(const std::string& attribute, bool pptrCurve, void* binding) const override;
    int GetValueKind(const BoundCurve&) const override;
};

// A material property as a float curve. The word: bits 0-27 the property
// (its name hash, the property ID once bound), bits 28-29 the component,
// bits 30-31 the kind (0 vector, 1 colour, 2 float).
class RendererMaterialAnimationBinding : public IAnimationBinding
{
public:
    static constexpr int kBindingType = 22;
    enum Kind
    {
        kVector = 0,
        kColor = 1,
        kFloat = 2,
    };

    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int) const override {}
    int GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string& attribute, bool pptrCurve, void* binding) const override;
    int GetValueKind(const BoundCurve&) const override;
    int BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;
};
