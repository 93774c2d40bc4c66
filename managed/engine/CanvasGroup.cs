using System;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // Lets a canvas element take part in deciding whether a raycast at a
    // screen point hits it.
    public interface ICanvasRaycastFilter
    {
        bool AcceptsRaycastAt(Vector2 screenPoint, Camera eventCamera);
    }

    // Alpha, interactivity and raycast blocking for a subtree of canvas UI.
    public sealed class CanvasGroup : Behaviour, ICanvasRaycastFilter
    {
        // Not clamped when set; a value outside 0..1 is clamped when the
        // group is next loaded.
        public extern float alpha { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool interactable { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool blocksRaycasts { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // The groups above this one are not applied.
        public extern bool ignoreParentGroups { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // A group blocks raycasts everywhere or nowhere.
        public bool AcceptsRaycastAt(Vector2 screenPoint, Camera eventCamera) { return blocksRaycasts; }
    }
}
