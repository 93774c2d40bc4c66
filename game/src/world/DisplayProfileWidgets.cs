// The profiles' remaining widgets: the top bar, the direction pad, the
// map-style soft keys, the check box and arrows, the widget panel, the title
// bar and status line, the figure painters, the extended views' layout and
// the images loaded on demand.
using System;

// Where the top bar's buttons sit in a profile.
public class TopBarPlaces
{
    public int backRoomX, backRoomY, backX, backY, offsetRoom, offset, menuY, extraInset, chatGap, chatY,
               rotateFromRight, rotateY, roomFromRight, roomFirstY, roomSecondY;
}

public abstract partial class DisplayProfile
{
    // Top-bar buttons (entries of topBarPressed).
    public const int RoomButtonA = 0, RoomButtonB = 1, BackButton = 2, MenuButton = 3, ChatButton = 4, RotateButton = 5;
    static readonly int[] TopBarOrder = { BackButton, MenuButton, ChatButton, RoomButtonA, RoomButtonB, RotateButton };
    public const int TopBarLineColour = 0x5E7E92;
    public static string CheckBoxCaption = "Remember me";
    const int HoldingState = 14;

    public SpriteSheet panelSheet;

    protected abstract TopBarPlaces Places { get; }

    // ---- shared images of the set-up

    // The check box, the top bar's icons, the chat pair, the panel arrows,
    // the background and the player character's sheets.
    protected static void LoadWidgetImages(ProfileImages images, ProfileValues values, string folder)
    {
        images.checkBoxSheet = Sheet(folder + "checkbox", values.checkBoxFrame, values.checkBoxFrame);
        for (int i = 0; i < 2; i++)
        {
            images.topBarIcons[i] = GameImage.CreateFromBytesResource(folder + "topbaricon" + i);
            images.chatButtons[i] = GameImage.CreateFromBytesResource(folder + "topbarbutton" + (8 + i));
        }
        for (int set = 0; set < 2; set++)
            for (int d = 0; d < 4; d++)
                images.arrows[set][d] = GameImage.CreateFromBytesResource(folder + "arrow" + (set * 4 + d));
        images.topBarExtra = GameImage.CreateFromBytesResource(folder + "topbarextra");
        images.background = GameImage.CreateFromBytesResource(folder + "background");
        PlayerCharacter.BodySheet = Sheet(folder + "bodysheet", values.bodyFrameWidth, values.bodyFrameHeight);
        PlayerCharacter.SmallSheet = Sheet(folder + "smallsheet", values.smallFrameWidth, values.smallFrameHeight);
        PlayerCharacter.MarkerSheet = Sheet(folder + "marksheet", values.markFrame, values.markFrame);
    }

    string Folder { get { return TextTables.ImageFolder(Values.folderScale); } }

    // ---- figures

    public override void LoadFigureImages()
    {
        ProfileImages im = Images;
        if (im.defaultFigureImage != null)
            return;
        var figures = new GameImage[52];
        for (int i = 0; i < figures.Length; i++)
            figures[i] = GameImage.CreateFromBytesResource(Folder + "figure" + i);
        im.figureImages = figures;
        im.defaultFigureImage = GameImage.CreateFromBytesResource(Folder + "figuredefault");
    }

    public override void ReleaseFigureImages()
    {
        Images.figureImages = null;
        Images.defaultFigureImage = null;
    }

    public override void DrawFigure(Graphics2D g, object figure) { PaintFigure(g, figure as ProfileFigure); }
    public override void DrawFigureB(Graphics2D g, object figure) { PaintFigure(g, figure as ProfileFigure); }
    public override void DrawFigureC(Graphics2D g, object figure) { PaintFigure(g, figure as ProfileFigure); }
    public override void DrawFigureD(Graphics2D g, object figure, sbyte value) { PaintFigure(g, figure as ProfileFigure); }

