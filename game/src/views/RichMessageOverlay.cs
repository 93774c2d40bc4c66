// The server's notices: a scrollable window of marked-up text and pictures.
// The markup is the server's and is untrusted: a picture description that
// does not parse or names no known picture is left out, a rule of a colour
// that does not parse is not drawn, and no markup makes the layout throw.
// Each notice is laid out by a fresh instance (the dispatcher forgets the
// last one), which the close button closes and forgets.
public class RichMessageOverlay : OverlayScreen
{
    // The eight single-character markers of the server's notices.
    public const char PictureMarker = '\u00A4', FieldSeparator = ',', RuleMarker = '\u00A6', BoldMarker = '\u00A7',
                      RunEndMarker = '\u00B6', AlignmentMarker = '\u00A8', WideMarker = '\u00AC',
                      SmallMarker = '\u00B0';
    public const sbyte NoCode = -1;

    static RichMessageOverlay instance;
    public static int LineHeight = 14;
    // The text's vertical scroll (whole pixels, the popups' elastic variant).
    public static readonly FlingScroller Scroll = new FlingScroller { WholePixels = true };

    public static int ScrollTarget { get { return (int)Scroll.Target; } }
    public static int ScrollPosition { get { return (int)Scroll.Offset; } }
    public static int ScrollLimit { get { return Scroll.Max; } }

    public ListWrapper lines = new ListWrapper();
    public ListWrapper pictures = new ListWrapper();
    public KeyedTable imageTable = new KeyedTable();
    public string title = "", text = "";
    public int x, margin, y, width, height;
    public int cursorX = 5, cursorY = 5;
    public int minWidth = 30;
    public sbyte code = NoCode;
    public readonly CloseButton close = new CloseButton();
    public long frame;

    // What the paint hands the profile for the window.
    readonly TabBarState window = new TabBarState();

    public static RichMessageOverlay GetInstance()
    {
        return instance ?? (instance = new RichMessageOverlay());
    }

    // The dispatcher forgets the last notice before each new one.
    public static void Clear()
    {
        instance = null;
    }

    public RichMessageOverlay()
    {
        SizeToScreen();
        LineHeight = FontHeight(GameCanvas.font3) + 5 * ViewRoot.Scale;
    }

    public void SizeToScreen()
    {
        width = GameCanvas.canvasWidth - 20;
        height = GameCanvas.canvasHeight - 20;
    }

    public void Relayout()
    {
        SizeToScreen();
        Setup(imageTable, title, text, code);
    }

    // The canvas's resize: the notice is laid out again for the new size.
    public override void SetHeight(int height)
    {
        Relayout();
    }

    static GameFont ListFont { get { return GameCanvas.font1; } }
    static GameFont WideFont { get { return GameCanvas.font3; } }

    static int FontHeight(GameFont font)
    {
        return font == null ? 0 : font.Height();
    }

    static int Width(GameFont font, string text)
    {
        return font == null || text == null ? 0 : font.StringWidth(text);
    }

    // Lays the message out; it does not open the overlay.
    public void Setup(KeyedTable images, string title, string text, sbyte code)
    {
        int s = ViewRoot.Scale;
        frame = 0;
        middleCommand = null;
        if (code != NoCode)
            middleCommand = new Command(TextTables.confirmCaption, new ServerCodeAction(code));
        this.code = code;
        this.title = title ?? "";
        this.text = text ?? "";
        imageTable = images ?? new KeyedTable();
        minWidth = System.Math.Max(Width(ListFont, this.title) + 80 * s, 80 * s);
        lines = new ListWrapper();
        pictures = new ListWrapper();
        cursorX = 0;
        cursorY = -10;
        LayOutPieces(this.text);
        SizeWindow(s);
        Scroll.Reset();
        Scroll.Max = System.Math.Max(0, cursorY + WidgetPanel.TabRowHeight + 2 * ViewRoot.Margin + 2 * LineHeight -
                                            height);
        x = (GameCanvas.canvasWidth - width) / 2;
        y = (GameCanvas.canvasHeight - height) / 2;
    }

