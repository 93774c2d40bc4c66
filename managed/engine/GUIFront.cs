using System;
using System.Collections;

namespace KavraEngine
{
    // How a control asks for its id: whether it can take keyboard focus.
    public enum FocusKind
    {
        Standard = 0,
        Keyboard = 1,
        Passive = 2,
    }

    // How a texture's aspect meets a rectangle's.
    public enum TextureFit
    {
        Stretch = 0,
        Cover = 1,
        Contain = 2,
    }

    // The script-facing immediate-mode GUI: the state every control shares,
    // texture drawing, labels, boxes, buttons and clip groups. Every call
    // handles the current event and draws only in Repaint.
    public partial class GUI
    {
        internal static float ScrollStepSize;
        internal static int ScrollButtonOwnerId;
        internal static int TouchTextFieldId;
        static GUISkin s_CurrentSkin;
        static Rect s_StoredRect;
        internal static readonly int BoxHint;
        internal static readonly int HoldButtonHint;
        internal static readonly int ToggleHint;
        internal static readonly int ButtonGridHint;
        internal static readonly int SliderHint;
        internal static readonly int GroupHint;
        internal static readonly int ScrollRegionHint;
        internal static Stack ScrollRegionStack;
        static DateTime s_NextScrollStepTime;
        internal static int PageScrollSide;

        static GUI()
        {
            ScrollStepSize = 10f;
            TouchTextFieldId = -1;
            BoxHint = "KavraEngine.GUI.Box".GetHashCode();
            HoldButtonHint = "KavraEngine.GUI.HoldButton".GetHashCode();
            ToggleHint = "KavraEngine.GUI.Toggle".GetHashCode();
            ButtonGridHint = "KavraEngine.GUI.ButtonGrid".GetHashCode();
            SliderHint = "KavraEngine.GUI.Slider".GetHashCode();
            GroupHint = "KavraEngine.GUI.Group".GetHashCode();
            ScrollRegionHint = "KavraEngine.GUI.ScrollRegion".GetHashCode();
            ScrollRegionStack = new Stack();
            nextScrollStepTime = DateTime.Now;
        }

        public GUI() {}

        // The skin of the running GUI pass (the default one until a script
        // chooses another); the front-ends copy its styles.
        public static GUISkin CurrentSkin
        {
            get { return s_CurrentSkin; }
            internal set { s_CurrentSkin = value; }
        }

        internal static Rect StoredRect { get { return s_StoredRect; } set { s_StoredRect = value; } }
        public static DateTime nextScrollStepTime { get { return s_NextScrollStepTime; } set { s_NextScrollStepTime = value; } }
        public static int pageScrollSide { get { return PageScrollSide; } set { PageScrollSide = value; } }

        // ---- shared state

        public static GUISkin skin
        {
            get
            {
                GUIUtility.RequireGuiPass();
                return CurrentSkin;
            }
            set
            {
                GUIUtility.RequireGuiPass();
                SelectSkin(value);
            }
        }

        // No skin means the default one; the chosen skin becomes the active one.
        internal static void SelectSkin(GUISkin value)
        {
            if (!value)
                value = GUIUtility.DefaultSkin();
            CurrentSkin = value;
            if (value != null)
                value.Activate();
        }

        public static Color color
        {
            get { Color c; INTERNAL_get_color(out c); return c; }
            set { INTERNAL_set_color(ref value); }
        }
        public static Color backgroundColor
        {
            get { Color c; INTERNAL_get_backgroundColor(out c); return c; }
            set { INTERNAL_set_backgroundColor(ref value); }
        }
        public static Color contentColor
        {
            get { Color c; INTERNAL_get_contentColor(out c); return c; }
            set { INTERNAL_set_contentColor(ref value); }
        }

        // Rotation and scale of everything drawn and hit-tested after it.
        public static Matrix4x4 matrix
        {
            get { return GUIClip.GetMatrix(); }
            set { GUIClip.SetMatrix(value); }
        }

        public static string tooltip
        {
            get { string t = Internal_GetTooltip(); return t ?? ""; }
            set { Internal_SetTooltip(value); }
        }
        public static string mouseTooltip { get { return Internal_GetMouseTooltip(); } }

        static int ControlId(int hint, FocusKind kind) { return GUIUtility.GetControlID(hint, (FocusType)kind); }

