using System;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // A texture made by script: RGBA32 without mipmaps, filled with
    // SetPixels32 and sent to the device by Apply.
    public class Texture2D : Texture
    {
        public Texture2D(int width, int height) { Internal_Create(this, width, height); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Create(Texture2D self, int width, int height);
        // Row 0 is the bottom row; the array holds width * height pixels.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetPixels32(Color32[] colors);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Apply();
    }

    public sealed partial class Graphics
    {
        // Draws the texture into a screen rectangle in GUI pixels (y downwards
        // from the top edge), untinted.
        public static void DrawTexture(Rect screenRect, Texture texture)
        {
            INTERNAL_DrawTexture(screenRect.m_XMin, screenRect.m_YMin, screenRect.m_Width, screenRect.m_Height, texture);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_DrawTexture(float x, float y, float width, float height, Texture texture);
    }
}