    void LayOutPieces(string source)
    {
        if (source.IndexOf(PictureMarker) < 0)
        {
            Format(source);
            return;
        }
        string[] segments = source.Split(PictureMarker);
        for (int i = 0; i < segments.Length; i++)
        {
            if (i % 2 == 1)
                AddPicture(segments[i]);
            else if (i < segments.Length - 1 || segments[i].IndexOf(RuleMarker) >= 0)
                FormatWithRules(segments[i]);
            else
                Format(segments[i]);
        }
    }

    // A segment cut at its rule markers: each part before a marker is a rule
    // line half a line high; the rest loses its last character.
    void FormatWithRules(string segment)
    {
        string[] parts = segment.Split(RuleMarker);
        for (int i = 0; i < parts.Length - 1; i++)
        {
            try
            {
                Format(RuleMarker + parts[i]);
                cursorY -= LineHeight / 2;
            }
            catch (System.Exception e)
            {
                RuntimeUtil.LogException(e);
                Format(parts[i]);
            }
        }
        string last = parts[parts.Length - 1];
        if (last.Length > 0)
            Format(last.Substring(0, last.Length - 1));
    }

    // "image number, anchor, floating" in decimal; anything else is left out.
    void AddPicture(string description)
    {
        string[] fields = description.Split(FieldSeparator);
        int number, anchor, floating;
        if (fields.Length != 3 || !ParseDecimal(fields[0], out number) || !ParseDecimal(fields[1], out anchor) ||
            !ParseDecimal(fields[2], out floating))
        {
            RuntimeUtil.Log("a notice's picture description is not three numbers; it is left out");
            return;
        }
        var image = imageTable.Get(number.ToString(System.Globalization.CultureInfo.InvariantCulture)) as GameImage;
        if (image == null)
        {
            RuntimeUtil.Log("a notice names picture " + number + ", which it did not send; it is left out");
            return;
        }
        var picture = new MessagePicture();
        picture.alignment = anchor == 17 ? 1 : anchor == 24 ? 2 : 0;
        picture.anchor = anchor;
        picture.imageNumber = number;
        picture.width = image.width;
        picture.height = image.height;
        picture.floating = floating != 0;
        picture.top = cursorY + LineHeight + 5;
        var previous = pictures.Size() > 0 ? (MessagePicture)pictures.ElementAt(pictures.Size() - 1) : null;
        if (picture.floating && previous != null)
        {
            // On the previous picture's band, the two bottoms aligned.
            if (picture.height > previous.height)
                previous.top += picture.height - previous.height;
            picture.top = previous.top + previous.height - picture.height;
        }
        cursorY = picture.top + picture.height - 10;
        pictures.AddElement(picture);
    }

    static bool ParseDecimal(string text, out int value)
    {
        return int.TryParse(text.Trim(), System.Globalization.NumberStyles.AllowLeadingSign,
                            System.Globalization.CultureInfo.InvariantCulture, out value);
    }

    // Plain text, bold runs (bold marker to run-end marker) and aligned runs.
    void Format(string piece)
    {
        while (piece.Length > 0)
        {
            int bold = piece.IndexOf(BoldMarker);
            if (bold < 0)
            {
                FormatRun(piece, false);
                return;
            }
            FormatRun(piece.Substring(0, bold), false);
            string rest = piece.Substring(bold + 1);
            int end = rest.IndexOf(RunEndMarker);
            if (end < 0)
            {
                FormatRun(rest, true);
                return;
            }
            FormatRun(rest.Substring(0, end), true);
            piece = rest.Substring(end + 1);
        }
    }

    void FormatRun(string run, bool bold)
    {
        while (run.Length > 0)
        {
            int marker = run.IndexOf(AlignmentMarker);
            if (marker < 0)
            {
                Emit(run, bold, 0);
                return;
            }
            Emit(run.Substring(0, marker), bold, 0);
            if (marker + 1 >= run.Length)
                return;
            int alignment = run[marker + 1] - '0';
            if (alignment < 0 || alignment > 2)
                alignment = 0;
            string after = run.Substring(marker + 2);
            int end = after.IndexOf(RunEndMarker);
            if (end < 0)
            {
                Emit(after, bold, alignment);
                return;
            }
            Emit(after.Substring(0, end), bold, alignment);
            run = after.Substring(end + 1);
        }
    }

