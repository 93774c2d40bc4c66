using System;

namespace KavraEngine
{
    // The engine adds this to a game object of its own while a script's
    // request for camera or microphone access is pending: a small window
    // asking the user, whose answer goes back to the request.
    public class UserAuthorizationDialog : MonoBehaviour
    {
        const int kWidth = 385;
        const int kHeight = 155;
        const string kWarningTexture = "WarningSign.psd";

        Texture m_WarningIcon;
        Rect m_WindowRect;
        // Built once: a new skin every pass would leave an engine object behind each time.
        GUISkin m_Skin;

        public UserAuthorizationDialog() {}

        void Start()
        {
            m_WarningIcon = Resources.GetBuiltinResource(typeof(Texture2D), kWarningTexture) as Texture;
            DenyOnSmallScreen(Screen.width, Screen.height);
            m_WindowRect = new Rect(Screen.width / 2 - 192, Screen.height / 2 - 77, kWidth, kHeight);
        }

        // A screen that cannot hold the window cannot ask: the request is denied.
        internal static bool DenyOnSmallScreen(int width, int height)
        {
            if (width >= kWidth && height >= kHeight)
                return false;
            Debug.LogError("The screen is too small to show the user authorization dialog; the request is denied.");
            Application.ReplyToUserAuthorizationRequest(false, false);
            return true;
        }

        void OnGUI()
        {
            GUISkin saved = GUI.skin;
            if (m_Skin == null)
                m_Skin = BuildSkin();
            GUI.skin = m_Skin;
            m_WindowRect = GUI.Window(0, m_WindowRect, DrawWindow, "Camera and microphone access");
            GUI.skin = saved;
        }

        void DrawWindow(int id)
        {
            int mode = (int)Application.GetUserAuthorizationRequestMode();
            GUIAutoLayout.StretchSpace();
            GUI.backgroundColor = new Color(0.9f, 0.9f, 0.9f, 0.7f);
            GUIAutoLayout.BeginRow(GUIStyle.FromName("box"));
            GUIAutoLayout.StretchSpace();
            GUIAutoLayout.BeginColumn();
            GUIAutoLayout.StretchSpace();
            GUIAutoLayout.Label(m_WarningIcon);
            GUIAutoLayout.StretchSpace();
            GUIAutoLayout.EndColumn();
            GUIAutoLayout.StretchSpace();
            GUIAutoLayout.BeginColumn();
            GUIAutoLayout.StretchSpace();
            switch (mode)
            {
                case 3: GUIAutoLayout.Label("The content on this site would like to use your computer's web camera and microphone."); break;
                case 1: GUIAutoLayout.Label("The content on this site would like to use your computer's web camera."); break;
                case 2: GUIAutoLayout.Label("The content on this site would like to use your computer's microphone."); break;
                default: return;
            }
            GUIAutoLayout.StretchSpace();
            GUIAutoLayout.EndColumn();
            GUIAutoLayout.StretchSpace();
            GUIAutoLayout.EndRow();
            GUIAutoLayout.StretchSpace();
            GUI.backgroundColor = Color.white;
            GUIAutoLayout.BeginRow();
            if (GUIAutoLayout.Button("Deny"))
                Application.ReplyToUserAuthorizationRequest(false, false);
            GUIAutoLayout.StretchSpace();
            if (GUIAutoLayout.Button("Always Allow"))
                Application.ReplyToUserAuthorizationRequest(true, true);
            GUIAutoLayout.Space(5);
            if (GUIAutoLayout.Button("Allow"))
                Application.ReplyToUserAuthorizationRequest(true, false);
            GUIAutoLayout.EndRow();
            GUIAutoLayout.StretchSpace();
        }

        static Texture2D Builtin(string name) { return Resources.GetBuiltinResource(typeof(Texture2D), "GameSkin/" + name + ".png") as Texture2D; }

        static void Inset(RectOffset offset, int left, int right, int top, int bottom)
        {
            offset.left = left;
            offset.right = right;
            offset.top = top;
            offset.bottom = bottom;
        }

        // Its own look, whatever skin the game uses.
        static GUISkin BuildSkin()
        {
            GUISkin skin = ScriptableObject.CreateInstance(typeof(GUISkin)) as GUISkin;
            if (skin == null)
                return null;
            Color text = new Color(0.9f, 0.9f, 0.9f, 1f);

            GUIStyle box = skin.box;
            box.normal.background = Builtin("box");
            box.normal.textColor = text;
            Inset(box.border, 6, 6, 6, 6);
            Inset(box.padding, 6, 6, 4, 4);
            Inset(box.margin, 4, 4, 4, 4);

            GUIStyle button = skin.button;
            button.normal.background = Builtin("button");
            button.hover.background = Builtin("button hover");
            button.active.background = Builtin("button active");
            button.normal.textColor = text;
            button.active.textColor = text;
            button.hover.textColor = Color.white;
            Inset(button.border, 6, 6, 6, 6);
            Inset(button.padding, 8, 8, 4, 4);
            Inset(button.margin, 4, 4, 4, 4);

            GUIStyle label = skin.label;
            label.normal.textColor = text;
            Inset(label.padding, 6, 6, 4, 4);
            Inset(label.margin, 4, 4, 4, 4);
            label.alignment = TextAnchor.UpperLeft;
            // The request's text wraps inside the window rather than widening it.
            label.wordWrap = true;

            GUIStyle window = skin.window;
            window.normal.background = Builtin("window");
            window.normal.textColor = Color.white;
            Inset(window.border, 8, 8, 18, 8);
            Inset(window.padding, 8, 8, 20, 5);
            window.alignment = TextAnchor.UpperCenter;
            window.contentOffset = new Vector2(0f, -18f);
            return skin;
        }
    }
}
