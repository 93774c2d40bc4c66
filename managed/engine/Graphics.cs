using System;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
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
