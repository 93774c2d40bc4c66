// A strip of command buttons that slides up from the bottom of the view,
// each button painted by its command, the selected one's caption above the
// strip. A quick tap runs its button 5 ticks later, a longer still press on
// release; a release outside after a press outside closes the window.
public class CommandMenuWindow : WindowBase
{
    public const int ShortTapFrames = 4;
    public const int TapDelay = 5;

    static CommandMenuWindow instance;
    // The action menu's icons and button frames (pressed and not).
    public static SpriteSheet iconSheet, buttonSheet;
    // Runs before the selected button when set.
    public static Command pendingOuterCommand;

    public ListWrapper entries = new ListWrapper();
    public ActionCallback pendingAction;
    public bool sliding, busy, expanded;
    public int selected;
    public int stripX, stripY, stripWidth, stripHeight, restY, buttonWidth, buttonHeight;
    public readonly FlingScroller scroll = new FlingScroller();
    public int slideOffset, slideTarget, dropOffset, count, executeDelay;
    public int lastX, moveX;
    public long pressFrame, moveFrame = -1, frameCount;
    public bool tracking, pressOutside, moved, flingAtPress, runAfterSlide;

    public static CommandMenuWindow GetInstance() { return instance ?? (instance = new CommandMenuWindow()); }

    static int Border { get { return ViewRoot.Margin; } }

    public void Open(ListWrapper list, int anchorX, int width, int height)
    {
        CallJournal.Record("CommandMenuWindow.Open", list.Size(), anchorX, width, height);
        if (list == null || list.Size() == 0)
            return;
        int s = S;
        entries = list;
        sliding = true;
        count = list.Size();
        dropOffset = GameCanvas.viewHeight;
        expanded = true;
        busy = false;
        buttonWidth = System.Math.Max(1, width);
        buttonHeight = height;
        stripWidth = System.Math.Min(count * buttonWidth + 2 * Border + 2, GameCanvas.canvasWidth);
        stripX = System.Math.Max(0, anchorX - stripWidth / 2);
        stripHeight = buttonHeight + Border / 2;
        bool hub = GameCanvas.currentScreen != null && GameCanvas.currentScreen == HubScreen.Existing();
        if (!hub)
            ActionMenuView.anchorPoint = null;
        MapPoint anchor = ActionMenuView.anchorPoint;
        if (anchor != null)
        {
            stripY = anchor.y + ViewRoot.FontHeightC + Border;
            if (stripY + stripHeight > GameCanvas.viewHeight)
                stripY = anchor.y - GameCanvas.clipExtraHeight - stripHeight - 2 * Border;
        }
        else
        {
            PlayerCharacter player = GameSetup.player;
            float py = player != null ? player.Y * s * (hub ? ViewRoot.Zoom : 1f) : 0f;
            int y = (int)(py - MapCamera.Y) - stripHeight - 2 * Border;
            if (ViewRoot.Zoom == 2f)
                y -= 20;
            stripY = System.Math.Max(y, Border + 10 + ViewRoot.FontHeightA);
        }
        if (GameCanvas.currentScreen != null && GameCanvas.currentScreen == RoomScreen.current)
            stripY = GameCanvas.canvasHeight - stripHeight - 30 * s;
        restY = stripY;
        selected = ((selected % count) + count) % count;
        scroll.Reset();
        scroll.Max = System.Math.Max(0, count * buttonWidth + 2 * Border - stripWidth + 4);
        slideOffset = slideTarget = 0;
        executeDelay = 0;
        tracking = pressOutside = runAfterSlide = false;
        GameCanvas.stripOffset = 0;
        Open();
    }

    public override void OnCommandId(sbyte id)
    {
        if (id == 0)
        {
            RunSelected();
        }
        else if (id == 1)
        {
            CloseWindow();
            if (pendingAction != null)
                pendingAction.Run();
        }
    }

    public void RunSelected()
    {
        GameCanvas.stripOffset = 0;
        slideOffset = slideTarget = 0;
        runAfterSlide = false;
        Command outer = pendingOuterCommand;
        if (outer != null)
        {
            if (outer.action != null)
                outer.action.Run();
            else if (outer.listener != null)
                outer.listener.OnListenerCommand(outer.id, outer.subId);
            else
                OnCommandId(outer.id);
        }
        if (selected < 0 || selected >= entries.Size())
            return;
        var chosen = (Command)entries.ElementAt(selected);
        if (chosen.action != null)
            chosen.action.Run();
        else if (chosen.listener != null)
            chosen.listener.OnListenerCommand(chosen.id, chosen.subId);
        else if (GameCanvas.currentScreen != null)
            GameCanvas.currentScreen.OnSecondaryCommandId(chosen.id);
    }

    // The button under the pointer is chosen: the open strip closes and
    // runs it; a collapsed one slides out first.
    public void TapAt()
    {
        int index = expanded ? (GameCanvas.pointerX - stripX - Border - 1 + WindowScroll.Pos(scroll)) / buttonWidth
                             : (GameCanvas.pointerY - stripY) / System.Math.Max(1, buttonHeight);
        if (index >= 0 && index < count)
            selected = index;
        if (expanded)
        {
            expanded = busy = false;
            CloseWindow();
            RunSelected();
        }
        else
        {
            slideTarget = -stripWidth;
            runAfterSlide = true;
        }
    }

