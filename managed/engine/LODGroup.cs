using System;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // One level of detail: the screen-relative height above which it draws
    // and its renderers (the array is kept, not copied).
    public struct LODLevel
    {
        public float screenRelativeTransitionHeight;
        public Renderer[] renderers;

        public LODLevel(float screenRelativeTransitionHeight, Renderer[] renderers)
        {
            this.screenRelativeTransitionHeight = screenRelativeTransitionHeight;
            this.renderers = renderers;
        }
    }

    // Up to eight levels of detail of one object.
    public sealed class LODGroup : Component
    {
        public Vector3 localReferencePoint
        {
            get { Vector3 value; INTERNAL_get_localReferencePoint(out value); return value; }
            set { INTERNAL_set_localReferencePoint(ref value); }
        }

        // In world units, before the object's scale.
        public extern float size { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int lodCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // Reference point and size from the renderers' bounds.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RecalculateBounds();
        // Heights must fall strictly from level to level (each clamped to
        // 0..1); otherwise an error is logged and the levels stay. More than
        // eight levels are cut to eight with a warning.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetLODS(LODLevel[] scriptingLODs);
        // Draws only that level; a negative index stops forcing.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ForceLOD(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_localReferencePoint(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_localReferencePoint(ref Vector3 value);
    }
}
