// The two display profiles share one set of algorithms: the large profile
// (MapSceneA) and the small one (MapSceneB) differ in a table of values, in
// their own image statics, and in the few operations the small profile
// overrides (its press and drag order, its hit boxes, its text field and tab
// positions).
using System;

// The numbers in which the two profiles differ.
public class ProfileValues
{
    // The display class whose image folder holds the profile's images.
    public int folderScale;
    public int margin, listRowHeight, originX, originY;
    public int headerMin, headerMax, topMargin, softKeyWidth, softKeyHeight;
    // The soft-key anchors' y: 0 the reduced view height less the offset
    // less 5; otherwise the screen height less this value.
    public int anchorsAboveBottom;
    public int dialogWidth, dialogGapList, dialogGapPlain, dialogListBase, dialogPlainHeight, dialogRowInset,
               dialogMetric, dialogPartWidth, dialogPartInset, dialogRightEdge;
    public int tabGap, tabEndWidth, tabHeight, selectedTabTop, tabContentLift, selectedContentLift,
               singleTabLift, titleClipInset, titleClipTop;
    // The bottom strip's height; 0 is the strip image's own height.
    public int stripHeight;
    // Field sheet frame, icon sheet frame, check box, window corner, tab ends.
    public int fieldFrameWidth, fieldFrameHeight, iconFrame, windowCorner;
    public int tabEndsHeight, selectedTabEndsHeight;
    // The map tap: reach from the own figure (on the hub, optionally times
    // the scale), and how far beside and above a figure's feet it counts.
    public int tapReach, hubReach, tapSide, tapAbove;
    public bool hubReachScaled;
    // The direction pad's arrows lie this far from its centre, each in a
    // square of that size.
    public int padDistance;
    public int checkBoxFrame, checkCaptionX, arrowPairGap;
    // The status line: the first icon after the first text, the second
    // text's start and the second icon's centre.
    public int statusIconGap, statusSecondX, statusSecondIcon;
    // The tile cell sampled for the background colour; the panel sheet's,
    // map button sheet's and portrait sheet's frames.
    public int sampleCell, panelFrameWidth, panelFrameHeight, mapButtonWidth, mapButtonHeight;
    public int portraitWidth, portraitHeight, panelWidthMargin, panelWidthMax, panelHeightMargin, panelHeightMax;
    public int bodyFrameWidth, bodyFrameHeight, smallFrameWidth, smallFrameHeight, markFrame;
}

// A profile's images: each profile class keeps its own set.
public class ProfileImages
{
    public SpriteSheet windowCornerSheet, wideButtonSheet, selectedTabEnds, tabEnds, iconSheet, fieldFrameSheet;
    public GameImage[] windowEdges = new GameImage[4];
    public GameImage selectedTabStrip, tabStrip, mapStripImage;
    public GameImage[] closePairA = new GameImage[2], closePairB = new GameImage[2];
    public GameImage[] buttonImages;
    // Eight pieces of the nine-part frame (the fill is the ninth); a missing
    // piece draws nothing.
    public GameImage[] frameStyle1 = new GameImage[0];
    public GameImage[] frameStyle2 = new GameImage[0];
    public SpriteSheet checkBoxSheet, mapButtonSheet;
    public GameImage[] topBarIcons = new GameImage[2], chatButtons = new GameImage[2];
    // Five pairs (normal, pressed): back on the room screen, back elsewhere,
    // first room button, second room button, rotate.
    public GameImage[] topBarButtons = new GameImage[10];
    public GameImage topBarExtra, background, mapIconImage, defaultFigureImage;
    public GameImage[] figureImages;
    // The widget panel's arrows: a normal and a pressed set of up, down,
    // left, right.
    public GameImage[][] arrows = { new GameImage[4], new GameImage[4] };
}

// What the text field painter reads of a field.
public class TextFieldState
{
    public string text = "", hint = "";
    public bool focused, readOnly;
    public int padding = 8, leftOffset;
    public int caret;
    public int blinkCounter, frameCounter;
    // The keyboard's state differs from the field's: the text sits 4 higher.
    public bool keyboardDiffers;
}

