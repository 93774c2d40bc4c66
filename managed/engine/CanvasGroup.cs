using System;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // Alpha, interactivity and raycast blocking for a subtree of canvas UI.
    public sealed class CanvasGroup : Behaviour
    {
        // Not clamped when set; a value outside 0..1 is clamped when the
        // group is next loaded.
        public extern float alpha { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool interactable { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool blocksRaycasts { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // The groups above this one are not applied.
        public extern bool ignoreParentGroups { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