    public void Close()
    {
        if (busy)
            return;
        expanded = busy = false;
        CloseWindow();
        if (pendingAction != null)
            pendingAction.Run();
        slideOffset = slideTarget = 0;
        GameCanvas.stripOffset = 0;
    }

    bool InBox()
    {
        return GameCanvas.IsPointerInRect(stripX - 2, stripY + ViewRoot.SoftKeyBarOffset - 7, stripWidth + 4,
                                          stripHeight + 15);
    }

    public override void StepA()
    {
        if (busy)
            return;
        int s = S;
        frameCount++;
        if (GameCanvas.pointerPressedNow)
        {
            if (InBox())
            {
                GameCanvas.pointerPressedNow = false;
                tracking = true;
                lastX = GameCanvas.pressX;
                pressFrame = frameCount;
                flingAtPress = scroll.Velocity != 0f;
                scroll.Anchor = scroll.Target;
                moved = false;
            }
            else
            {
                pressOutside = true;
            }
        }
        if (tracking)
        {
            long held = frameCount - pressFrame;
            int d = lastX - GameCanvas.pointerX;
            lastX = GameCanvas.pointerX;
            if (GameCanvas.pointerDown)
            {
                moveX = GameCanvas.pointerX;
                moveFrame = frameCount;
                scroll.Velocity = 0f;
                if (System.Math.Abs(GameCanvas.pointerX - GameCanvas.pressX) >= 10 * s)
                    moved = true;
                else if (held > 3 && held < 8 && !flingAtPress)
                    moved = false;
                scroll.FollowHalf(d);
            }
            else if (GameCanvas.pointerReleasedNow)
            {
                tracking = false;
                GameCanvas.pointerReleasedNow = false;
                if (InBox())
                {
                    WindowScroll.StartFling(scroll, moveX, moveFrame, GameCanvas.pointerX, frameCount);
                    moveFrame = -1;
                    if (held <= ShortTapFrames)
                        executeDelay = TapDelay;
                    else if (!moved)
                        TapAt();
                }
                else
                {
                    Close();
                }
            }
        }
        else if (GameCanvas.pointerReleasedNow && pressOutside)
        {
            pressOutside = false;
            GameCanvas.pointerReleasedNow = false;
            Close();
        }
    }

    public override void StepB()
    {
        if (executeDelay > 0 && --executeDelay == 0)
            TapAt();
        dropOffset /= 2;
        if (dropOffset == 0)
            sliding = slideOffset != slideTarget;
        if (slideOffset != slideTarget && !expanded)
        {
            int step = (slideTarget - slideOffset) / 3;
            if (step == 0)
            {
                slideOffset = slideTarget;
                sliding = false;
                if (runAfterSlide)
                    RunSelected();
            }
            else
            {
                slideOffset += step;
            }
            GameCanvas.stripOffset = slideOffset;
        }
        WindowScroll.ListStep(scroll, stripWidth / 2, stripWidth / 2, tracking, false);
    }

    public override void PaintSecondary(Graphics2D g)
    {
        int s = S;
        GameCanvas.ResetClipToView(g);
        SceneContract scene = GameCanvas.scene;
        if (scene != null && (GameCanvas.currentScreen == null ||
                              GameCanvas.currentScreen != ActionMenuView.GetInstance()))
            scene.DrawDimOverlay(g);
        g.Translate(0, dropOffset);
        if (scene != null)
            scene.DrawWindow(g, stripX, stripY, stripWidth, stripHeight + 3 * s, -1, false);
        g.Translate(stripX + Border + 1, stripY);
        g.SetClip(0, 0, stripWidth - 2 * Border - 2, stripHeight);
        int offset = WindowScroll.Pos(scroll);
        g.Translate(-offset, 0);
        if (!sliding)
        {
            g.SetColor(0xFFFFFF);
            g.FillRect(selected * buttonWidth + 4 * s, stripHeight / 2 + 4 * s - buttonHeight / 2,
                       buttonWidth - 8 * s, buttonHeight - 4 * s);
        }
        int first = System.Math.Max(0, offset / buttonWidth);
        int last = System.Math.Min(count, first + stripWidth / buttonWidth + 2);
        for (int i = first; i < last; i++)
            ((Command)entries.ElementAt(i)).DrawIcon(g, i * buttonWidth + buttonWidth / 2, buttonHeight / 2 + 4 * s);
        GameCanvas.ResetClipToView(g);
        g.Translate(0, dropOffset);
        GameFont font = GameCanvas.fontGold;
        if (font != null && selected >= 0 && selected < count)
        {
            string caption = ((Command)entries.ElementAt(selected)).caption ?? "";
            int cx = stripX + Border + 1 + selected * buttonWidth + buttonWidth / 2 - offset;
            if (count * buttonWidth + 2 * Border + 2 > GameCanvas.canvasWidth && GameCanvas.font1 != null)
            {
                int half = GameCanvas.font1.StringWidth(caption) / 2;
                cx = System.Math.Max(cx, 15 + half);
                cx = System.Math.Min(cx, GameCanvas.canvasWidth - 15 - half);
            }
            font.DrawString(g, caption, cx, stripY - 3 * s - ViewRoot.FontHeightD, 2);
        }
        GameCanvas.ResetClipToView(g);
    }
}
