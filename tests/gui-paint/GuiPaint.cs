// One screen painted the way the game paints: tint and GUI matrix, clip
// groups, textures fitted into rectangles and labels on the built-in skin,
// screen textures and GUI fills overlapping in the order they are drawn.
using System;
using KavraEngine;

public class GuiPaint : MonoBehaviour
{
    Texture2D m_Wide;
    GUIStyle m_Caption;

    void Start()
    {
        // 200 x 100: squares of 25 pixels, a red column at the left edge and
        // a white row at the top, so crops and flips show.
        Color32[] texels = new Color32[200 * 100];
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
            {
                Color32 c = ((x / 25 + y / 25) & 1) == 0 ? new Color32(240, 200, 40, 255) : new Color32(40, 90, 200, 255);
                if (x < 10)
                    c = new Color32(220, 30, 30, 255);
                if (y >= 90)
                    c = new Color32(255, 255, 255, 255);
                texels[y * 200 + x] = c;
            }
        m_Wide = new Texture2D(200, 100);
        m_Wide.SetPixels32(texels);
        m_Wide.Apply();
    }

    void OnGUI()
    {
        if (GUI.skin == null)
            GUI.skin = null;
        if (m_Caption == null)
        {
            m_Caption = new GUIStyle(GUI.skin.label);
            m_Caption.fontSize = 20;
            m_Caption.normal.textColor = new Color(1f, 0.9f, 0.6f, 1f);
        }

        // Half-transparent, inside a group at (50, 20): the texture contained
        // in a square, a label below it.
        GUI.color = new Color(1, 1, 1, 0.5f);
        GUI.BeginGroup(new Rect(50, 20, 300, 200));
        GUI.DrawTexture(new Rect(0, 0, 100, 100), m_Wide, TextureFit.Contain);
        GUI.Label(new Rect(0, 100, 200, 30), "Score 12");
        GUI.EndGroup();

        GUI.color = Color.white;
        GUI.Box(new Rect(380, 20, 220, 140), "Box");
        GUI.DrawTexture(new Rect(400, 50, 80, 80), m_Wide, TextureFit.Cover);
        GUI.DrawTexture(new Rect(500, 50, 80, 80), m_Wide, TextureFit.Stretch, false);
        GUI.Label(new Rect(50, 240, 400, 40), "The game's paint path", m_Caption);

        // A group cuts: only its corner of the texture shows.
        GUI.BeginGroup(new Rect(650, 20, 120, 80));
        GUI.DrawTexture(new Rect(40, 30, 200, 100), m_Wide);
        GUI.EndGroup();

        // The graphics form: untinted at colour 128, and with borders kept
        // unstretched.
        Graphics.DrawTexture(new Rect(50, 320, 100, 50), m_Wide);
        Graphics.DrawTexture(new Rect(180, 320, 300, 120), m_Wide, new Rect(0, 0, 1, 1), 12, 12, 12, 12,
                             new Color(0.5f, 1f, 0.5f, 1f));

        // Overlapping draws of both kinds land in the order they are made:
        // a box over a texture, a texture over that box, a label over it.
        Graphics.DrawTexture(new Rect(560, 470, 160, 80), m_Wide);
        GUI.Box(new Rect(640, 500, 160, 80), "Over");
        Graphics.DrawTexture(new Rect(760, 540, 120, 60), m_Wide);
        GUI.Label(new Rect(790, 555, 120, 30), "On top", m_Caption);

        // Scaled twice about (700, 300), and turned 20 degrees.
        Matrix4x4 saved = GUI.matrix;
        Vector3 pivot = new Vector3(700, 300, 0);
        GUI.matrix = Matrix4x4.TRS(pivot, Quaternion.Euler(0, 0, 20), new Vector3(2, 2, 1)) *
                     Matrix4x4.TRS(-pivot, Quaternion.identity, Vector3.one) * saved;
        GUI.BeginGroup(new Rect(660, 280, 100, 60));
        GUI.DrawTexture(new Rect(0, 0, 100, 50), m_Wide);
        GUI.Label(new Rect(4, 30, 100, 30), "Turned");
        GUI.EndGroup();
        GUI.matrix = saved;
    }
}
