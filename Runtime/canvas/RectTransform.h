#pragma once
// The transform of canvas UI: a rectangle placed in its parent's rectangle by
// two anchors, a pivot, a size delta and an anchored position. It computes
// its own rectangle and drives the Transform's local position, updates its
// descendants when its rectangle changes and tells the changed objects with
// "OnRectTransformDimensionsChange", deepest first.
#include "Runtime/foundation/math/Rect.h"
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/objects/Transform.h"

namespace UI
{
class RectTransform : public Transform
{
    DECLARE_OBJECT_CLASS(RectTransform, Transform, kClassRectTransform)
    DECLARE_OBJECT_SERIALIZE(RectTransform)
public:
    enum UpdateResult
    {
        kLocalPositionChanged = 1,
        kRectChanged = 2,
    };

    RectTransform(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    void ResetToDefaults() override;
    void ResetForContext() override;
    void FinishLoad(int mode) override;
    void Deactivate(int operation) override;
    void MessageMaskChanged() override;

    // The rectangle in the object's own space, relative to its pivot;
    // computed first while it is all zero.
    const Rectf& GetRect();
    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    // A value approximately equal to the stored one changes nothing;
    // otherwise the rectangle is updated and the changes are sent.
    void SetAnchorMin(const Vector2f& value);
    void SetAnchorMax(const Vector2f& value);
    void SetAnchoredPosition(const Vector2f& value);
    void SetSizeDelta(const Vector2f& value);
    void SetPivot(const Vector2f& value);

    // Bits of UpdateResult.
    int UpdateRectTransform();
    void UpdateRectAndNotify();
    // Handler of "OnTransformChanged".
    void OnTransformChanged(int mask);
    // Asks the managed side to reapply what layout drives on this object.
    void SendReapplyDrivenProperties();

    // Re-parenting keeps the size and the world position.
    void GetRectAndWorldPosition(Vector3f& worldPosition, Rectf& rect);
    void RestoreAfterReparent(const Vector3f& savedWorldPosition, const Rectf& savedRect);

protected:
    void SaveStateBeforeReparent() override;
    void RestoreStateAfterReparent() override;

private:
    // The rectangle in the parent's space and the pivot position it implies.
    void ComputeParentSpaceRect(Rectf& rect, Vector3f& pivotPosition);
    static void UpdateChildren(Transform& parent);

    Rectf m_Rect;
    Vector2f m_AnchorMin = Vector2f(0.5f, 0.5f);
    Vector2f m_AnchorMax = Vector2f(0.5f, 0.5f);
    Vector2f m_AnchoredPosition = Vector2f(0.0f, 0.0f);
    Vector2f m_SizeDelta = Vector2f(100.0f, 100.0f);
    Vector2f m_Pivot = Vector2f(0.5f, 0.5f);
    Vector3f m_SavedWorldPosition;
    Rectf m_SavedRect;
};

template<class TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_AnchorMin);
    TRANSFER(m_AnchorMax);
    TRANSFER(m_AnchoredPosition);
    TRANSFER(m_SizeDelta);
    TRANSFER(m_Pivot);
}

// The nearest rect transform of a transform, or null.
inline RectTransform* AsRectTransform(Transform* t)
{
    return t != nullptr && t->GetClassID() == kClassRectTransform ? static_cast<RectTransform*>(t) : nullptr;
}
} // namespace UI
