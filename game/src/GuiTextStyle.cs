// One text look of the game (font, size, colours, a shadow or outline) with
// the measuring, wrapping and drawing of texts in that look. Wrapping uses a
// width table measured once per style, not the engine's text layout.
using System;
using System.Collections.Generic;
using System.Text;
using KavraEngine;

public class GuiTextStyle
{
    // Typographic characters the game's fonts lack, and what is drawn instead.
    public static string mapFrom = "\u2018\u2019\u201C\u201D\u2013";
    public static string mapTo = "''\"\"-";
    // The characters the width table covers: measured ones, then extras.
    public static char[] widthChars = "abcdefghijklmnopqrstuvwxyz0123456789 .,:;!?/*-+()'ABCDEFGHIJKLMNOPQRSTUVWXYZ".ToCharArray();
    public static char[] extraWidthChars = "\u00E9\u00E8\u00E0\u00F9\u00E7\u00E4\u00F6\u00FC\u00C9\u00C0 ".ToCharArray();

    const string OneCharSample = "m";
    const string ThreeCharSample = "n n";
    const string LineSample = "Mgy";

    public const int EffectPlain = 0;
    public const int EffectShadowUpperLeft = 1;
    public const int EffectOutline = 2;
    public const int EffectShadowAbove = 3;

    public Font font;
    public sbyte[] widthTable;
    public int fontSize;
    public int lineHeight;
    public int sampleWidth;
    public Color textColor;
    public Color effectColor;
    public int effect;
    public sbyte fontKind;

    GUIStyle measureStyle;
    GUIStyle drawStyle;
    GUISkin drawStyleSkin;

    public GuiTextStyle(string fontName, int size, int effect, sbyte kind, Color text, Color effectColour)
    {
        fontSize = 15;
        textColor = Color.white;
        effectColor = Color.gray;
        fontKind = kind;
        font = (Font)Resources.Load(fontName);
        fontSize = size;
        textColor = text;
        effectColor = effectColour;
        this.effect = effect;
        sampleWidth = MeasureWidth(OneCharSample);
        BuildWidthTable();
    }

    GUIStyle MeasureStyle()
    {
        if (measureStyle == null)
            measureStyle = new GUIStyle();
        measureStyle.font = font;
        measureStyle.fontSize = fontSize;
        return measureStyle;
    }

    public int MeasureWidth(string text)
    {
        try
        {
            return (int)MeasureStyle().CalcSize(new GUIContent(text)).x;
        }
        catch (Exception e)
        {
            Debug.LogError("GuiTextStyle: measuring \"" + text + "\" failed: " + e.Message + "\n" + e.StackTrace);
            return ApproxWidth(text);
        }
    }

    public int ApproxWidth(string text)
    {
        return text.Length * sampleWidth;
    }

    public int LineHeight()
    {
        if (lineHeight < 1)
        {
            try
            {
                lineHeight = (int)MeasureStyle().CalcSize(new GUIContent(LineSample)).y + 2;
            }
            catch (Exception e)
            {
                Debug.LogError("GuiTextStyle: measuring the line height failed: " + e.Message + "\n" + e.StackTrace);
            }
        }
        return lineHeight;
    }