    void Emit(string piece, bool bold, int alignment)
    {
        if (piece.Length == 0)
            return;
        int s = ViewRoot.Scale;
        GameFont font = piece.IndexOf(WideMarker) >= 0 ? WideFont : ListFont;
        if (font == null)
            return;
        ListWrapper wrapped = font.WrapToList(piece, System.Math.Max(1, width - 60 * s));
        for (int i = 0; i < wrapped.Size(); i++)
        {
            cursorY += LineHeight;
            string line = (string)wrapped.ElementAt(i);
            lines.AddElement(new MarqueeText(cursorX, cursorY, bold ? BoldMarker + line : line) { Alignment = alignment });
        }
    }

    void SizeWindow(int s)
    {
        margin = 9 * s;
        int widest = 0;
        for (int i = 0; i < lines.Size(); i++)
        {
            string line = ((MarqueeText)lines.ElementAt(i)).Text;
            int w = Width(line.IndexOf(WideMarker) >= 0 ? WideFont : ListFont, line);
            if (w > widest)
                widest = w;
        }
        int needed = widest + 100 * s;
        if (needed < width)
        {
            width = needed;
            margin = 10 * s;
        }
        if (cursorY + 2 * LineHeight + 10 < height - 30)
            height = cursorY + 2 * LineHeight + 30;
        if (width > GameCanvas.canvasWidth - 100 * s)
        {
            width = GameCanvas.canvasWidth;
            height = GameCanvas.canvasHeight;
        }
        if (width < 2 * minWidth)
            width = 2 * minWidth;
        if (width > GameCanvas.canvasWidth)
            width = GameCanvas.canvasWidth;
    }

    bool FullWidth { get { return width == GameCanvas.canvasWidth; } }

    // Whether the pointer is on the close button's square.
    public bool InCloseSquare()
    {
        int s = ViewRoot.Scale;
        return FullWidth ? GameCanvas.IsPointerInRectActive(GameCanvas.canvasWidth - 45 * s, 15 * s, 40 * s, 40 * s)
                         : GameCanvas.IsPointerInRectActive(x + width - 20 * s, y + 20 * s, 40 * s, 40 * s);
    }

    public override void Update()
    {
        int s = ViewRoot.Scale;
        frame += 1;
        if (close.Step(InCloseSquare()))
        {
            CloseNotice();
            return;
        }
        if (GameCanvas.pointerPressedNow && !dragging && GameCanvas.IsPointerInRect(x, y, width, height))
        {
            Scroll.BeginDrag(Scroll.Offset);
            dragging = true;
        }
        if (dragging)
        {
            if (GameCanvas.pointerDown)
            {
                if (GameCanvas.frameCounter % 3 == 0)
                    Scroll.TakeSample(GameCanvas.pointerY, frame);
                Scroll.FollowFromPress(GameCanvas.pressY - GameCanvas.pointerY);
            }
            if (GameCanvas.pointerReleasedNow)
            {
                Scroll.Release(GameCanvas.pointerY, frame, 10);
                dragging = false;
            }
        }
        if (GameCanvas.keyPressed[2] || GameCanvas.keyPressed[8])
        {
            int by = (GameCanvas.keyPressed[2] ? -14 : 0) + (GameCanvas.keyPressed[8] ? 14 : 0);
            Scroll.StepTarget(by);
        }
        Scroll.Ease();
        int gap = System.Math.Abs(ScrollTarget - ScrollPosition);
        if (gap < 15 && ScrollPosition < 0)
            Scroll.Target = 0;
        else if (gap < 10 && ScrollPosition > ScrollLimit)
            Scroll.Target = ScrollLimit;
        int half = (height - WidgetPanel.TabRowHeight - 8 * s) / 2;
        Scroll.SettleElastic(half, half, false);
        base.Update();
    }

