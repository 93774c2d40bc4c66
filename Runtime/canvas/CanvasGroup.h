#pragma once
// A behaviour over a subtree of canvas UI: an alpha factor, whether its
// controls are interactable, whether it blocks raycasts and whether it
// ignores the groups above it. Changes are broadcast to the subtree as
// "OnCanvasGroupChanged"; canvas renderers then recompute their alpha.
#include "Runtime/objects/Behaviour.h"

class Transform;

namespace UI
{
class CanvasGroup : public Behaviour
{
    DECLARE_OBJECT_CLASS(CanvasGroup, Behaviour, 225)
    DECLARE_OBJECT_SERIALIZE(CanvasGroup)
public:
    CanvasGroup(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    void ResetToDefaults() override;
    void CheckConsistency() override;
    void FinishLoad(int mode) override;
    void AddToUpdateList() override;
    void RemoveFromUpdateList() override;

    float GetAlpha() const { return m_Alpha; }
    bool GetInteractable() const { return m_Interactable; }
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }
    // Unchanged values do nothing; the alpha is not clamped here (the next
    // consistency check does that).
    void SetAlpha(float alpha);
    void SetInteractable(bool value);
    void SetBlocksRaycasts(bool value);
    void SetIgnoreParentGroups(bool value);

    // Broadcasts "OnCanvasGroupChanged" when the game object is active.
    void NotifyChanged();

private:
    float m_Alpha = 1.0f;
    bool m_Interactable = true;
    bool m_BlocksRaycasts = true;
    bool m_IgnoreParentGroups = false;
};

template<class TransferFunction>
void CanvasGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Alpha, "m_Alpha", kDebugPropertyMask);
    transfer.Transfer(m_Interactable, "m_Interactable", kDebugPropertyMask);
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts", kDebugPropertyMask);
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups", kDebugPropertyMask);
    transfer.Align();
}
} // namespace UI

// The product of the enabled groups' alphas from start up to (not including)
// stop, times startAlpha; a group that ignores its parents ends the walk
// without startAlpha. No stop: up to and including the root.
float ComputeGroupAlpha(const Transform* start, const Transform* stop, float startAlpha);