    // The default image for frame -1, else the table's image; a frame past
    // the table or images not loaded draw nothing.
    void PaintFigure(Graphics2D g, ProfileFigure figure)
    {
        if (figure == null)
            return;
        ProfileImages im = Images;
        GameImage image = figure.frame == -1 ? im.defaultFigureImage
                                             : At(im.figureImages, FigureImageIndex(figure.imageSets, figure.frame));
        g.DrawImage(image, figure.x - originX, figure.y - originY, 0);
    }

    // ---- top bar

    static GameImage Pair(GameImage[] pairs, int pair, int pressed)
    {
        return At(pairs, pair * 2 + (pressed != 0 ? 1 : 0));
    }

    int TopBarOffset()
    {
        if (!TopBarConditions.BackShown())
            return 0;
        return TopBarConditions.OnRoomScreen ? Places.offsetRoom : Places.offset;
    }

    static bool LocalPlayerHolding()
    {
        return GameSetup.player != null && GameSetup.player.State == HoldingState;
    }

    static bool RoomButtonsHidden()
    {
        return DockedInputScreen.Shown || TopBarConditions.RaceCurrent || TopBarConditions.BlockingListOpen();
    }

    public override void DrawTopBar(Graphics2D g)
    {
        ProfileImages im = Images;
        TopBarPlaces p = Places;
        int y = GameCanvas.tickerHeight, w = GameCanvas.canvasWidth;
        GameCanvas.ResetClipToView(g);
        g.SetColor(0x000000);
        int o = TopBarOffset();
        if (o != 0)
        {
            if (TopBarConditions.OnRoomScreen)
                g.DrawImage(Pair(im.topBarButtons, 0, topBarPressed[BackButton]), p.backRoomX, y + p.backRoomY, 3);
            else
                g.DrawImage(Pair(im.topBarButtons, 1, topBarPressed[BackButton]), p.backX, y + p.backY, 3);
        }
        int iconWidth = Width(im.topBarIcons[0]);
        if (TopBarConditions.MenuShown())
        {
            GameImage shown = Pair(im.topBarIcons, 0, topBarPressed[MenuButton]);
            g.DrawImage(shown, o + iconWidth / 2, y + p.menuY, 3);
            if (TopBarConditions.MenuNotice)
                g.DrawImage(im.topBarExtra, o + iconWidth / 2 + Width(shown) / 2 - p.extraInset,
                            y + p.menuY + Height(shown) / 2 - p.extraInset, 3);
        }
        if (!TopBarConditions.ChatShown())
            return;
        g.DrawImage(Pair(im.chatButtons, 0, topBarPressed[ChatButton]), o + iconWidth + p.chatGap, y + p.chatY, 3);
        if (!TopBarConditions.RaceCurrent && !TutorialFlag.On)
            g.DrawImage(Pair(im.topBarButtons, 4, topBarPressed[RotateButton]), w - p.rotateFromRight, y + p.rotateY, 3);
        if (RoomButtonsHidden())
            return;
        if (!LocalPlayerHolding())
            g.DrawImage(Pair(im.topBarButtons, 2, topBarPressed[RoomButtonA]), w - p.roomFromRight, y + p.roomFirstY, 3);
        g.DrawImage(Pair(im.topBarButtons, 3, topBarPressed[RoomButtonB]), w - p.roomFromRight, y + p.roomSecondY, 3);
    }

    // Whether a top-bar button is there to be touched.
    bool TopBarButtonExists(int button)
    {
        switch (button)
        {
        case BackButton: return TopBarConditions.BackShown();
        case MenuButton: return TopBarConditions.MenuShown();
        case ChatButton: return TopBarConditions.ChatShown();
        case RoomButtonA: return TopBarConditions.ChatShown() && !LocalPlayerHolding() && !RoomButtonsHidden();
        case RoomButtonB: return TopBarConditions.ChatShown() && !RoomButtonsHidden();
        case RotateButton: return !TopBarConditions.RaceCurrent && !TutorialFlag.On && TopBarConditions.ChatShown();
        default: return false;
        }
    }

