using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // One piece of canvas UI's geometry, colour, material and texture, handed
    // to the canvas above it.
    public sealed class CanvasRenderer : Component
    {
        public void SetColor(Color color) { INTERNAL_CALL_SetColor(ref color); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color GetColor();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetAlpha();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetAlpha(float alpha);
        // A mask limits the drawing of the elements below it.
        public extern bool isMask { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetMaterial(Material material, Texture texture);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Material GetMaterial();
        // Quads of four vertices; the vertices are copied.
        // At most 65535 vertices, what 16-bit indices reach: more give the
        // renderer nothing for this call and a warning; the list is emptied.
        public void SetVertices(List<UIVertex> vertices)
        {
            if (vertices != null && vertices.Count > kMaxVertices)
            {
                WarnTooManyVertices();
                vertices.Clear();
            }
            SetVerticesInternal(vertices);
        }
        public void SetVertices(UIVertex[] vertices, int size)
        {
            if (size > kMaxVertices)
            {
                WarnTooManyVertices();
                size = 0;
            }
            SetVerticesInternalArray(vertices, size);
        }

        const int kMaxVertices = ushort.MaxValue;
        void WarnTooManyVertices()
        {
            Debug.LogWarning(EngineString.Format("A canvas renderer takes at most {0} vertices; these were dropped.",
                                                 (ushort)kMaxVertices), this);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Clear();
        // The record index in the canvas, and the draw position counted from
        // the sorting root; -1 until the canvas has collected the renderer.
        public extern int relativeDepth { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int absoluteDepth { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_CALL_SetColor(ref Color color);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetVerticesInternal(List<UIVertex> vertices);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetVerticesInternalArray(UIVertex[] vertices, int size);
    }
}
