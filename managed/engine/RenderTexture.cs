using System;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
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