    // A button's rectangle (x, y, w, h) for the press, or for the drag test.
    protected virtual int[] TopBarRect(int button, bool drag)
    {
        int y = GameCanvas.tickerHeight, w = GameCanvas.canvasWidth, o = TopBarOffset();
        switch (button)
        {
        case BackButton: return new[] { 0, 0, TopBarConditions.OnRoomScreen ? 130 : 90, y + 70 };
        case MenuButton: return new[] { o - 10, 0, 80, y + (drag ? 70 : 80) };
        case ChatButton: return new[] { o + Width(Images.topBarIcons[0]) + 6, 0, 77, y + 80 };
        case RoomButtonA: return new[] { w - 80, y, 80, 80 };
        case RoomButtonB: return new[] { w - 80, y + 80, 80, 80 };
        default: return new[] { w - 190, y - 10, 100, 100 };
        }
    }

    bool TopBarHit(int button, bool drag)
    {
        int[] r = TopBarRect(button, drag);
        return GameCanvas.IsPointerInRect(r[0], r[1], r[2], r[3]);
    }

    protected virtual bool LogsBackButton() { return true; }

    // The top-bar button a press at the pointer lands on (-1: none).
    public int TopBarButtonAtPointer()
    {
        foreach (int b in TopBarOrder)
            if (TopBarButtonExists(b) && TopBarHit(b, false))
                return b;
        return -1;
    }

    public override void UpdateTopBar()
    {
        if (GameCanvas.pointerPressedNow)
        {
            topBarTouched = true;
            GameCanvas.pointerPressedNow = false;
            int hit = TopBarButtonAtPointer();
            if (hit >= 0)
                topBarPressed[hit] = 1;
            else
            {
                // Not ours: the press goes on to the widgets below.
                topBarTouched = false;
                GameCanvas.pointerPressedNow = true;
            }
        }
        if (topBarTouched && GameCanvas.pointerDown)
            foreach (int b in TopBarOrder)
                if (topBarPressed[b] != 0 && !TopBarHit(b, true))
                    topBarPressed[b] = 0;
        if (!topBarTouched || !GameCanvas.pointerReleasedNow)
            return;
        GameCanvas.pointerReleasedNow = false;
        topBarTouched = false;
        foreach (int b in TopBarOrder)
            if (topBarPressed[b] != 0)
            {
                topBarPressed[b] = 0;
                RunTopBarButton(b);
                return;
            }
    }

    void RunTopBarButton(int button)
    {
        TopBarPlaces p = Places;
        int y = GameCanvas.tickerHeight, w = GameCanvas.canvasWidth;
        switch (button)
        {
        case BackButton:
            if (LogsBackButton())
                RuntimeUtil.Log("Top bar: the view's menu");
            if (GameCanvas.currentScreen != null)
                GameCanvas.currentScreen.OnHudButton();
            break;
        case MenuButton:
            ChatLogView.GetInstance().Show();
            break;
        case ChatButton:
            TextInputScreen.GetInstance().Open();
            break;
        case RoomButtonA:
        case RoomButtonB:
            RoomScreen.GetInstance().OpenPopupList(button == RoomButtonA ? RoomScreen.FirstPopupList
                                                                         : RoomScreen.SecondPopupList,
                                                   w - p.roomFromRight,
                                                   y + (button == RoomButtonA ? p.roomFirstY : p.roomSecondY));
            break;
        case RotateButton:
            Rotate();
            break;
        }
    }

    // Turns the screen between portrait and landscape, once per turn.
    static void Rotate()
    {
        if (GameCanvas.orientationRequest != 0)
            return;
        KavraEngine.ScreenOrientation before = KavraEngine.Screen.orientation;
        RuntimeUtil.Log("Top bar: rotating from " + before);
        if (before == KavraEngine.ScreenOrientation.Portrait)
        {
            KavraEngine.Screen.orientation = KavraEngine.ScreenOrientation.LandscapeLeft;
            GameCanvas.orientationRequest = 2;
        }
        else
        {
            TextInputScreen.GetInstance().Open();
            KavraEngine.Screen.orientation = KavraEngine.ScreenOrientation.Portrait;
            GameCanvas.orientationRequest = 1;
        }
        RuntimeUtil.Log("Top bar: orientation " + KavraEngine.Screen.orientation + ", rotation state " +
                        GameCanvas.orientationRequest);
    }

