/*
 * Scales the opacity of a UI subtree and tells that subtree when a group setting changes. Setters,
 * loading, update-list changes and reparenting end in NotifyChanged, which broadcasts from the
 * group's transform. Canvas renderers react by marking their alpha dirty and later pull the new
 * product through ComputeGroupAlpha, so no combined alpha is stored here.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/canvas/CanvasGroup.h"

#include <algorithm>

#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"

IMPLEMENT_OBJECT_SERIALIZE(UI::CanvasGroup)

namespace
{
void OnGroupParentChanged(Object* receiver, const MessageIdentifier&, MessageData&)
{
    static_cast<UI::CanvasGroup*>(receiver)->NotifyChanged();
}
} // namespace

namespace UI
{
CanvasGroup::CanvasGroup(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

void CanvasGroup::RegisterClass()
{
    RegisterObjectClass<CanvasGroup>();
    RegisterMessageHandler(kClassID, kTransformParentChanged, &OnGroupParentChanged);
}

void CanvasGroup::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Alpha = 1.0f;
    m_Interactable = true;
    m_BlocksRaycasts = true;
    m_IgnoreParentGroups = false;
}

void CanvasGroup::CheckConsistency()
{
    Super::CheckConsistency();
    // An alpha of 1.7 becomes 1 and -0.2 becomes 0.
    m_Alpha = std::clamp(m_Alpha, 0.0f, 1.0f);
}

void CanvasGroup::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    // Quiet only when both flags are set; a load with one or neither broadcasts.
    if ((mode & (kFinishLoadFromFile | kFinishLoadCreated)) != (kFinishLoadFromFile | kFinishLoadCreated))
        NotifyChanged();
}

void CanvasGroup::AddToUpdateList()
{
    // ComputeGroupAlpha skips disabled groups, so entering or leaving the update list has to make
    // the renderers recompute.
    NotifyChanged();
}

void CanvasGroup::RemoveFromUpdateList()
{
    NotifyChanged();
}

void CanvasGroup::SetAlpha(float alpha)
{
    if (alpha == m_Alpha)
        return;
    m_Alpha = alpha;
    NotifyChanged();
}

void CanvasGroup::SetInteractable(bool value)
{
    if (value == m_Interactable)
        return;
    m_Interactable = value;
    NotifyChanged();
}

void CanvasGroup::SetBlocksRaycasts(bool value)
{
    if (value == m_BlocksRaycasts)
        return;
    m_BlocksRaycasts = value;
    NotifyChanged();
}

void CanvasGroup::SetIgnoreParentGroups(bool value)
{
    if (value == m_IgnoreParentGroups)
        return;
    m_IgnoreParentGroups = value;
    NotifyChanged();
}

void CanvasGroup::NotifyChanged()
{
    Kavra::GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    if (Transform* t = go->GetTransformPtr())
        t->BroadcastMessage(kCanvasGroupChanged);
}
} // namespace UI

float ComputeGroupAlpha(const Transform* start, const Transform* stop, float startAlpha)
{
    float alpha = 1.0f;
    for (const Transform* t = start; t != nullptr && t != stop; t = t->GetParent())
    {
        Kavra::GameObject* go = t->GetGameObjectPtr();
        if (go == nullptr)
            continue;
        // With 0.5 on start, 0.8 on its parent and startAlpha 1 the result is 0.4. If the group on
        // start ignores its parents, the result is 0.5.
        auto* group = static_cast<UI::CanvasGroup*>(FindComponentExactClass(*go, UI::CanvasGroup::kClassID));
        if (group == nullptr || !group->GetEnabled())
            continue;
        alpha *= group->GetAlpha();
        if (group->GetIgnoreParentGroups())
            return alpha;
    }
    return alpha * startAlpha;
}