    void CloseNotice()
    {
        lines.RemoveAllElements();
        pictures.RemoveAllElements();
        imageTable.Clear();
        if (GameCanvas.fullScreenView == this)
            GameCanvas.fullScreenView = null;
        GameCanvas.EndWaiting();
        if (instance == this)
            instance = null;
    }

    public override void Paint(Graphics2D g)
    {
        int s = ViewRoot.Scale;
        SceneContract scene = GameCanvas.scene;
        GameCanvas.ResetClipToScreen(g);
        if (scene != null)
        {
            scene.DrawBackground(g, GameCanvas.canvasWidth, GameCanvas.canvasHeight);
            window.x = x;
            window.y = y;
            window.width = width;
            window.height = height;
            window.selected = 0;
            window.tabWidth = minWidth;
            window.rowHeight = 40 * s;
            window.tabCount = 1;
            window.title = title;
            window.closeFrame = -1;
            window.titleOffset = -1;
            window.flat = FullWidth;
            window.labels = null;
            window.iconPairs = null;
            scene.DrawTabBar(g, window);
        }
        g.SetClip(x + 4, y + 45 * s, width - 8, height - 40 * s - 10);
        int top = ScrollPosition;
        g.Translate(x + margin, y + 35 * s - top);
        for (int i = 0; i < lines.Size(); i++)
        {
            var line = (MarqueeText)lines.ElementAt(i);
            if (line.Y > top - 10 && line.Y < top + height)
                PaintLine(g, line);
        }
        for (int i = 0; i < pictures.Size(); i++)
        {
            var picture = (MessagePicture)pictures.ElementAt(i);
            if (picture.top + picture.height <= top || picture.top >= top + height)
                continue;
            var image = imageTable.Get(picture.imageNumber.ToString(System.Globalization.CultureInfo.InvariantCulture)) as
                GameImage;
            if (image != null)
                g.DrawImage(image, picture.alignment * ((width - 2 * margin) / 2), picture.top, picture.anchor);
        }
        base.Paint(g);
        ProfileImages images = scene is MapSceneB ? MapSceneB.images : MapSceneA.images;
        if (images != null)
        {
            int frameIndex = close.State / 3;
            if (FullWidth)
                DrawClose(g, images.closePairB, frameIndex, GameCanvas.canvasWidth - 25 * s, 35 * s);
            else
                DrawClose(g, images.closePairA, frameIndex, x + width - 2 * s, y + 40 * s);
        }
    }

    static void DrawClose(Graphics2D g, GameImage[] pair, int index, int cx, int cy)
    {
        if (pair != null && index >= 0 && index < pair.Length && pair[index] != null)
            g.DrawImage(pair[index], cx, cy, 3);
    }

    void PaintLine(Graphics2D g, MarqueeText line)
    {
        string t = line.Text ?? "";
        if (t.Length > 2 && t[0] == RuleMarker)
        {
            int colour;
            if (int.TryParse(t.Substring(1).Trim(), System.Globalization.NumberStyles.AllowHexSpecifier,
                             System.Globalization.CultureInfo.InvariantCulture, out colour))
                WidgetPanel.FillColourRect(line.X, line.Y, GameCanvas.canvasWidth - 2 * line.X, 1, colour, g);
            return;
        }
        int dx = line.X + (line.Alignment == 2 ? (width - 30) / 2 + 4 : line.Alignment == 1 ? width - 20 : 0);
        if (t.Length > 2 && t[0] == BoldMarker)
        {
            if (WideFont != null)
                WideFont.DrawString(g, t.Substring(1), dx, line.Y, line.Alignment);
        }
        else if (t.Length >= 2 && t[0] == SmallMarker)
        {
            if (GameCanvas.font2 != null)
                GameCanvas.font2.DrawString(g, t.Substring(1), dx,
                                            line.Y + ViewRoot.FontHeightC / 2 - ViewRoot.FontHeightD / 2 + 4,
                                            line.Alignment);
        }
        else if (ListFont != null)
        {
            ListFont.DrawString(g, t, dx, line.Y, line.Alignment);
        }
    }
}

// One laid-out picture of a notice.
public class MessagePicture
{
    public int alignment, top, anchor, imageNumber, height, width;
    public bool floating;
}