    // ---- direction pad

    public override void DrawDirectionPad(Graphics2D g, int x, int y)
    {
        GameImage[][] a = Images.arrows;
        int d = Values.padDistance;
        g.DrawImage(Arrow(a, padLeft, 2), x - d, y, 3);
        g.DrawImage(Arrow(a, padRight, 3), x + d, y, 3);
        g.DrawImage(Arrow(a, padUp, 0), x, y - d, 3);
        g.DrawImage(Arrow(a, padDown, 1), x, y + d, 3);
    }

    static GameImage Arrow(GameImage[][] sets, int pressed, int direction)
    {
        GameImage[] set = sets[pressed != 0 ? 1 : 0];
        return At(set, direction);
    }

    // The four arrows' squares in the order right, left, down, up.
    int[][] PadSquares(int x, int y)
    {
        int s = Values.padDistance, h = s / 2;
        return new[] {
            new[] { x + h, y - h }, new[] { x - h - s, y - h }, new[] { x - h, y + h }, new[] { x - h, y - h - s },
        };
    }

    public override int HitDirectionPad(int x, int y)
    {
        int s = Values.padDistance;
        int[][] squares = PadSquares(x, y);
        if (GameCanvas.pointerPressedNow)
            for (int i = 0; i < 4; i++)
                if (GameCanvas.IsPointerInRect(squares[i][0], squares[i][1], s, s))
                {
                    SetPad(i, 1);
                    padTouched = true;
                    GameCanvas.pointerPressedNow = false;
                    break;
                }
        if (!padTouched)
            return -1;
        if (GameCanvas.pointerDown)
            for (int i = 0; i < 4; i++)
                if (Pad(i) != 0 && !GameCanvas.IsPointerInRect(squares[i][0], squares[i][1], s, s))
                    SetPad(i, 0);
        if (!GameCanvas.pointerReleasedNow)
            return -1;
        GameCanvas.pointerReleasedNow = false;
        padTouched = false;
        int[] results = { 3, 1, 4, 2 };
        for (int i = 0; i < 4; i++)
            if (Pad(i) != 0)
            {
                SetPad(i, 0);
                return results[i];
            }
        return -1;
    }

    int Pad(int i) { return i == 0 ? padRight : i == 1 ? padLeft : i == 2 ? padDown : padUp; }

    void SetPad(int i, int value)
    {
        if (i == 0) padRight = value;
        else if (i == 1) padLeft = value;
        else if (i == 2) padDown = value;
        else padUp = value;
    }

    // ---- map-style soft keys

    // 1, 2 or 3 for the key under the pointer, 0 for none; a key without a
    // caption is never hit.
    public int HitCommandButton(Command left, Command middle, Command right)
    {
        Command[] keys = { left, middle, right };
        int bw = WidgetPanel.ButtonWidth, bh = WidgetPanel.ButtonHeight, w = GameCanvas.canvasWidth;
        int[] slots = { 4, GameCanvas.halfWidth - bw / 2, w - bw - 4 };
        for (int k = 0; k < 3; k++)
        {
            Command key = keys[k];
            if (key == null || string.IsNullOrEmpty(key.caption))
                continue;
            int x = key.x != -1 ? key.x : slots[k], y = key.x != -1 ? key.y : GameCanvas.canvasHeight - bh;
            if (GameCanvas.IsPointerInRect(x, y, bw, bh))
                return k + 1;
        }
        return 0;
    }

    protected virtual bool LogsMiddleKey() { return true; }

