// A synthetic game screen for the paint benchmark: 300 labels and 100
// textures in one clip group, every OnGUI pass.
using KavraEngine;

public class GuiPaintBench : MonoBehaviour
{
    const int kLabels = 300;
    const int kTextures = 100;
    Texture2D m_Texture;
    string[] m_Texts = new string[kLabels];
    Rect[] m_LabelRects = new Rect[kLabels];
    Rect[] m_TextureRects = new Rect[kTextures];

    void Start()
    {
        Color32[] texels = new Color32[64 * 64];
        for (int i = 0; i < texels.Length; ++i)
            texels[i] = new Color32((byte)(i * 7), (byte)(i * 3), 200, 255);
        m_Texture = new Texture2D(64, 64);
        m_Texture.SetPixels32(texels);
        m_Texture.Apply();
        for (int i = 0; i < kLabels; ++i)
        {
            m_Texts[i] = "Item " + i.ToString("000");
            m_LabelRects[i] = new Rect(10 + (i % 10) * 110, 10 + (i / 10) * 20, 100, 20);
        }
        for (int i = 0; i < kTextures; ++i)
            m_TextureRects[i] = new Rect(10 + (i % 20) * 55, 620 - 50 - (i / 20) * 50, 48, 48);
    }

    void OnGUI()
    {
        if (GUI.skin == null)
            GUI.skin = null;
        GUIStyle label = GUI.skin.label;
        GUI.color = new Color(1, 1, 1, 0.9f);
        GUI.BeginGroup(new Rect(0, 0, Screen.width, Screen.height));
        for (int i = 0; i < kTextures; ++i)
            GUI.DrawTexture(m_TextureRects[i], m_Texture, TextureFit.Contain);
        for (int i = 0; i < kLabels; ++i)
            GUI.Label(m_LabelRects[i], m_Texts[i], label);
        GUI.EndGroup();
    }
}