// What the tab bar painter reads of a widget panel, in the panel's order.
public class TabBarState
{
    public int x, y, height, width, selected, tabWidth, rowHeight, tabCount;
    public string title = "";
    public int closeFrame = -1, titleOffset;
    public bool flat;
    public string[] labels;
    // Per tab: image 0 for the selected look, image 1 otherwise.
    public GameImage[][] iconPairs;
}

// A dialog's size, position and the stacked places of its four parts.
public class DialogLayout
{
    public bool showsList;
    public int listRows;
    public int x, y, width, height, gap, rowStep, metric, closingY, rightEdge, partWidth;
    public readonly int[] partX = new int[4], partY = new int[4], partHeight = { 40, 40, 40, 40 };
    // The first part's height steps every part below it.
}

public abstract partial class DisplayProfile : SceneContract
{
    public const int PanelTextColour = 0x000000;
    public const int FieldLineColour = 0x2981C0;
    public const int WindowFillColour = 0xCDEBFF;
    public const int SelectionColour = 0x6CEDDC;
    public const int PanelColour = 0x50DBC5;
    public static int AccentColour = 0x008991, SpanColour = 0x004145, FrameFillColour = 0x005A5F;
    // The text field's caret is measured against this one-character text.
    const string CaretMeasure = "|";

    public int originX, originY;
    public int padRight, padLeft, padDown, padUp;
    public bool padTouched;
    public readonly int[] topBarPressed = new int[6];
    public bool topBarTouched;
    public readonly sbyte[] softKeyFrames = new sbyte[3];

    protected abstract ProfileValues Values { get; }
    protected abstract ProfileImages Images { get; }

    protected DisplayProfile()
    {
        originX = Values.originX;
        originY = Values.originY;
        // A field is as tall as its frame images, so the frame closes around the body.
        TextField.SceneFieldHeight = Values.fieldFrameHeight;
    }

    // ---- images

    // The profile's images from the display class's folder; a missing
    // resource is logged by the loader and draws nothing.
    protected static void LoadImages(ProfileImages images, ProfileValues values, string folder)
    {
        images.windowCornerSheet = Sheet(folder + "window", values.windowCorner, values.windowCorner);
        for (int i = 0; i < 4; i++)
            images.windowEdges[i] = GameImage.CreateFromBytesResource(folder + "windowedge" + i);
        images.wideButtonSheet = Sheet(folder + "widebutton", 100, 50);
        images.selectedTabEnds = Sheet(folder + "selectedtabends", values.tabEndWidth, values.selectedTabEndsHeight);
        images.tabEnds = Sheet(folder + "tabends", values.tabEndWidth, values.tabEndsHeight);
        images.selectedTabStrip = GameImage.CreateFromBytesResource(folder + "selectedtabstrip");
        images.tabStrip = GameImage.CreateFromBytesResource(folder + "tabstrip");
        images.iconSheet = Sheet(folder + "fieldicons", values.iconFrame, values.iconFrame);
        images.fieldFrameSheet = Sheet(folder + "fieldframe", values.fieldFrameWidth, values.fieldFrameHeight);
        for (int i = 0; i < 2; i++)
        {
            images.closePairA[i] = GameImage.CreateFromBytesResource(folder + "closea" + i);
            images.closePairB[i] = GameImage.CreateFromBytesResource(folder + "closeb" + i);
        }
        images.mapStripImage = GameImage.CreateFromBytesResource(folder + "mapstrip");
        LoadWidgetImages(images, values, folder);
    }

    protected static void LoadFrameStyle(ProfileImages images, string folder, int count)
    {
        var pieces = new GameImage[count];
        for (int i = 0; i < count; i++)
            pieces[i] = GameImage.CreateFromBytesResource(folder + "frame" + i);
        images.frameStyle1 = pieces;
    }