    public override void HandleCommandInput(Command left, Command middle, Command right)
    {
        if (GameCanvas.pointerPressedNow)
        {
            int k = HitCommandButton(left, middle, right);
            if (k > 0)
            {
                softKeyFrames[k - 1] = 1;
                GameCanvas.pointerPressedNow = false;
                if (k == 2 && LogsMiddleKey())
                    RuntimeUtil.Log("Map key: the middle key pressed");
            }
        }
        if (GameCanvas.pointerDown)
        {
            int k = HitCommandButton(left, middle, right);
            if (k > 0)
                for (int i = 0; i < 3; i++)
                    if (i != k - 1)
                        softKeyFrames[i] = 0;
        }
        if (GameCanvas.pointerReleasedNow)
        {
            int k = HitCommandButton(left, middle, right);
            if (k > 0 && softKeyFrames[k - 1] == 1)
            {
                softKeyFrames[k - 1] = 0;
                GameCanvas.pointerReleasedNow = false;
                Command[] keys = { left, middle, right };
                keys[k - 1].Execute();
            }
        }
    }

    public override void DrawSoftKeysPressed(Graphics2D g, Command left, Command middle, Command right)
    {
        SpriteSheet sheet = Images.mapButtonSheet;
        if (sheet == null)
            return;
        Command[] keys = { left, middle, right };
        GameFont font = GameCanvas.fontLarge;
        for (int k = 0; k < 3; k++)
        {
            Command key = keys[k];
            if (key == null || string.IsNullOrEmpty(key.caption))
                continue;
            int x, y, textY;
            PressedKeyPlace(k, key, out x, out y, out textY);
            sheet.DrawFrame(softKeyFrames[k], x, y, 0, 3, g);
            DrawText(font, g, key.caption, x, textY - FontHeight(font) / 2, 2);
        }
    }

    // The centre of a map-style key and the centre line of its caption.
    protected virtual void PressedKeyPlace(int k, Command key, out int x, out int y, out int textY)
    {
        int bw = WidgetPanel.ButtonWidth, w = GameCanvas.canvasWidth;
        x = key.x != -1 ? key.x + bw / 2 : k == 0 ? bw / 2 + 4 : k == 1 ? w / 2 : w - bw / 2 - 4;
        y = textY = GameCanvas.canvasHeight - WidgetPanel.ButtonHeight / 2;
    }

    // ---- small widgets

    public override void DrawCheckBox(Graphics2D g, int x, int y, int value, bool isChecked)
    {
        ProfileValues v = Values;
        SpriteSheet sheet = Images.checkBoxSheet;
        int top = y + FontHeight(GameCanvas.font1) / 2;
        sheet.DrawFrame(0, x, top, 0, 0, g);
        if (isChecked)
            sheet.DrawFrame(1, x, top, 0, 0, g);
        // The caption lies on the form's light body: drawn as the form's
        // labels are (the font its hit area is measured in), beside the box.
        GameFont font = GameCanvas.fontC10 ?? GameCanvas.font1;
        DrawText(font, g, CheckBoxCaption, x + v.checkCaptionX, top + v.checkBoxFrame / 2 - FontHeight(font) / 2, 0);
    }

    public override void DrawArrowPair(Graphics2D g, int value, int x, int y, int spacing, bool leftSet, bool rightSet)
    {
        GameImage[][] a = Images.arrows;
        g.DrawImage(Arrow(a, leftSet ? 1 : 0, 2), x, y, 3);
        g.DrawImage(Arrow(a, rightSet ? 1 : 0, 3), x + spacing + Values.arrowPairGap, y, 3);
    }

    public override void DrawLabel(Graphics2D g, string text, int x, int y, int anchor, bool bold)
    {
        DrawText(bold ? GameCanvas.fontLarge : GameCanvas.fontC10, g, text, x, y, anchor);
    }

    public override int LabelWidth(string text) { return TextWidth(GameCanvas.fontC10, text); }

    public override void DrawBackground(Graphics2D g, int width, int height)
    {
        g.DrawTextureRect(Images.background, 0, 0, width, height, false);
    }

    public override void DrawPanelBackground(Graphics2D g, int width, int height)
    {
        g.DrawTextureRect(ExtendedViewAnchors.PanelBackground, 0, 0, width, height, false);
    }

    public override void DrawMarker(Graphics2D g, int x, int y) { g.DrawImage(ExtendedViewAnchors.Marker, x, y, 3); }

    protected virtual int CentredIconLift() { return 4; }