        // Controls drawn by the native core take the style's record.
        static IntPtr NativeStyle(GUIStyle style)
        {
            if (style == null)
                throw new NullReferenceException("The GUI style is null.");
            return style.m_Ptr;
        }

        // ---- textures

        public static void DrawTexture(Rect position, Texture image) { DrawTexture(position, image, TextureFit.Stretch, true, 0f); }
        public static void DrawTexture(Rect position, Texture image, TextureFit fit) { DrawTexture(position, image, fit, true, 0f); }
        public static void DrawTexture(Rect position, Texture image, TextureFit fit, bool alphaBlend) { DrawTexture(position, image, fit, alphaBlend, 0f); }

        public static void DrawTexture(Rect position, Texture image, TextureFit fit, bool alphaBlend, float imageAspect)
        {
            TextureDrawRequest request = new TextureDrawRequest();
            if (Event.current.type != EventType.Repaint)
                return;
            if (image == null)
            {
                Debug.LogWarning("GUI.DrawTexture: the texture is null, nothing is drawn.");
                return;
            }
            if (imageAspect == 0f)
                imageAspect = (float)image.width / (float)image.height;
            Material material = alphaBlend ? blendMaterial : blitMaterial;
            float destinationAspect = position.width / position.height;
            request = new TextureDrawRequest();
            request.texture = image;
            request.color = color;
            request.material = material;
            if (!FitRects(position, fit, imageAspect, destinationAspect, out request.screenRect, out request.sourceRect))
                return;
            Graphics.DrawTexture(ref request);
        }

        // The rectangles the full DrawTexture would draw with the aspect
        // given; false, with empty rectangles, for an unknown fit.
        public static bool ScaledTextureRects(Rect position, TextureFit fit, float imageAspect, out Rect outScreenRect, out Rect outSourceRect)
        {
            return FitRects(position, fit, imageAspect, position.width / position.height, out outScreenRect, out outSourceRect);
        }

        // A comparison with NaN is false, so NaN aspects take the second branch.
        static bool FitRects(Rect position, TextureFit fit, float imageAspect, float destinationAspect, out Rect screen, out Rect source)
        {
            double a = imageAspect, d = destinationAspect;
            switch (fit)
            {
                case TextureFit.Stretch:
                    screen = position;
                    source = new Rect(0f, 0f, 1f, 1f);
                    return true;
                case TextureFit.Cover:
                    screen = position;
                    if (a < d)
                    {
                        float s = (float)(a / d);
                        source = new Rect(0f, (float)((1.0 - s) * 0.5), 1f, s);
                    }
                    else
                    {
                        float s = (float)(d / a);
                        source = new Rect((float)(0.5 - s * 0.5), 0f, s, 1f);
                    }
                    return true;
                case TextureFit.Contain:
                    source = new Rect(0f, 0f, 1f, 1f);
                    if (a < d)
                    {
                        float s = (float)(a / d);
                        screen = new Rect((float)(position.x + (double)position.width * (1.0 - s) * 0.5), position.y,
                                          (float)(s * (double)position.width), position.height);
                    }
                    else
                    {
                        float s = (float)(d / a);
                        screen = new Rect(position.x, (float)(position.y + (double)position.height * (1.0 - s) * 0.5),
                                          position.width, (float)(s * (double)position.height));
                    }
                    return true;
                default:
                    screen = new Rect();
                    source = new Rect();
                    return false;
            }
        }

        public static void DrawTextureRegion(Rect position, Texture image, Rect texCoords) { DrawTextureRegion(position, image, texCoords, true); }

        // Exactly the region, with no fitting; the engine reports a null texture.
        public static void DrawTextureRegion(Rect position, Texture image, Rect texCoords, bool alphaBlend)
        {
            TextureDrawRequest request = new TextureDrawRequest();
            if (Event.current.type != EventType.Repaint)
                return;
            Material material = alphaBlend ? blendMaterial : blitMaterial;
            request = new TextureDrawRequest();
            request.texture = image;
            request.color = color;
            request.material = material;
            request.screenRect = position;
            request.sourceRect = texCoords;
            Graphics.DrawTexture(ref request);
        }

        // ---- labels

