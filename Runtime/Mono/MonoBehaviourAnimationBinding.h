/*
 * Plugs into the animation system as an IAnimationBinding that carries float values alone: the
 * object-reference accessors are stubs, and the target arrives with each call, so the binding
 * itself holds no state.
 */
#pragma once
// Animates the enabled state of script components ("m_Enabled" as a float curve).
#include "Runtime/Mono/AnimationBinding.h"

class MonoBehaviourPropertyBinding : public IAnimationBinding
{
public:
    static constexpr int kBindingType = 24;

    float GetFloatValue(const BoundCurve& bind) const override;
    void SetFloatValue(const BoundCurve& bind, float value) const override;
    void SetPPtrValue(const BoundCurve&, int) const override {}
    int GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string& attribute, bool pptrCurve, void* binding) const override;
    int GetValueKind(const BoundCurve&) const override;
};