    public override void DrawCentredIcon(Graphics2D g, int x, int y, int width, int height)
    {
        g.DrawImage(Images.mapIconImage, x + width / 2, y + height / 2 + CentredIconLift(), 3);
    }

    public override void DrawTitleBar(Graphics2D g, string title, string leftText, string rightText)
    {
        int w = GameCanvas.canvasWidth;
        g.SetClip(0, 0, w, GameCanvas.viewHeight);
        (GameCanvas.scene ?? this).DrawPanelBackground(g, w, GameCanvas.viewHeight);
        DrawText(GameCanvas.font1, g, title, w / 2, 2, 2);
        Fill(g, TopBarLineColour, 0, 25, w, ViewBase.LineHeight);
        DrawText(GameCanvas.fontC10, g, leftText, 10, 28, 0);
        DrawText(GameCanvas.fontC10, g, rightText, w - 10, 28, 1);
    }

    // Amounts 0 and 2 of the local player, each followed by its icon.
    public override void DrawStatusLine(Graphics2D g, int x, int y)
    {
        PlayerCharacter player = GameSetup.player;
        if (player == null)
            return;
        ProfileValues v = Values;
        GameFont font = GameCanvas.font1;
        string first = player.Amounts[0].ToString(), second = player.Amounts[2].ToString();
        int w1 = TextWidth(font, first), w2 = TextWidth(font, second), iconY = y + FontHeight(font) / 2;
        SpriteSheet icons = SharedImages.Sheet("icons");
        DrawText(font, g, first, x, y, 0);
        if (icons != null)
            icons.DrawIndexed(0, x + w1 + v.statusIconGap, iconY, 3, g);
        DrawText(font, g, second, x + w1 + v.statusSecondX, y, 0);
        if (icons != null)
            icons.DrawIndexed(1, x + w1 + w2 + v.statusSecondIcon, iconY, 3, g);
    }

    // ---- widget panel

    public override void DrawWidgetPanel(Graphics2D g, int argument, int mode)
    {
        int c = WidgetPanelFrame.Width / 2, t = WidgetPanelFrame.TabRowHeight;
        Fill(g, PanelColour, 8, t + 90, WidgetPanelFrame.Width - 16, 80);
        DrawPanelTabs(g, mode, c - 41, c + 41, t + 45);
        GameFont font = GameCanvas.font3;
        DrawText(font, g, WidgetPanelFrame.Captions[0], c - 42, t + 45 - FontHeight(font) / 2, 2);
        DrawText(font, g, WidgetPanelFrame.Captions[1], c + 42, t + 45 - FontHeight(font) / 2, 2);
        IWidgetPanelOwner owner = WidgetPanelFrame.Owner;
        GameImage[][] a = Images.arrows;
        g.DrawImage(Arrow(a, owner != null && owner.LeftHighlight > 0 ? 1 : 0, 2), c - 90, t + 130, 3);
        g.DrawImage(Arrow(a, owner != null && owner.RightHighlight > 0 ? 1 : 0, 3), c + 90, t + 130, 3);
        if (GameSetup.player != null)
            GameSetup.player.PaintAt(g, c + 1, t + 160, false);
        GameCanvas.ResetClipToView(g);
    }

    // The panel's two tabs: the one of the mode shows frame 1.
    protected void DrawPanelTabs(Graphics2D g, int mode, int leftX, int rightX, int y)
    {
        if (panelSheet == null)
            return;
        panelSheet.DrawFrame(mode == 2 ? 1 : 0, leftX, y, 0, 3, g);
        panelSheet.DrawFrame(mode == 2 ? 0 : 1, rightX, y, 0, 3, g);
    }

    // The panel's four touch boxes (x, y, w, h): tab 1, tab 2, page back,
    // page on.
    protected virtual int[][] PanelBoxes(int centre, int top)
    {
        return new[] {
            new[] { centre - 81, top + 15, 80, 60 }, new[] { centre + 1, top + 15, 80, 60 },
            new[] { centre - 130, top + 90, 80, 80 }, new[] { centre + 50, top + 90, 80, 80 },
        };
    }

