using System;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // The colour or depth formats of render textures (21 values).
    public enum RenderTextureFormat
    {
        ARGB32 = 0,
        Depth = 1,
        ARGBHalf = 2,
        Shadowmap = 3,
        RGB565 = 4,
        ARGB4444 = 5,
        ARGB1555 = 6,
        Default = 7,
        ARGB2101010 = 8,
        DefaultHDR = 9,
        ARGBFloat = 11,
        RGFloat = 12,
        RGHalf = 13,
        RFloat = 14,
        RHalf = 15,
        R8 = 16,
        ARGBInt = 17,
        RGInt = 18,
        RInt = 19,
        BGRA32 = 20,
    }

    // Render textures as image effects use them: borrowed from the temporary
    // pool for a frame and handed back.
    public partial class RenderTexture : Texture
    {
        public extern int width { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int height { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // depthBuffer is in bits: 0, 16 or 24.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern RenderTexture GetTemporary(int width, int height, int depthBuffer);
        public static RenderTexture GetTemporary(int width, int height) { return GetTemporary(width, height, 0); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ReleaseTemporary(RenderTexture temp);
    }
}