    static bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }
    static bool IsSmall(char c) { return c >= 'a' && c <= 'z'; }

    public void BuildWidthTable()
    {
        widthTable = new sbyte[widthChars.Length + extraWidthChars.Length];
        for (int i = 0; i < widthChars.Length; i++)
        {
            char c = widthChars[i];
            int w;
            if (c == '/' || c == '!')
                w = 3 * ViewRoot.Scale;
            else if (c == '*')
                w = MeasureWidth(OneCharSample);
            else if (c == ' ')
                w = MeasureWidth(ThreeCharSample) - 4;
            else if (IsCapital(c))
                w = MeasureWidth(c.ToString());
            else if (i > 16 && !IsSmall(c))
                w = MeasureWidth(ThreeCharSample);
            else
                w = MeasureWidth(c.ToString());
            widthTable[i] = (sbyte)w;
        }
        for (int k = 0; k < extraWidthChars.Length; k++)
        {
            char c = extraWidthChars[k];
            int w = c == ' ' || IsCapital(c) ? MeasureWidth(c.ToString()) : MeasureWidth(OneCharSample);
            widthTable[widthChars.Length + k] = (sbyte)w;
        }
    }

    int CharWidth(char c)
    {
        int i = Array.IndexOf(widthChars, c);
        if (i >= 0)
            return widthTable[i];
        int k = Array.IndexOf(extraWidthChars, c);
        return k >= 0 ? widthTable[widthChars.Length + k] : 0;
    }

    public int TableWidth(string text)
    {
        int sum = 0;
        for (int i = 0; i < text.Length; i++)
            sum += CharWidth(text[i]);
        return sum;
    }

    // ---- drawing

    string Substitute(string text)
    {
        int k = fontKind;
        if (k == 10 || k == 14 || k == 15 || k == 16 || k == 17 || k == 18 || (k == 4 && ViewRoot.Scale != 1))
            return text;
        char[] chars = null;
        for (int i = 0; i < text.Length; i++)
        {
            int at = mapFrom.IndexOf(text[i]);
            if (at < 0)
                continue;
            if (chars == null)
                chars = text.ToCharArray();
            chars[i] = mapTo[at];
        }
        return chars == null ? text : new string(chars);
    }

    // A copy of the current skin's label style with this font and size; it is
    // copied again only when the skin changes.
    GUIStyle DrawStyle()
    {
        GUISkin skin = GUI.CurrentSkin;
        if (drawStyle == null || !ReferenceEquals(skin, drawStyleSkin))
        {
            drawStyle = new GUIStyle(skin.label);
            drawStyleSkin = skin;
        }
        drawStyle.font = font;
        drawStyle.fontSize = fontSize;
        return drawStyle;
    }

    // Alignment 0 left, 1 right, 2 centred at x; the copies of the effect
    // go first, the text colour last.
    public void DrawString(Graphics2D g, string text, int x, int y, int alignment)
    {
        text = Substitute(text);
        GUIStyle style = DrawStyle();
        int w = ApproxWidth(text) + 10;
        if (w < GameCanvas.canvasWidth)
            w = GameCanvas.canvasWidth;
        int px = 0, py = 0;
        switch (alignment)
        {
        case 0: px = x; py = y; style.alignment = TextAnchor.UpperLeft; break;
        case 1: px = x - w; py = y; style.alignment = TextAnchor.UpperRight; break;
        case 2: px = x - w / 2; py = y; style.alignment = TextAnchor.UpperCenter; break;
        }
        GUIStyleState normal = style.normal;
        switch (effect)
        {
        case EffectPlain:
            break;
        case EffectShadowUpperLeft:
            normal.textColor = effectColor;
            g.DrawString(text, px - 1, py - 1, style, w);
            break;
        case EffectShadowAbove:
            normal.textColor = effectColor;
            g.DrawString(text, px, py - 1, style, w);
            break;
        case EffectOutline:
            normal.textColor = effectColor;
            bool every = fontKind != 4;
            if (every)
            {
                g.DrawString(text, px - 1, py - 1, style, w);
                g.DrawString(text, px + 1, py + 1, style, w);
                g.DrawString(text, px + 1, py - 1, style, w);
            }
            g.DrawString(text, px - 1, py + 1, style, w);
            if (GameHost.fullFeatureDevice)
            {
                if (every)
                {
                    g.DrawString(text, px - 1, py, style, w);
                    g.DrawString(text, px + 1, py, style, w);
                    g.DrawString(text, px, py - 1, style, w);
                }
                g.DrawString(text, px, py + 1, style, w);
            }
            break;
        default:
            return;
        }
        normal.textColor = textColor;
        g.DrawString(text, px, py, style, w);
    }

    // ---- wrapping

    // Lines of at most about m table pixels, broken after spaces where a word
    // allows; a line feed always ends a line. Texts under five characters
    // are never wrapped.
    public List<string> WrapLines(string text, int m)
    {
        var lines = new List<string>();
        int n = text.Length;
        if (n < 5)
        {
            lines.Add(text);
            return lines;
        }
        int start = 0, i = 0;
        try
        {
            while (true)
            {
                int width = 0;
                while (width < m)
                {
                    width += CharWidth(text[i]);
                    i += 1;
                    if (text[i] == '\n')
                        break;
                    if (i >= n - 1)
                    {
                        i = n - 1;
                        break;
                    }
                }
                if (!(i == n - 1 || text[i + 1] == ' '))
                {
                    int remembered = i;
                    while (!(text[i + 1] == '\n' || (text[i + 1] == ' ' && text[i] != ' ') || i == start))
                        i -= 1;
                    if (i == start)
                        i = remembered;
                }
                string piece = text.Substring(start, i - start + 1);
                if (piece.Length > 0 && piece[0] == '\n')
                    piece = piece.Substring(1);
                if (piece.Length > 0 && piece[piece.Length - 1] == '\n')
                    piece = piece.Substring(0, piece.Length - 1);
                lines.Add(piece);
                if (i == n - 1)
                    break;
                start = i + 1;
                while (start != n - 1 && text[start] == ' ')
                    start += 1;
                if (start == n - 1)
                {
                    char last = text[start];
                    if (last != ' ' && last != '\n')
                        lines.Add(last.ToString());
                    break;
                }
                i = start;
            }
        }
        catch (Exception e)
        {
            Debug.LogError("GuiTextStyle: wrapping \"" + text + "\" failed at " + i + ": " + e.Message + "\n" +
                           e.StackTrace);
            lines.Add(text);
        }
        return lines;
    }

    public string[] WrapToArray(string text, int m)
    {
        return WrapLines(text, m).ToArray();
    }

    public ListWrapper WrapToList(string text, int m)
    {
        var list = new ListWrapper();
        foreach (string line in WrapLines(text, m))
            list.AddElement(line);
        return list;
    }
}