        public static void Label(Rect position, string text) { Label(position, GUIContent.ScratchText(text), CurrentSkin.label); }
        public static void Label(Rect position, Texture image) { Label(position, GUIContent.ScratchIcon(image), CurrentSkin.label); }
        public static void Label(Rect position, GUIContent content) { Label(position, content, CurrentSkin.label); }
        public static void Label(Rect position, string text, GUIStyle style) { Label(position, GUIContent.ScratchText(text), style); }
        public static void Label(Rect position, Texture image, GUIStyle style) { Label(position, GUIContent.ScratchIcon(image), style); }
        public static void Label(Rect position, GUIContent content, GUIStyle style) { DoLabel(position, content, NativeStyle(style)); }

        internal static void DoLabel(Rect position, GUIContent content, IntPtr style)
        {
            INTERNAL_CALL_DoLabel(ref position, content, style);
        }

        // ---- boxes

        public static void Box(Rect position, string text) { Box(position, GUIContent.ScratchText(text), CurrentSkin.box); }
        public static void Box(Rect position, Texture image) { Box(position, GUIContent.ScratchIcon(image), CurrentSkin.box); }
        public static void Box(Rect position, GUIContent content) { Box(position, content, CurrentSkin.box); }
        public static void Box(Rect position, string text, GUIStyle style) { Box(position, GUIContent.ScratchText(text), style); }
        public static void Box(Rect position, Texture image, GUIStyle style) { Box(position, GUIContent.ScratchIcon(image), style); }

        // One id in every event, so the ids after it match from Layout to Repaint.
        public static void Box(Rect position, GUIContent content, GUIStyle style)
        {
            GUIUtility.RequireGuiPass();
            int id = ControlId(BoxHint, FocusKind.Passive);
            if (Event.current.type == EventType.Repaint)
            {
                NativeStyle(style);
                style.Draw(position, content, id);
            }
        }

        // ---- buttons

        public static bool Button(Rect position, string text) { return Button(position, GUIContent.ScratchText(text), CurrentSkin.button); }
        public static bool Button(Rect position, Texture image) { return Button(position, GUIContent.ScratchIcon(image), CurrentSkin.button); }
        public static bool Button(Rect position, GUIContent content) { return Button(position, content, CurrentSkin.button); }
        public static bool Button(Rect position, string text, GUIStyle style) { return Button(position, GUIContent.ScratchText(text), style); }
        public static bool Button(Rect position, Texture image, GUIStyle style) { return Button(position, GUIContent.ScratchIcon(image), style); }
        public static bool Button(Rect position, GUIContent content, GUIStyle style)
        {
            return INTERNAL_CALL_DoButton(ref position, content, NativeStyle(style));
        }

        // ---- groups

        public static void BeginGroup(Rect position) { BeginGroup(position, GUIContent.none, GUIStyle.none); }
        public static void BeginGroup(Rect position, string text) { BeginGroup(position, GUIContent.ScratchText(text), GUIStyle.none); }
        public static void BeginGroup(Rect position, Texture image) { BeginGroup(position, GUIContent.ScratchIcon(image), GUIStyle.none); }
        public static void BeginGroup(Rect position, GUIContent content) { BeginGroup(position, content, GUIStyle.none); }
        public static void BeginGroup(Rect position, GUIStyle style) { BeginGroup(position, GUIContent.none, style); }
        public static void BeginGroup(Rect position, string text, GUIStyle style) { BeginGroup(position, GUIContent.ScratchText(text), style); }
        public static void BeginGroup(Rect position, Texture image, GUIStyle style) { BeginGroup(position, GUIContent.ScratchIcon(image), style); }

        // Until the matching EndGroup, controls are placed relative to the
        // group's corner and cut at its edges.
        public static void BeginGroup(Rect position, GUIContent content, GUIStyle style)
        {
            GUIUtility.RequireGuiPass();
            int id = ControlId(GroupHint, FocusKind.Passive);
            if (!ReferenceEquals(content, GUIContent.none) || !ReferenceEquals(style, GUIStyle.none))
            {
                Event e = Event.current;
                if (e.type == EventType.Repaint)
                    style.Draw(position, content, id);
                else if (position.Contains(e.mousePosition))
                    GUIUtility.mouseUsed = true;
            }
            GUIClip.Push(position, Vector2.zero, Vector2.zero, false);
        }

        public static void EndGroup()
        {
            GUIClip.Pop();
        }
    }
}
