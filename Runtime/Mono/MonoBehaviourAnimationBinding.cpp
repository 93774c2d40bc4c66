/*
 * Lets a float curve drive a component's enabled flag. One heap-allocated binding object serves
 * all curves and is shared with the animation registry from registration until it is unregistered.
 * The target is checked on each access, so a null target or one of another class reads as 0 and
 * ignores writes.
 */
#include "Runtime/Mono/MonoBehaviourAnimationBinding.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/foundation/Memory.h"

namespace
{
MonoBehaviourPropertyBinding* s_Binding = nullptr;

MonoBehaviour* Target(const BoundCurve& bind)
{
    Object* target = bind.targetObject;
    return target && target->GetClassID() == kClassMonoBehaviour ? static_cast<MonoBehaviour*>(target) : nullptr;
}
} // namespace

float MonoBehaviourPropertyBinding::GetFloatValue(const BoundCurve& bind) const
{
    MonoBehaviour* behaviour = Target(bind);
    return behaviour && behaviour->GetEnabled() ? 1.0f : 0.0f;
}

void MonoBehaviourPropertyBinding::SetFloatValue(const BoundCurve& bind, float value) const
{
    // The dead zone absorbs interpolation residue around zero: 0.5 and -1 enable the component,
    // 0.0005 disables it.
    if (MonoBehaviour* behaviour = Target(bind))
        behaviour->SetEnabled(value > 0.001f || value < -0.001f);
}

bool MonoBehaviourPropertyBinding::GenerateBinding(const std::string& attribute, bool pptrCurve, void*) const
{
    return attribute == "m_Enabled" && !pptrCurve;
}

int MonoBehaviourPropertyBinding::GetValueKind(const BoundCurve&) const
{
    return kMessageBoolParameter;
}

void RegisterMonoBehaviourAnimationBinding()
{
    if (s_Binding)
        return;
    s_Binding = KAVRA_NEW(MonoBehaviourPropertyBinding, kMemMono)();
    GetAnimationBindingRegistry().Register(kClassMonoBehaviour, MonoBehaviourPropertyBinding::kBindingType, s_Binding);
}

void UnregisterMonoBehaviourAnimationBinding()
{
    if (s_Binding == nullptr)
        return;
    // The registry entry is cleared before the delete, so it never points at a freed binding.
    GetAnimationBindingRegistry().Register(kClassMonoBehaviour, MonoBehaviourPropertyBinding::kBindingType, nullptr);
    KAVRA_DELETE(s_Binding, kMemMono);
    s_Binding = nullptr;
}