    // The top bar's five button pairs and the soft-key button images
    // (normal, pressed); the widget panel's button size is that of the
    // pressed soft key. An error while loading keeps what was loaded.
    public override void LoadTopBarImages()
    {
        ProfileImages im = Images;
        if (im.topBarButtons[0] != null && !ReloadsTopBar())
            return;
        string folder = TextTables.ImageFolder(Values.folderScale);
        try
        {
            for (int i = 0; i < im.topBarButtons.Length; i++)
                im.topBarButtons[i] = GameImage.CreateFromBytesResource(folder + "topbarbutton" + i);
            var buttons = new GameImage[2];
            for (int i = 0; i < 2; i++)
                buttons[i] = GameImage.CreateFromBytesResource(folder + "button" + i);
            if (buttons[1] == null)
                return;
            im.buttonImages = buttons;
            WidgetPanel.ButtonWidth = buttons[1].width;
            WidgetPanel.ButtonHeight = buttons[1].height;
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
    }

    // The small profile loads its top bar on every call.
    protected virtual bool ReloadsTopBar() { return false; }

    // Drops the first pair (the load condition) and the first room pair;
    // the large profile keeps the soft-key buttons.
    public override void ReleaseTopBarImages()
    {
        GameImage[] b = Images.topBarButtons;
        b[0] = b[1] = b[4] = b[5] = null;
    }

    static SpriteSheet Sheet(string name, int frameWidth, int frameHeight)
    {
        return new SpriteSheet(GameImage.CreateFromBytesResource(name), frameWidth, frameHeight);
    }

    // Null past the end of a set: a read past a list draws nothing.
    public static GameImage At(GameImage[] set, int index)
    {
        return set != null && index >= 0 && index < set.Length ? set[index] : null;
    }

    static int Width(GameImage image) { return image == null ? 0 : image.width; }
    static int Height(GameImage image) { return image == null ? 0 : image.height; }

    // ---- layout

    public override void InitMargin() { ViewRoot.Margin = Values.margin; }

    public override int ListRowHeight() { return Values.listRowHeight; }

    public override void ComputeLayout()
    {
        ProfileValues v = Values;
        int w = GameCanvas.canvasWidth, half = GameCanvas.halfWidth, view = GameCanvas.viewHeight;
        ViewBase.HeaderHeight = Math.Min(Math.Max(view / 12, v.headerMin), v.headerMax);
        ViewRoot.SoftKeyBarOffset = 0;
        ViewBase.TopMargin = v.topMargin;
        GameCanvas.HeaderHeight = ViewBase.HeaderHeight;
        bool canvas = GameCanvas.instance != null;
        if (canvas)
        {
            ViewRoot.SoftKeyBarOffset = GameCanvas.HeaderHeight / 6;
            view -= 5 * ViewRoot.SoftKeyBarOffset;
            GameCanvas.viewHeight = view;
        }
        ViewBase.ButtonWidth = ViewBase.panelWidth = v.softKeyWidth;
        int y = v.anchorsAboveBottom > 0 ? GameCanvas.canvasHeight - v.anchorsAboveBottom
                                         : view - ViewRoot.SoftKeyBarOffset - 5;
        GameCanvas.scratchPoints = new[] {
            new MapPoint(2, y, 2), new MapPoint(half - v.softKeyWidth / 2, y, 2),
            new MapPoint(w - v.softKeyWidth - 2, y, 2),
        };
        GameCanvas.scratchPoint = new MapPoint(w - 2, 1, 1);
        if (canvas)
            ViewBase.TopMargin = 0;
    }

    public override void LayoutDialog(object dialog, int availableHeight)
    {
        var d = dialog as DialogLayout;
        if (d == null)
            return;
        ProfileValues v = Values;
        d.width = v.dialogWidth;
        if (d.showsList)
        {
            d.gap = v.dialogGapList;
            d.height = 4 * Math.Max(0, d.listRows) + v.dialogListBase + WidgetPanel.ButtonHeight / 2;
        }
        else
        {
            d.gap = v.dialogGapPlain;
            d.height = v.dialogPlainHeight;
        }
        d.rowStep = (d.height - v.dialogRowInset) / 3;
        d.metric = v.dialogMetric;
        d.y = availableHeight / 2 - d.height / 2;
        d.x = GameCanvas.halfWidth - d.width / 2;
        d.partWidth = v.dialogPartWidth;
        int at = d.y + d.gap + 4;
        for (int i = 0; i < 4; i++)
        {
            d.partX[i] = d.x + d.width - v.dialogPartInset;
            d.partY[i] = at;
            at += d.gap + d.partHeight[0] + (i == 0 ? d.gap : 0);
        }
        d.closingY = d.partY[2] - 10;
        d.rightEdge = d.x + v.dialogRightEdge;
    }

    // ---- fills

    public override void FillBlack(Graphics2D g, int x, int y, int width, int height)
    {
        Fill(g, 0x000000, x, y, width, height);
    }

    public override void FillSelection(Graphics2D g, int x, int y, int width, int height)
    {
        Fill(g, SelectionColour, x - 3, y, width + 6, height);
    }

    public override void FillPanel(Graphics2D g, int x, int y, int width, int height)
    {
        Fill(g, PanelColour, x, y, width, height);
    }

    public override void FillAccent(Graphics2D g, int x, int y, int width, int height)
    {
        Fill(g, AccentColour, x, y, width, height);
    }

    public override void FillSpan(Graphics2D g, int x1, int y1, int x2, int y2)
    {
        Fill(g, SpanColour, x1, y1 + 1, x2 - x1, y2 - y1 + 2);
    }

    protected static void Fill(Graphics2D g, int colour, int x, int y, int width, int height)
    {
        g.SetColor(colour);
        g.FillRect(x, y, width, height);
    }

    // ---- windows and frames

    public override void DrawWindow(Graphics2D g, int x, int y, int w, int h, int closeFrame, bool flat)
    {
        ProfileImages im = Images;
        SpriteSheet corners = im.windowCornerSheet;
        int cw = corners.frameWidth, ch = corners.frameHeight;
        g.DrawTextureRect(im.wideButtonSheet.image, x, y + h - 20 - 50, w + 6, 100, false);
        if (flat)
        {
            g.DrawTextureRect(im.windowEdges[0], x, y, w, ch, false);
            Fill(g, WindowFillColour, x, y + ch, w, h - ch);
        }
        else
        {
            corners.DrawFrame(0, x, y, 0, 0, g);
            corners.DrawFrame(1, x + w - cw, y, 0, 0, g);
            g.DrawTextureRect(im.windowEdges[0], x + cw, y, w - 2 * cw, ch, false);
            g.DrawTextureRect(im.windowEdges[1], x + cw, y + h - ch, w - 2 * cw, ch, false);
            g.DrawTextureRect(im.windowEdges[2], x, y + ch, cw, h - 2 * ch, false);
            g.DrawTextureRect(im.windowEdges[3], x + w - cw, y + ch, cw, h - 2 * ch, false);
            Fill(g, WindowFillColour, x + cw, y + ch, w - 2 * cw, h - 2 * ch);
            corners.DrawFrame(3, x, y + h - ch, 0, 0, g);
            corners.DrawFrame(2, x + w - cw, y + h - ch, 0, 0, g);
        }
        if (closeFrame == -1)
            return;
        if (flat)
            g.DrawImage(At(im.closePairB, closeFrame), x + w - 10, y + 10, 3);
        else
            DrawFramedClose(g, At(im.closePairA, closeFrame), x, y, w);
    }

    // What a box laid out for a thin frame keeps free inside its edge.
    public const int ThinFrameMargin = 4;

    public override void DrawWindowAround(Graphics2D g, int x, int y, int w, int h, int closeFrame)
    {
        SpriteSheet corners = Images.windowCornerSheet;
        int edge = corners == null ? 0 : Math.Max(corners.frameWidth, corners.frameHeight);
        int m = Math.Max(0, edge - ThinFrameMargin * ViewRoot.Scale);
        DrawWindow(g, x - m, y - m, w + 2 * m, h + 2 * m, -1, false);
        if (closeFrame != -1)
            DrawFramedClose(g, At(Images.closePairA, closeFrame), x, y, w);
    }

    protected virtual void DrawFramedClose(Graphics2D g, GameImage close, int x, int y, int w)
    {
        g.DrawImage(close, x + w - 3, y, 3);
    }

    public override void DrawFrame(Graphics2D g, int x, int y, int width, int height)
    {
        DrawNinePart(g, x, y, width, height, true);
    }

    public override void DrawFrameAlt(Graphics2D g, int x, int y, int width, int height)
    {
        DrawNinePart(g, x, y, width, height, false);
        GameImage[] top = Images.frameStyle2;
        DrawRow(g, At(top, 0), At(top, 1), At(top, 2), x, y, width, Width(At(top, 0)));
    }

    // A frame of eight pieces, each the size of piece 0, filled inside; with
    // no piece 0 nothing is drawn, and a missing piece leaves its place empty.
    public void DrawNinePart(Graphics2D g, int x, int y, int w, int h, bool topRow)
    {
        GameImage[] p = Images.frameStyle1;
        GameImage first = At(p, 0);
        int e = Width(first), f = Height(first);
        if (e <= 0 || f <= 0)
            return;
        if (topRow)
            DrawRow(g, first, At(p, 1), At(p, 2), x, y, w, e);
        if (h / f > 2)
        {
            for (int k = 1; k < h / f; k++)
            {
                g.DrawImage(At(p, 3), x, y + k * f, 0);
                g.DrawImage(At(p, 4), x + w - e, y + k * f, 0);
            }
            g.DrawImage(At(p, 3), x, y + h - 2 * f, 0);
            g.DrawImage(At(p, 4), x + w - e, y + h - 2 * f, 0);
        }
        if (2 * f < h && h <= 3 * f)
        {
            g.DrawImage(At(p, 3), x, y + h / 2 - f / 2, 0);
            g.DrawImage(At(p, 4), x + w - e, y + h / 2 - f / 2, 0);
        }
        DrawRow(g, At(p, 5), At(p, 6), At(p, 7), x, y + h - f, w, e);
        Fill(g, FrameFillColour, x + 20, y + 20, w - 40, h - 40);
    }

    static void DrawRow(Graphics2D g, GameImage left, GameImage middle, GameImage right, int x, int y, int w, int e)
    {
        if (e <= 0)
            return;
        g.DrawImage(left, x, y, 0);
        for (int k = 1; k < w / e - 1; k++)
            g.DrawImage(middle, x + k * e, y, 0);
        g.DrawImage(middle, x + w - 2 * e, y, 0);
        g.DrawImage(right, x + w - e, y, 0);
    }

    public override void DrawStrip(Graphics2D g)
    {
        GameImage strip = Images.mapStripImage;
        int h = Values.stripHeight > 0 ? Values.stripHeight : Height(strip);
        g.DrawTextureRect(strip, 0, GameCanvas.canvasHeight - h, GameCanvas.canvasWidth, h, false);
    }

    // ---- text field

    public override void DrawTextField(Graphics2D g, int x, int y, int w, int h, object field, sbyte flag,
                                       sbyte iconFrame)
    {
        var f = field as TextFieldState;
        if (f == null)
            return;
        ProfileImages im = Images;
        int fw = im.fieldFrameSheet.frameWidth;
        GameCanvas.ResetClipToView(g);
        im.fieldFrameSheet.DrawFrameUnchecked(0, x, y, 0, g);
        im.fieldFrameSheet.DrawFrameUnchecked(1, x + w - fw, y, 0, g);
        DrawFieldBody(g, x, y, w, h, fw);
        bool empty = string.IsNullOrEmpty(f.text);
        if (f.focused && empty)
            im.iconSheet.DrawFrame(iconFrame, FieldIconX(x, w), y + h / 2, 0, 3, g);
        FieldClip(g, x, y, w, h);
        g.SetColor(PanelTextColour);
        // The game's fonts carry their own colour: the field's text takes the
        // black one, since the bubble font's white vanishes on the white body.
        GameFont font = GameCanvas.font3 ?? GameCanvas.font2;
        int textX = f.padding + f.leftOffset + x;
        // h / 2 is the line's middle: the font draws from its top.
        int middle = y + h / 2 - FontHeight(font) / 2;
        if (empty)
            DrawText(font, g, f.hint, textX + HintInset(), middle - HintLift(), 0);
        else
            DrawText(font, g, f.text, textX + TextInset(), middle - (f.keyboardDiffers ? 4 : 0), 0);
        if (!f.focused || f.readOnly)
            return;
        if (f.blinkCounter < 1 && (f.frameCounter / 5) % 2 == 1)
            return;
        string before = f.text ?? "";
        int caret = Math.Max(0, Math.Min(f.caret, before.Length));
        int caretX = textX + TextWidth(font, before.Substring(0, caret)) - TextWidth(font, CaretMeasure) + CaretInset();
        Fill(g, 0x000000, caretX, y + CaretTop(), 1, h - 2 * CaretTop());
    }

    protected virtual void DrawFieldBody(Graphics2D g, int x, int y, int w, int h, int fw)
    {
        Fill(g, FieldLineColour, x + fw, y, w - 2 * fw, 2);
        Fill(g, FieldLineColour, x + fw, y + h - 2, w - 2 * fw, 2);
        Fill(g, 0xFFFFFF, x + fw, y + 2, w - 2 * fw, h - 4);
    }

    protected virtual int FieldIconX(int x, int w) { return x + w - 20; }
    protected virtual void FieldClip(Graphics2D g, int x, int y, int w, int h) { g.SetClip(x + 3, y + 1, w - 8, h - 4); }
    protected virtual int HintInset() { return 6; }
    protected virtual int HintLift() { return 4; }
    protected virtual int TextInset() { return 6; }
    protected virtual int CaretInset() { return 5; }
    protected virtual int CaretTop() { return 12; }

    protected static void DrawText(GameFont font, Graphics2D g, string text, int x, int y, int anchor)
    {
        if (font != null && text != null)
            font.DrawString(g, text, x, y, anchor);
    }

    protected static int TextWidth(GameFont font, string text)
    {
        return font == null || text == null ? 0 : font.StringWidth(text);
    }

    protected static int FontHeight(GameFont font) { return font == null ? 0 : font.Height(); }

    // ---- tab bar

    public override void DrawTabBar(Graphics2D g, object panel)
    {
        var t = panel as TabBarState;
        if (t == null)
            return;
        ProfileValues v = Values;
        ProfileImages im = Images;
        int p = t.tabWidth + v.tabGap, bottom = t.y + t.rowHeight, end = v.tabEndWidth;
        GameFont font = GameCanvas.fontLarge;
        int fh = FontHeight(font);
        GameCanvas.ResetClipToView(g);
        g.SetColor(0x000000);
        for (int i = 0; i < t.tabCount; i++)
        {
            if (i == t.selected)
                continue;
            int c = TabCentre(t, i, p);
            im.tabEnds.DrawFrameUnchecked(0, c - t.tabWidth / 2, bottom - v.tabHeight, 0, g);
            im.tabEnds.DrawFrameUnchecked(1, c + t.tabWidth / 2 - end, bottom - v.tabHeight, 0, g);
            g.DrawTextureRect(im.tabStrip, c - t.tabWidth / 2 + end, bottom - v.tabHeight, t.tabWidth - 2 * end,
                              v.tabHeight, false);
            GameImage[] icons = IconPair(t, i);
            if (icons != null)
                g.DrawImage(At(icons, 1), c, bottom - v.tabContentLift + 4, 3);
            else
                DrawText(font, g, Label(t, i), c, bottom - v.tabContentLift - fh / 2, 2);
        }
        DrawWindow(g, t.x, bottom, t.width, t.height - t.rowHeight, -1, t.flat);
        if (t.selected >= 0 && t.selected < Math.Max(1, t.tabCount))
        {
            int s = t.selected, c = TabCentre(t, s, p);
            im.selectedTabEnds.DrawFrameUnchecked(0, c - t.tabWidth / 2, bottom - v.selectedTabTop, 0, g);
            im.selectedTabEnds.DrawFrameUnchecked(1, c + t.tabWidth / 2 - end, bottom - v.selectedTabTop, 0, g);
            g.DrawTextureRect(im.selectedTabStrip, c - t.tabWidth / 2 + end, bottom - v.selectedTabTop,
                              t.tabWidth - 2 * end, Height(im.selectedTabStrip), false);
            GameImage[] icons = IconPair(t, s);
            if (t.tabCount > 1)
            {
                if (icons != null)
                    g.DrawImage(At(icons, 0), c, bottom - v.selectedContentLift, 3);
                else
                    DrawText(font, g, Label(t, s), c, bottom - v.selectedContentLift - fh / 2, 2);
            }
            else if (icons != null)
                g.DrawImage(At(icons, 0), c, bottom - v.singleTabLift, 3);
            else
            {
                g.SetClip(c - t.tabWidth / 2 + v.titleClipInset, bottom - v.titleClipTop,
                          t.tabWidth - 2 * v.titleClipInset, t.rowHeight);
                DrawText(font, g, t.title, c + t.titleOffset, bottom - v.singleTabLift - fh / 2 - 4, 2);
                GameCanvas.ResetClipToView(g);
            }
        }
        GameCanvas.ResetClipToView(g);
        g.SetClip(t.x, 0, t.width + Width(im.closePairA[0]), t.height);
        if (t.closeFrame != -1)
            DrawTabClose(g, t, bottom);
    }

    protected virtual int TabCentre(TabBarState t, int i, int p) { return t.x + 25 + i * p + p / 2; }

    protected virtual void DrawTabClose(Graphics2D g, TabBarState t, int bottom)
    {
        if (!t.flat)
            g.DrawImage(At(Images.closePairA, t.closeFrame), t.x + t.width + 5 - 5 * ViewRoot.Scale, bottom + 2, 3);
        else
            g.DrawImage(At(Images.closePairB, t.closeFrame), t.x + t.width - 35, bottom - 13, 3);
    }

    static GameImage[] IconPair(TabBarState t, int i)
    {
        return t.iconPairs != null && i >= 0 && i < t.iconPairs.Length ? t.iconPairs[i] : null;
    }

    static string Label(TabBarState t, int i)
    {
        return t.labels != null && i >= 0 && i < t.labels.Length ? t.labels[i] : null;
    }

    // ---- figures

    // The figure image of a frame byte through the figure's table of image
    // sets: entry frame / 4 times 4 plus frame % 4; -1 for the default image
    // (frame -1) and for a frame past the table.
    public static int FigureImageIndex(int[] table, int frame)
    {
        if (frame < 0 || table == null || frame / 4 >= table.Length)
            return -1;
        return table[frame / 4] * 4 + frame % 4;
    }

    // ---- soft keys

    // Each key with a caption, at its own position or in its slot, drawn
    // pressed while armed.
    public override void PaintSoftKeys(Graphics2D g, Command left, Command middle, Command right)
    {
        Command[] keys = { left, middle, right };
        for (int k = 0; k < 3; k++)
        {
            Command key = keys[k];
            if (key == null || string.IsNullOrEmpty(key.caption))
                continue;
            int x = key.x, y = key.y;
            if (x == -1)
            {
                MapPoint anchor = GameCanvas.scratchPoints != null && k < GameCanvas.scratchPoints.Length
                                      ? GameCanvas.scratchPoints[k] : null;
                if (anchor == null)
                    continue;
                x = anchor.x + ViewBase.ButtonWidth / 2;
                y = GameCanvas.canvasHeight - WidgetPanel.ButtonHeight - 3;
            }
            DrawButton(g, x, y, ViewRoot.SoftKeyPressed[k] / 3, key.caption);
        }
    }

    // Without button images (released, or a style past the pair) the
    // button is skipped.
    public override void DrawButton(Graphics2D g, int x, int y, int style, string caption)
    {
        GameImage image = At(Images.buttonImages, style);
        if (image == null)
            return;
        g.DrawImage(image, x - image.width / 2, y, 0);
        GameFont font = GameCanvas.fontLarge;
        DrawText(font, g, caption, x, y + ViewRoot.SoftKeyHeight / 2 - FontHeight(font) / 2 + 1, 2);
    }

    public override int HitSoftKey(Command left, Command middle, Command right)
    {
        if (Images.buttonImages == null)
            return -1;
        Command[] keys = { left, middle, right };
        for (int k = 0; k < 3; k++)
            if (keys[k] != null && SoftKeyContainsPointer(k, keys[k]))
                return k;
        return -1;
    }

    // The standard slot, or a key with its own position centred on its x.
    protected virtual bool SoftKeyContainsPointer(int k, Command key)
    {
        if (key.x == -1)
            return StandardSlotContains(k);
        bool wide = k == ViewRoot.LeftKey;
        int w = wide ? ViewBase.ButtonWidth : WidgetPanel.ButtonWidth;
        int h = wide ? ViewRoot.SoftKeyHeight : WidgetPanel.ButtonHeight;
        return PointerIn(key.x - w / 2, key.y, w, h);
    }

    protected static bool StandardSlotContains(int k)
    {
        MapPoint anchor = GameCanvas.scratchPoints != null && k < GameCanvas.scratchPoints.Length
                              ? GameCanvas.scratchPoints[k] : null;
        if (anchor == null)
            return false;
        return PointerIn(anchor.x, GameCanvas.canvasHeight - WidgetPanel.ButtonHeight - 3, ViewBase.ButtonWidth,
                         ViewRoot.SoftKeyHeight);
    }

    protected static bool PointerIn(int x, int y, int w, int h)
    {
        int px = GameCanvas.pointerX, py = GameCanvas.pointerY;
        return px >= x && px < x + w && py >= y && py < y + h;
    }
}
