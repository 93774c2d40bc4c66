/*
 * Places a rectangle from its parent's rectangle, anchors, size delta, pivot and anchored
 * position, writes the resulting pivot position into the local position, and carries size changes
 * down the tree. The setters, loading and a parenting change go through UpdateRectAndNotify, which
 * settles this rectangle, then the children, then sends the dimension message. In the other
 * direction, OnTransformChanged turns a moved local position back into an anchored position. The
 * kPositionSetByLayout bit keeps the two directions from feeding each other.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/canvas/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/graphics/Sprite.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/objects/MessageHandler.h"

IMPLEMENT_OBJECT_SERIALIZE(UI::RectTransform)

namespace
{
void OnRectTransformChanged(Object* receiver, const MessageIdentifier&, MessageData& data)
{
    static_cast<UI::RectTransform*>(receiver)->OnTransformChanged(data.GetInt());
}

bool ApproximatelyEqual(float a, float b)
{
    // The tolerance is absolute up to a magnitude of 80 and relative above it: near 1 it is
    // 0.00008, near 1000 it is 0.001.
    return std::fabs(a - b) < std::max(0.00008f, 0.000001f * std::max(std::fabs(a), std::fabs(b)));
}

bool ApproximatelyEqual(const Vector2f& a, const Vector2f& b)
{
    return ApproximatelyEqual(a.x, b.x) && ApproximatelyEqual(a.y, b.y);
}

void SendDimensionsChanged(Transform& t)
{
    if (Kavra::GameObject* go = t.GetGameObjectPtr())
    {
        MessageData none;
        go->SendMessageAny(kRectTransformDimensionsChange, none);
    }
}
} // namespace

namespace UI
{
RectTransform::RectTransform(MemoryLabel label, ObjectCreationMode mode) : Transform(label, mode)
{
    SetHasTransformChangedReceivers(true);
}

void RectTransform::RegisterClass()
{
    RegisterObjectClass<RectTransform>();
    RegisterMessageHandler(kClassID, kTransformChanged, &OnRectTransformChanged, kMessageIntParameter);
}

void RectTransform::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f(0.0f, 0.0f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_Pivot = Vector2f(0.5f, 0.5f);
}

void RectTransform::ResetForContext()
{
    Kavra::GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    auto* spriteRenderer = static_cast<SpriteRenderer*>(FindComponent(*go, SpriteRenderer::GetClassIDStatic()));
    if (spriteRenderer == nullptr)
        return;
    Sprite* sprite = spriteRenderer->GetSprite();
    if (sprite == nullptr)
    {
        SetSizeDelta(Vector2f(1.0f, 1.0f));
        return;
    }
    const float pixelsPerUnit = sprite->GetPixelsToUnits();
    // Guards the division below; the size and pivot then stay as they were.
    if (pixelsPerUnit == 0.0f)
        return;
    const Vector2f size(sprite->GetRect().width / pixelsPerUnit, sprite->GetRect().height / pixelsPerUnit);
    SetSizeDelta(size);
    if (size.x != 0.0f && size.y != 0.0f)
    {
        const AABB bounds = sprite->GetBounds();
        const Vector3f& c = bounds.GetCenter();
        const Vector3f& e = bounds.GetExtent();
        // The pivot is where the sprite's origin lies inside its bounds, as a fraction of the
        // size. With centre 0, extent 1 and size 2 it is -(0 - 1) / 2 = 0.5.
        SetPivot(Vector2f(-(c.x - e.x) / size.x, -(c.y - e.y) / size.y));
    }
}

void RectTransform::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    // m_Rect is not among the transferred fields, so it has to be computed from the loaded ones.
    UpdateRectAndNotify();
    SendReapplyDrivenProperties();
}

void RectTransform::Deactivate(int operation)
{
    Super::Deactivate(operation);
    if (operation == kWillDestroySingleComponentDeactivate)
        BroadcastMessage(kRectTransformRemoved);
    SendReapplyDrivenProperties();
}

void RectTransform::MessageMaskChanged()
{
    // A rect transform always follows its own changes.
    SetHasTransformChangedReceivers(true);
}

const Rectf& RectTransform::GetRect()
{
    // All zero stands for "not computed yet", so a rectangle that really is zero is recomputed on
    // each call. The computation asks the parent's GetRect in turn. It can move the local
    // position, but it neither updates the children nor sends the dimension message.
    if (m_Rect.x == 0.0f && m_Rect.y == 0.0f && m_Rect.width == 0.0f && m_Rect.height == 0.0f)
        UpdateRectTransform();
    return m_Rect;
}

// The field is stored before the update, which reads it. A skipped call leaves the stored value
// alone, so a value that creeps away in tiny steps is still taken once its total distance passes
// the tolerance.
#define KAVRA_RECT_SETTER(Name, field)              \
    void RectTransform::Name(const Vector2f& value) \
    {                                               \
        if (ApproximatelyEqual(value, field))       \
            return;                                 \
        field = value;                              \
        UpdateRectAndNotify();                      \
    }
KAVRA_RECT_SETTER(SetAnchorMin, m_AnchorMin)
KAVRA_RECT_SETTER(SetAnchorMax, m_AnchorMax)
KAVRA_RECT_SETTER(SetAnchoredPosition, m_AnchoredPosition)
KAVRA_RECT_SETTER(SetSizeDelta, m_SizeDelta)
KAVRA_RECT_SETTER(SetPivot, m_Pivot)
#undef KAVRA_RECT_SETTER

void RectTransform::ComputeParentSpaceRect(Rectf& rect, Vector3f& pivotPosition)
{
    // Without a rect transform as parent this stays a zero rectangle: both anchors fall on the
    // origin and the size delta is the whole size.
    Rectf parentRect;
    if (RectTransform* parent = AsRectTransform(GetParent()))
        parentRect = parent->GetRect();
    const Vector2f anchorMinPos(parentRect.x + parentRect.width * m_AnchorMin.x,
                                parentRect.y + parentRect.height * m_AnchorMin.y);
    const Vector2f anchorMaxPos(parentRect.x + parentRect.width * m_AnchorMax.x,
                                parentRect.y + parentRect.height * m_AnchorMax.y);
    // The size delta adds to the span between the anchors. For a parent from -100 to 100, anchors
    // 0 and 1, size delta -20, pivot 0.5 and anchored position 0: x = -100 + 10 = -90, width = -20
    // + 200 = 180, and the pivot lands at -90 + 90 = 0.
    rect.x = anchorMinPos.x + m_AnchoredPosition.x - m_SizeDelta.x * m_Pivot.x;
    rect.y = anchorMinPos.y + m_AnchoredPosition.y - m_SizeDelta.y * m_Pivot.y;
    rect.width = m_SizeDelta.x + (anchorMaxPos.x - anchorMinPos.x);
    rect.height = m_SizeDelta.y + (anchorMaxPos.y - anchorMinPos.y);
    // z is passed through from the current local position, so layout moves x and y alone.
    pivotPosition = Vector3f(rect.x + rect.width * m_Pivot.x, rect.y + rect.height * m_Pivot.y, GetLocalPosition().z);
}

int RectTransform::UpdateRectTransform()
{
    Rectf parentSpace;
    Vector3f pivot;
    ComputeParentSpaceRect(parentSpace, pivot);
    int result = 0;
    const Vector3f& local = GetLocalPosition();
    if (local.x != pivot.x || local.y != pivot.y || local.z != pivot.z)
    {
        // Written directly: the layout's own move must not read as a user's.
        SetLocalPositionWithoutNotification(pivot);
        MarkPendingChanges(kPositionChanged);
        SendTransformChanged(kPositionChanged | kPositionSetByLayout);
        result |= kLocalPositionChanged;
    }
    // Relative to the pivot, x comes out as -width * pivot.x (width 180 and pivot 0.5 give -90),
    // so apart from rounding m_Rect depends on size and pivot but not on the anchored position. A
    // pure move therefore does not report kRectChanged.
    const Rectf rect(parentSpace.x - pivot.x, parentSpace.y - pivot.y, parentSpace.width, parentSpace.height);
    if (rect != m_Rect)
    {
        m_Rect = rect;
        result |= kRectChanged;
    }
    return result;
}

void RectTransform::UpdateChildren(Transform& parent)
{
    for (int i = 0; i < parent.GetChildrenCount(); ++i)
    {
        RectTransform* child = AsRectTransform(&parent.GetChild(i));
        if (child == nullptr)
            continue;
        // Children are placed against m_Rect, so the descent ends at a child whose rectangle stays
        // the same, for example one with both anchors at 0.5 that merely moves when its parent
        // grows. It also ends at a child that is not a rect transform.
        if (child->UpdateRectTransform() & kRectChanged)
        {
            UpdateChildren(*child);
            SendDimensionsChanged(*child);
        }
    }
}

void RectTransform::UpdateRectAndNotify()
{
    if (UpdateRectTransform() & kRectChanged)
    {
        UpdateChildren(*this);
        SendDimensionsChanged(*this);
    }
}

void RectTransform::OnTransformChanged(int mask)
{
    // Under a new parent the anchored position is kept and the local position follows from it, so
    // the inverse step below must not run.
    if (mask & kParentingChanged)
    {
        UpdateRectAndNotify();
        return;
    }
    // Passes a position change only when neither layout nor a sibling reorder is part of it;
    // otherwise layout's own move would be read back as input.
    if ((mask & (kPositionChanged | kPositionSetByLayout | kSiblingOrderChanged)) == kPositionChanged)
    {
        Rectf parentSpace;
        Vector3f pivot;
        ComputeParentSpaceRect(parentSpace, pivot);
        const Vector3f& local = GetLocalPosition();
        // Shifts the anchored position by the distance between the actual and the computed pivot
        // position: with anchored x 10 and computed x 60, a move to local x 75 gives 75 + 10 - 60
        // = 25. The update in the setter then computes 75 again, so the object stays where it was
        // put.
        SetAnchoredPosition(
            Vector2f(local.x + m_AnchoredPosition.x - pivot.x, local.y + m_AnchoredPosition.y - pivot.y));
    }
}

void RectTransform::SendReapplyDrivenProperties()
{
    // Objects can load and deactivate while there is no managed side to ask.
    if (GetMonoManagerPtr() == nullptr)
        return;
    ScriptingInvocation invocation("KavraEngine.dll", "KavraEngine", "RectTransform", "SendReapplyDrivenProperties");
    if (invocation.method.method == nullptr)
        return;
    invocation.arguments.AddObject(GetManagedWrapper(this));
    MonoObject* exception = nullptr;
    invocation.Invoke(&exception);
}

void RectTransform::GetRectAndWorldPosition(Vector3f& worldPosition, Rectf& rect)
{
    rect = GetRect();
    worldPosition = GetPosition();
}

void RectTransform::RestoreAfterReparent(const Vector3f& savedWorldPosition, const Rectf& savedRect)
{
    UpdateRectTransform();
    // m_Rect now holds the size under the new parent, and the width follows the size delta one to
    // one. A saved width of 100 against a new 150 lowers the delta by 50.
    m_SizeDelta.x += savedRect.width - m_Rect.width;
    m_SizeDelta.y += savedRect.height - m_Rect.height;
    UpdateRectTransform();
    const Vector3f worldDelta = savedWorldPosition - GetPosition();
    const Matrix4x4f toLocal = GetParent() ? GetParent()->GetWorldToLocalMatrix() : GetWorldToLocalMatrix();
    // A difference of positions is converted, so it is multiplied as a vector, without
    // translation. Under a parent scaled by 2, a world shift of 10 becomes 5 anchored units.
    const Vector3f d = toLocal.MultiplyVector3(worldDelta);
    // Written to the fields directly, so that one update covers both coordinates and the setter's
    // tolerance drops no small correction.
    m_AnchoredPosition.x += d.x;
    m_AnchoredPosition.y += d.y;
    UpdateRectAndNotify();
}

void RectTransform::SaveStateBeforeReparent()
{
    // Must run while the old parent is still in place, since both values are read through it;
    // RestoreStateAfterReparent uses them afterwards.
    GetRectAndWorldPosition(m_SavedWorldPosition, m_SavedRect);
}

void RectTransform::RestoreStateAfterReparent()
{
    RestoreAfterReparent(m_SavedWorldPosition, m_SavedRect);
}
} // namespace UI