    public override int HitWidgetPanel()
    {
        if (!GameCanvas.pointerPressedNow)
            return 0;
        int[][] boxes = PanelBoxes(WidgetPanelFrame.X + WidgetPanelFrame.Width / 2,
                                   WidgetPanelFrame.Y + WidgetPanelFrame.TabRowHeight);
        for (int i = 0; i < 4; i++)
        {
            int[] r = boxes[i];
            if (!GameCanvas.IsPointerInRect(r[0], r[1], r[2], r[3]))
                continue;
            GameCanvas.pointerPressedNow = false;
            IWidgetPanelOwner owner = WidgetPanelFrame.Owner;
            if (owner == null)
                break;
            if (i < 2)
                owner.SelectTab(i + 1);
            else
                owner.StepPage(i == 2 ? -1 : 1);
            break;
        }
        return 0;
    }

    public override void LoadPanelSheet()
    {
        try
        {
            panelSheet = Sheet(Folder + "panelsheet", Values.panelFrameWidth, Values.panelFrameHeight);
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
    }

    // ---- layout of the extended views

    public override void ComputeViewLayout()
    {
        int v = GameCanvas.viewHeight, w = GameCanvas.canvasWidth, c = GameCanvas.halfWidth;
        int offset = ViewRoot.SoftKeyBarOffset, v2 = offset == 0 ? v - 24 : v - offset;
        ExtendedViewAnchors.TableA = Points(c + 5, 5, 0, 5, v / 2, 0, c + 5, v - 50, 0, w - 5, v / 2, 1);
        ExtendedViewAnchors.TableB = Points(c, 2, 3, 10, v / 2, 20, c - 10, v - ViewBase.TopMargin - 75, 3, w - 60, v / 2, 3);
        ExtendedTables(v, w, c, v2, ExtendedViewAnchors.MetricA, ExtendedViewAnchors.MetricB,
                       FontHeight(GameCanvas.font2));
    }

    // The last three tables: the large profile measures up from the
    // extended view's centre point.
    protected virtual void ExtendedTables(int v, int w, int c, int v2, int m1, int m2, int fh)
    {
        int ly = ExtendedViewAnchors.Centre.y;
        ExtendedViewAnchors.TableC = Points(c, m2 / 2, 0, m1, v2 / 2, 0, c, ly - 2 * (m2 / 3), 0, w - m1, v2 / 2, 0);
        ExtendedViewAnchors.TableD = Points(c, 0, 0, m1 / 2, v2 / 2, 0, c, ly - m2 / 3, 0, w - m1 / 2, v2 / 2, 0);
        ExtendedViewAnchors.TableE = Points(c, m2 + 2, 2, m1 + m1 / 2 + 5, v2 / 2 - 10, 0,
                                            c, ly - 2 * (m2 / 3) - m2 / 2 - fh - 1, 2, w - m1 / 2 - m1 - 5, v2 / 2 - 10, 1);
    }

    protected static MapPoint[] Points(params int[] xyz)
    {
        var points = new MapPoint[xyz.Length / 3];
        for (int i = 0; i < points.Length; i++)
            points[i] = new MapPoint(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
        return points;
    }

    // The colour of the map's lower-left ground tile, for the extended views.
    public override void SampleBackgroundColour()
    {
        WorldController world = GameCanvas.world;
        if (world == null || WorldController.GroundTiles == null || WorldController.GroundSheet == null || WorldController.MapWidth < 2 ||
            WorldController.MapHeight < 1)
            return;
        int index = (WorldController.MapHeight - 1) * WorldController.MapWidth + 1;
        if (index >= WorldController.GroundTiles.Length)
            return;
        int tile = WorldController.GroundTiles[index];
        SpriteSheet sheet = WorldController.GroundSheet;
        if (tile == -1 || tile < 0 || sheet.image == null || sheet.rows <= 0)
            return;
        int cell = Values.sampleCell;
        int x = tile / sheet.rows * cell, y = tile % sheet.rows * cell;
        if (x + cell > sheet.image.width || y + cell > sheet.image.height)
            return;
        GameImage part = GameMath.SubImage(x, y, cell, cell, sheet.image);
        if (part == null || part.texture == null)
            return;
        KavraEngine.Color colour = part.texture.GetPixel(0, part.height - 1);
        ExtendedViewAnchors.BackgroundColour = (Channel(colour.r) << 16) | (Channel(colour.g) << 8) | Channel(colour.b);
        ExtendedViewAnchors.ColourIndex = -1;
        KavraEngine.Object.Destroy(part.texture);
    }

    static int Channel(float value) { return Math.Max(0, Math.Min(255, (int)Math.Round(value * 255))); }

    public static string[] CaptionsFirst = { "Chat", "Say", "Shout" }, CaptionsSecond = { "Enter", "Send", "Call" };

    public override void SelectCaption(int index, int value)
    {
        string[] list = DockedInputScreen.Shown ? CaptionsSecond : CaptionsFirst;
        ExtendedViewAnchors.Caption = index >= 0 && index < list.Length ? list[index] : null;
        ExtendedViewAnchors.CaptionValue = value;
    }

    public override void ReloadTexts()
    {
        bool second = SettingsSwitches.LanguageChoice == 1;
        GameCanvas.texts = second ? new TextTablesSetB() : new TextTables();
        (GameCanvas.scene ?? this).LoadTexts(second ? 1 : 0);
    }

    // ---- images loaded on demand

    public override void LoadViewImages(int style)
    {
        ProfileValues v = Values;
        string folder = Folder;
        ExtendedViewAnchors.PortraitSheet = Sheet(folder + "portrait" + Math.Max(0, Math.Min(2, style)),
                                                  v.portraitWidth, v.portraitHeight);
        ExtendedViewAnchors.PanelBackground = GameImage.CreateFromBytesResource(folder + "panelbackground");
        ExtendedViewAnchors.Marker = GameImage.CreateFromBytesResource(folder + "marker");
        int w = GameCanvas.canvasWidth, h = GameCanvas.canvasHeight, bh = WidgetPanel.ButtonHeight;
        ExtendedViewAnchors.PanelCentreX = w / 2;
        ExtendedViewAnchors.PanelY = (h - bh) / 2 + 15;
        ExtendedViewAnchors.PanelWidth = Math.Min(w - v.panelWidthMargin, v.panelWidthMax);
        ExtendedViewAnchors.PanelHeight = Math.Min(h - bh - v.panelHeightMargin, v.panelHeightMax);
    }

    public override void LoadMapImages()
    {
        ProfileImages im = Images;
        ProfileValues v = Values;
        string folder = Folder;
        try
        {
            im.mapButtonSheet = Sheet(folder + "mapbutton", v.mapButtonWidth, v.mapButtonHeight);
            WidgetPanel.ButtonWidth = v.mapButtonWidth;
            im.mapStripImage = GameImage.CreateFromBytesResource(folder + "mapstrip");
            WidgetPanel.ButtonHeight = MapButtonHeight(im.mapStripImage);
            im.mapIconImage = GameImage.CreateFromBytesResource(folder + "mapicon");
            LoadMapFrames(im, folder);
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
    }

    protected virtual int MapButtonHeight(GameImage strip) { return Height(strip); }

    // The frames of the map screens: eight pieces and the three-piece top.
    protected virtual void LoadMapFrames(ProfileImages im, string folder)
    {
        LoadFrameStyle(im, folder, 8);
        LoadFrameTop(im, folder);
    }

    protected static void LoadFrameTop(ProfileImages im, string folder)
    {
        var top = new GameImage[3];
        for (int i = 0; i < 3; i++)
            top[i] = GameImage.CreateFromBytesResource(folder + "frametop" + i);
        im.frameStyle2 = top;
    }

    public override void ReleaseMapImages()
    {
        ProfileImages im = Images;
        im.mapButtonSheet = null;
        im.mapIconImage = null;
        im.frameStyle1 = new GameImage[0];
        im.frameStyle2 = new GameImage[0];
        ExtendedViewAnchors.PanelBackground = null;
    }
}
