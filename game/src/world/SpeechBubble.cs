// The rounded text balloon over a figure: wrapped to a fixed width, popping
// in, living five whole seconds of the game clock.
public class SpeechBubble
{
    public const int LifeSeconds = 5;

    public string[] Lines;
    public int Tag;
    public int AnchorX, AnchorY;
    public int Height, Width;
    public sbyte Style;
    public int CreatedAt;
    public int GrowStep;

    public static short Corner = 13;
    public static short LineHeight = 7;
    public static SpriteSheet[] CornerSheets = new SpriteSheet[3];
    public static GameImage[] TailImages = new GameImage[2];
    // Set by the flat view modes: the anchor is in screen pixels and sits
    // higher.
    public static bool FlatViewMode;

    static int Scale { get { return ViewRoot.Scale < 1 ? 1 : ViewRoot.Scale; } }

    public SpeechBubble(int tag, string text, sbyte style)
    {
        // Only two styles have images; any other value draws as plain.
        Style = style == 1 ? (sbyte)1 : (sbyte)0;
        Layout(tag, text ?? "");
        LineHeight = BubbleLineHeight();
    }

    // Bubbles made before the canvas's fonts exist measure with a font of their own style.
    static GameFont fallbackFont;
    static GameFont Font { get { return GameCanvas.font2 ?? (fallbackFont ?? (fallbackFont = new GameFontPrimary(2))); } }

    static short BubbleLineHeight() { return (short)(Font.Height() - 5); }

    void Layout(int tag, string text)
    {
        int s = Scale;
        LineHeight = BubbleLineHeight();
        ListWrapper wrapped = Font.WrapToList(text, 55 * s);
        Lines = new string[wrapped.Size()];
        for (int i = 0; i < Lines.Length; i++)
            Lines[i] = (string)wrapped.ElementAt(i);
        Height = LineHeight * Lines.Length + 8;
        if (Height < 2 * Corner || Lines.Length == 1)
            Height = 2 * Corner;
        Width = 0;
        foreach (string line in Lines)
            Width = System.Math.Max(Width, Font.StringWidth(line) + 25 * s);
        if (Width < 30 * s)
            Width = 30 * s;
        Tag = tag;
        CreatedAt = (int)GameCanvas.CurrentTimeSeconds();
        if (GrowStep <= 1)
            GrowStep = Width / 4;
    }

    // A new line for a bubble still up: it shows the new text and lives anew.
    public void AddText(int tag, string text) { Layout(tag, text ?? ""); }

    public void SetAnchor(int x, int y)
    {
        AnchorX = x;
        AnchorY = FlatViewMode ? y - 20 * Scale : y;
    }

    // Set for a bubble over a figure drawn at screen pixels (a table seat in
    // a game): its anchor is not multiplied by the display scale.
    public bool AnchorInScreenPixels;

    // What the anchor is multiplied by where the bubble is drawn.
    public int Factor { get { return FlatViewMode || AnchorInScreenPixels ? 1 : Scale; } }

    // Moves the anchor the least distance that keeps the whole bubble inside
    // a screen of width x height (the tail may still point off it).
    public void KeepInside(int width, int height)
    {
        int f = Factor;
        if (AnchorX * f - Width / 2 + Width > width)
            AnchorX -= (AnchorX * f - Width / 2 + Width - width + f - 1) / f;
        if (AnchorX * f - Width / 2 < 0)
            AnchorX += (Width / 2 - AnchorX * f + f - 1) / f;
        if (AnchorY * f > height)
            AnchorY -= (AnchorY * f - height + f - 1) / f;
        if (AnchorY * f - Height < 0)
            AnchorY += (Height - AnchorY * f + f - 1) / f;
    }

    // One tick; true once the bubble has expired.
    public bool Update()
    {
        if (GrowStep > 1)
            GrowStep /= 2;
        if (GameCanvas.CurrentTimeSeconds() - CreatedAt >= LifeSeconds)
            return true;
        if (FlatViewMode)
        {
            if (AnchorY - Height < 0)
                AnchorY = Height + 10;
            if (AnchorX - Width / 2 < 0)
                AnchorX = Width / 2;
            if (AnchorX + Width / 2 > GameCanvas.canvasWidth)
                AnchorX = GameCanvas.canvasWidth - Width / 2;
        }
        return false;
    }

    public void Paint(Graphics2D g)
    {
        int f = Factor;
        int w = Width - GrowStep, h = Height - GrowStep;
        int left = AnchorX * f - w / 2, top = AnchorY * f - h;
        bool cream = Style == 1;
        DrawFrame(g, left, top, w, h, cream ? 0xFFDEA7 : 0xFFFFFF, cream ? 0xD4B886 : 0xD7D7D7, Style);
        GameImage tail = TailImages[Style];
        if (tail != null)
            g.DrawImage(tail, AnchorX * f - (cream ? 0 : 3 * Scale), AnchorY * f - 2,
                        Graphics2D.AnchorTop | Graphics2D.AnchorCenterX);
        int n = Lines.Length;
        for (int i = 0; i < n; i++)
            Font.DrawString(g, Lines[i], AnchorX * f,
                            (AnchorY * f - Height / 2) + (LineHeight - GrowStep / 2) * i - (n * LineHeight) / 2 -
                                LineHeight / 4,
                            2);
    }

    public static void DrawFrame(Graphics2D g, int x, int y, int w, int h, int fill, int border, sbyte style)
    {
        int c = Corner;
        SpriteSheet sheet = style >= 0 && style < CornerSheets.Length ? CornerSheets[style] : null;
        if (sheet != null)
        {
            sheet.DrawFrame(0, x, y, 0, 0, g);
            sheet.DrawFrame(1, x + w - c, y, 0, 0, g);
            sheet.DrawFrame(3, x, y + h - c, 0, 0, g);
            sheet.DrawFrame(2, x + w - c, y + h - c, 0, 0, g);
        }
        g.SetColor(fill);
        g.FillRect(x + c, y, w - 2 * c, c);
        g.FillRect(x + c, y + h - c, w - 2 * c, c);
        g.FillRect(x, y + c, w, h - 2 * c);
        g.SetColor(border);
        g.FillRect(x + c, y, w - 2 * c, 1);
        g.FillRect(x + c, y + h - 1, w - 2 * c, 1);
        g.FillRect(x, y + c, 1, h - 2 * c);
        g.FillRect(x + w - 1, y + c, 1, h - 2 * c);
    }
}
