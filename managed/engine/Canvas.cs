using System;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    public enum RenderMode
    {
        ScreenSpaceOverlay = 0,
        ScreenSpaceCamera = 1,
        WorldSpace = 2,
    }

    // The component that draws a tree of canvas UI. Render mode, camera,
    // scale factor and reference pixels per unit belong to the root canvas
    // of a nesting chain; the other settings are per canvas.
    public sealed partial class Canvas : Behaviour
    {
        public delegate void PreRenderHandler();
        static PreRenderHandler s_PreRenderHandlers;
        // Raised once per frame before the canvases are drawn, for the UI to
        // bring its geometry up to date.
        public static event PreRenderHandler preRenderHandlers
        {
            add { s_PreRenderHandlers = (PreRenderHandler)Delegate.Combine(s_PreRenderHandlers, value); }
            remove { s_PreRenderHandlers = (PreRenderHandler)Delegate.Remove(s_PreRenderHandlers, value); }
        }

        public extern RenderMode renderMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool isRootCanvas { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Camera worldCamera { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // The screen area the canvas covers, in pixels.
        public Rect pixelRect { get { Rect value; INTERNAL_get_pixelRect(out value); return value; } }
        public extern float scaleFactor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float referencePixelsPerUnit { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool overridePixelPerfect { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool pixelPerfect { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float planeDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // Position among the canvases drawn as roots.
        public extern int renderOrder { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool overrideSorting { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // Stored in 16 bits.
        public extern int sortingOrder { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int sortingLayerID { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern string sortingLayerName { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Material GetDefaultCanvasMaterial();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Material GetDefaultCanvasTextMaterial();

        // Called by the engine each frame.
        static void SendWillRenderCanvases()
        {
            PreRenderHandler handlers = s_PreRenderHandlers;
            if (handlers != null)
                handlers();
        }

        // Runs the pre-render handlers now, as the engine does each frame.
        public static void RunPreRenderHandlers() { SendWillRenderCanvases(); }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_pixelRect(out Rect value);
    }
}
