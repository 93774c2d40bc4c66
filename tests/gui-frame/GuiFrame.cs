// The first OnGUI frame: a box, a rich-text label, a button, a texture, a
// clipped group and rotated content, drawn on the built-in skin through the
// GUI's engine calls. A click on the button changes the label.
using System;
using KavraEngine;

public class GuiFrame : MonoBehaviour
{
    int m_Updates;
    int m_Clicks;
    Texture2D m_Checker;
    GUIStyle m_TextureStyle;
    GUISkin m_Skin;

    void Start()
    {
        // A checker of 16-pixel squares, drawn at its own size.
        Color32[] texels = new Color32[128 * 128];
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                texels[y * 128 + x] = ((x / 16 + y / 16) & 1) == 0 ? new Color32(240, 200, 40, 255) : new Color32(40, 90, 200, 255);
        m_Checker = new Texture2D(128, 128);
        m_Checker.SetPixels32(texels);
        m_Checker.Apply();
        m_TextureStyle = new GUIStyle();
        m_TextureStyle.normal.background = m_Checker;
        m_Skin = GUIUtility.Internal_GetDefaultSkin(0);
        Console.WriteLine("GuiFrame: skin " + (m_Skin != null ? m_Skin.name : "missing"));
    }

    void Update()
    {
        ++m_Updates;
    }

    static void Draw(GUIStyle style, Rect position, string text)
    {
        if (Event.current.type != EventType.Repaint)
            return;
        Internal_DrawArguments arguments = new Internal_DrawArguments();
        arguments.target = style.m_Ptr;
        arguments.position = position;
        GUIStyle.Internal_Draw(new GUIContent(text), ref arguments);
    }

    void OnGUI()
    {
        if (m_Skin == null)
            return;
        Draw(m_Skin.box, new Rect(40, 40, 360, 220), "Box");

        Rect label = new Rect(60, 80, 320, 30);
        string text = m_Clicks == 0 ? "<b>Bold</b>, <i>italic</i> and <color=#ffcc00ff>gold</color>"
                                    : "Clicked <b>" + m_Clicks + "</b> time" + (m_Clicks == 1 ? "" : "s");
        GUI.INTERNAL_CALL_DoLabel(ref label, new GUIContent(text), m_Skin.label.m_Ptr);

        Rect button = new Rect(60, 140, 160, 40);
        if (GUI.INTERNAL_CALL_DoButton(ref button, new GUIContent("Tap me"), m_Skin.button.m_Ptr))
        {
            ++m_Clicks;
            Console.WriteLine("GuiFrame: clicked " + m_Clicks + " in frame " + (m_Updates + 1));
        }

        // The texture the way a GUI texture draw makes it: the blend material,
        // cut at the clip rect.
        Draw(m_TextureStyle, new Rect(440, 40, 128, 128), "");

        // A group cuts off what lies outside it; inside, (0, 0) is its corner.
        Rect group = new Rect(620, 40, 200, 120);
        Vector2 zero = Vector2.zero;
        GUIClip.INTERNAL_CALL_Push(ref group, ref zero, ref zero, false);
        Draw(m_Skin.box, new Rect(-40, -30, 300, 220), "");
        Draw(m_TextureStyle, new Rect(150, 70, 128, 128), "");
        Rect inner = new Rect(10, 10, 200, 30);
        GUI.INTERNAL_CALL_DoLabel(ref inner, new GUIContent("Clipped group"), m_Skin.label.m_Ptr);
        GUIClip.Pop();

        // Rotated 30 degrees around the button's centre.
        Matrix4x4 saved = GUIClip.GetMatrix();
        Vector3 pivot = new Vector3(920, 300, 0);
        Matrix4x4 rotated = Matrix4x4.TRS(pivot, Quaternion.Euler(0, 0, 30), Vector3.one) *
                            Matrix4x4.TRS(-pivot, Quaternion.identity, Vector3.one) * saved;
        GUIClip.INTERNAL_CALL_SetMatrix(ref rotated);
        Draw(m_Skin.button, new Rect(840, 280, 160, 40), "Rotated");
        GUIClip.INTERNAL_CALL_SetMatrix(ref saved);
    }
}
