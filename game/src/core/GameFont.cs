// The one way screens measure, wrap and draw text. A game font is one text
// look (GuiTextStyle); the style index picks its face, size, effect and
// colours from the tables below.
using System.Text;
using KavraEngine;

public abstract class GameFont
{
    // Length × the average character width: cheap, for layout guesses.
    public abstract int EstimateWidth(string text);
    // One line's height in pixels.
    public abstract int Height();
    public abstract string ReplaceAll(string text, string search, string replacement);
    public abstract ListWrapper WrapToList(string text, int width);
    public abstract string[] WrapToArray(string text, int width);
    // The measured width of the text in pixels.
    public abstract int StringWidth(string text);
    // Anchor 0 left-aligned at x, 1 right-aligned at x, 2 centred on x.
    public abstract void DrawString(Graphics2D g, string text, int x, int y, int anchor);
}

public class GameFontPrimary : GameFont
{
    public const int StyleCount = 19;

    // The game's font resources. Names built from a suffix take the image
    // folder of the font mode first ("images2/fonts/GameSmall").
    public const string StandardFontName = "fonts/GameSans";
    public const string LargeScreenFontName = "fonts/GameSansLarge";
    public const string ScaledFontPrefix = "fonts/GameTicker";
    public const string EmphasisFontName = "fonts/GameTitle";
    public const string SuffixSeparator = "fonts/";
    public const string NamePrefix = "fonts/";
    // The faces the canvas's font set names.
    public const string FaceSans = "GameSans", FaceSansBold = "GameSansBold", FaceSmall = "GameSmall",
                        FaceSmallBold = "GameSmallBold", FaceTitle = "GameTitle";

    static readonly Color Yellow = new Color(1f, 0.9215686f, 0.0078431f, 1f);
    static readonly Color Grey = new Color(0.5f, 0.5f, 0.5f, 1f);
    static readonly Color White = new Color(1f, 1f, 1f, 1f);
    static readonly Color Black = new Color(0f, 0f, 0f, 1f);
    static readonly Color Teal = new Color(0f, 0.453125f, 0.5507813f, 1f);

    public static readonly int[] effectCodes = { 0, 1, 2, 0, 2, 2, 2, 2, 0, 1, 0, 1, 0, 2, 0, 0, 0, 0, 0 };
    public static readonly int[] baseSizes = { 14, 12, 11, 12, 12, 10, 10, 12, 12, 10, 11, 11, 12, 12, 12, 14, 14, 14, 10 };
    public static readonly Color[] mainColours = {
        new Color(0f, 0.453125f, 0.546875f, 1f), new Color(0.9647059f, 1f, 0.3803922f, 1f), White, Black, Yellow,
        new Color(1f, 0.5254902f, 0.5254902f, 1f), new Color(1f, 0.8705882f, 0.5607843f, 1f), White, Black, White,
        new Color(0.16f, 0.504f, 0.75f, 1f), White, Black, White, Teal, White, White, White, White };
    public static readonly Color[] effectColours = {
        Grey, Black, Grey, Grey, Black, Black, Black, new Color(0.105f, 0.415f, 0.368f, 1f), Black, White, Teal,
        White, Black, White, Teal, White, White, White, White };

    public readonly GuiTextStyle style;

    // The face of the screen mode; index 9 the ticker face of the scale,
    // 5 and 6 the emphasis face at one and a half times the base size.
    public GameFontPrimary(int index)
    {
        index = CheckedIndex(index);
        string name = GameHost.displayClass == 2 ? LargeScreenFontName : StandardFontName;
        int size = baseSizes[index] * ScreenMode();
        if (index == 9)
            name = ScaledFontPrefix + ViewRoot.Scale.ToString(System.Globalization.CultureInfo.InvariantCulture);
        if (index == 5 || index == 6)
        {
            name = EmphasisFontName;
            size = baseSizes[index] * 3 / 2;
        }
        style = new GuiTextStyle(name, size, effectCodes[index], (sbyte)index, mainColours[index],
                                 effectColours[index]);
    }

    public GameFontPrimary(int index, string suffix)
    {
        index = CheckedIndex(index);
        int size = baseSizes[index] * ScreenMode();
        if ((index == 5 || index == 6) && ScreenMode() == 2)
            size = baseSizes[index] * 3 / 2;
        style = new GuiTextStyle(SuffixName(suffix), size, effectCodes[index], (sbyte)index, mainColours[index],
                                 effectColours[index]);
    }

    public GameFontPrimary(int index, string suffix, int mainRgb, int effectRgb)
    {
        index = CheckedIndex(index);
        style = new GuiTextStyle(SuffixName(suffix), baseSizes[index] * ScreenMode(), effectCodes[index],
                                 (sbyte)index, RgbToColor(mainRgb), RgbToColor(effectRgb));
    }

    public GameFontPrimary(int index, string name, int size, int mainRgb, int effectRgb)
    {
        index = CheckedIndex(index);
        style = new GuiTextStyle(NamePrefix + name, size, effectCodes[index], (sbyte)index, RgbToColor(mainRgb),
                                 RgbToColor(effectRgb));
    }

    // A style index outside the tables is a caller's fault: say so, and use
    // the first style rather than fail on the tables.
    static int CheckedIndex(int index)
    {
        if (index >= 0 && index < StyleCount)
            return index;
        Debug.LogError("GameFontPrimary: there is no font style " + index + "; style 0 is used.");
        return 0;
    }

    static int ScreenMode() { return GameHost.displayClass == 2 ? 2 : 1; }

    static string SuffixName(string suffix)
    {
        return TextTables.ImageFolder(GameCanvas.uiScale == 2 ? 2 : 1) + SuffixSeparator + suffix;
    }

    // Channels over 256, so white is 255/256.
    public static Color RgbToColor(int rgb)
    {
        return new Color(((rgb >> 16) & 255) / 256f, ((rgb >> 8) & 255) / 256f, (rgb & 255) / 256f, 1f);
    }

    public override int EstimateWidth(string text)
    {
        return string.IsNullOrEmpty(text) ? 0 : style.ApproxWidth(text);
    }

    public override int Height() { return style.LineHeight(); }

    // Occurrences do not overlap: the search goes on behind each match.
    public override string ReplaceAll(string text, string search, string replacement)
    {
        if (string.IsNullOrEmpty(text) || string.IsNullOrEmpty(search))
            return text;
        var result = new StringBuilder();
        int start = 0;
        int at = text.IndexOf(search, System.StringComparison.Ordinal);
        while (at != -1)
        {
            result.Append(text, start, at - start).Append(replacement);
            start = at + search.Length;
            at = text.IndexOf(search, start, System.StringComparison.Ordinal);
        }
        return result.Append(text, start, text.Length - start).ToString();
    }

    public override ListWrapper WrapToList(string text, int width) { return style.WrapToList(text ?? "", width); }

    public override string[] WrapToArray(string text, int width) { return style.WrapToArray(text ?? "", width); }

    public override int StringWidth(string text)
    {
        return string.IsNullOrEmpty(text) ? 0 : style.MeasureWidth(text);
    }

    public override void DrawString(Graphics2D g, string text, int x, int y, int anchor)
    {
        if (g == null || text == null)
            return;
        // One journal line per text, whatever copies its effect draws.
        g.Note("DrawText", text, x, y, anchor);
        style.DrawString(g, text, x, y, anchor);
    }
}
