// The one tab panel of the game: a window with a row of tabs (labels or icon
// pairs), a title that scrolls when it is too wide for its tab, an optional
// close button and per-tab badges. The owning screen opens it, polls its
// touches and steps its title once per frame, and paints it from its own
// paint; the display profile draws it from the panel's fields.
public class WidgetPanel
{
    public const sbyte NoClose = -1, CloseShown = 0, ClosePressed = 5;
    // Labels of 11 characters or more are cut to 10 and this.
    public const int LabelLimit = 10;
    public const string Ellipsis = "...";
    // The icon pair's image names: folder, icon id, then one of these.
    public const string IconNormalPart = "tabicon", IconSelectedPart = "tabiconselected";

    public static WidgetPanel Instance;
    public static int[] Palette = new int[0];
    public static sbyte TabRowHeight;
    public static int ButtonWidth, ButtonHeight;
    // The shared button pictures: [pressed ? 1 : 0][kind].
    public static GameImage[][] ButtonImages;
    public static int FirstTabOffset;
    public static int TabPitch;
    public static float ScrollTarget, ScrollPosition, ScrollLimit;

    public int[] badgeValues = new int[0];
    public int[] badgePhases = new int[0];
    public string title = "";
    public string[] labels;
    // Per tab: the normal icon, then the selected one.
    public GameImage[][] icons;
    public int height, width, x, y;
    public int tabCount, tabWidth, tabStep, selected, visibleTabs;
    public sbyte closeState = NoClose;
    public sbyte titleOffset;
    public int titleWidth;
    public bool styleFlagA, styleFlagB;
    public int marqueeCounter;
    public int lastPointerX;
    public int pressedTab = -1;
    public float scrollAtPress;
    public bool tracking;

    // What the display profile draws, refilled by each paint.
    readonly TabBarState bar = new TabBarState();

    public WidgetPanel()
    {
        tabStep = 30;
        pressedTab = -1;
        TabRowHeight = (sbyte)(40 * ViewRoot.Scale);
    }

    public static WidgetPanel GetInstance()
    {
        return Instance ?? (Instance = new WidgetPanel());
    }

    public static WidgetPanel Existing()
    {
        return Instance;
    }

    public static void ResetStatics()
    {
        Instance = null;
        Palette = new int[0];
        TabRowHeight = 0;
        FirstTabOffset = TabPitch = 0;
        ScrollTarget = ScrollPosition = ScrollLimit = 0f;
    }

    // The canvas's resize: the panel stays centred.
    public void Layout()
    {
        Centre();
    }

    static GameFont TitleFont { get { return GameCanvas.fontLarge; } }

    static int Width(GameFont font, string text)
    {
        return font == null || text == null ? 0 : font.StringWidth(text);
    }

    public void Open(string title, int width, int height, int count, sbyte closeState, string[] labels, sbyte[] iconIds)
    {
        int s = ViewRoot.Scale;
        selected = 0;
        styleFlagA = styleFlagB = false;
        icons = null;
        shownIcons = null;
        if (count < 0)
            count = 0;
        if (iconIds != null)
        {
            string folder = TextTables.ImageFolder(GameCanvas.uiScale);
            icons = new GameImage[count][];
            for (int i = 0; i < count && i < iconIds.Length; i++)
                icons[i] = new[] { LoadIcon(folder + iconIds[i] + IconNormalPart),
                                   LoadIcon(folder + iconIds[i] + IconSelectedPart) };
        }
        tabStep = 70 * s;
        this.width = width;
        this.height = height;
        tabCount = count;
        this.closeState = closeState;
        this.labels = null;
        tabWidth = 0;
        if (labels != null)
        {
            this.labels = new string[labels.Length];
            int widest = 0;
            for (int i = 0; i < labels.Length; i++)
            {
                string label = labels[i] ?? "";
                if (label.Length > LabelLimit)
                    label = label.Substring(0, LabelLimit) + Ellipsis;
                this.labels[i] = label;
                int w = Width(GameCanvas.fontLarge, label);
                if (w > widest)
                    widest = w;
            }
            tabWidth = ClampTabWidth(widest + 12 * s, s);
            SetTitle(this.labels.Length > 0 ? this.labels[0] : "");
        }
        else
        {
            SetTitle(title ?? "");
            tabWidth = ClampTabWidth(titleWidth + 12 * s, s);
        }
        if (iconIds != null)
            tabWidth = 55 * s;
        FirstTabOffset = 12 * s;
        TabPitch = tabWidth + 10 * s;
        Centre();
        AllocateBadges(count);
        visibleTabs = tabStep > 0 ? (width - tabWidth) / tabStep : 0;
        ScrollLimit = 0f;
        if (this.labels != null)
        {
            float limit = count * tabStep - (width - 30 * s) + tabStep;
            ScrollLimit = limit < 0f ? 0f : limit;
            if (ScrollLimit < ScrollPosition)
                ScrollTarget = ScrollPosition = ScrollLimit;
        }
        else
        {
            ScrollTarget = ScrollPosition = 0f;
        }
    }

    static int ClampTabWidth(int w, int s)
    {
        return w < 65 * s ? 65 * s : w > 100 * s ? 100 * s : w;
    }

    static GameImage LoadIcon(string name)
    {
        try
        {
            return GameImage.CreateFromBytesResource(name);
        }
        catch (System.Exception e)
        {
            RuntimeUtil.LogException(e);
            return null;
        }
    }

    public void SetTitle(string text)
    {
        title = text ?? "";
        titleWidth = Width(TitleFont, title);
    }

    public void Centre()
    {
        x = GameCanvas.halfWidth - width / 2;
        int keyboard = KavraEngine.TouchScreenKeyboard.visible ? 10 : 0;
        y = (GameCanvas.canvasHeight - keyboard) / 2 - height / 2;
    }

    public void SelectTab(string text, int index)
    {
        if (index >= 0 && index < badgeValues.Length)
            badgeValues[index] = 0;
        SetTitle(text);
        selected = index;
    }

    public void SetBadge(int value, int index)
    {
        if (index == selected || index < 0 || index >= badgeValues.Length)
            return;
        badgeValues[index] = value;
        badgePhases[index] = GameMath.Random(20);
    }

    public void AllocateBadges(int count)
    {
        if (count < 0)
            count = 0;
        badgeValues = new int[count];
        badgePhases = new int[count];
        tabCount = count;
    }

    public void ScrollTo(int index)
    {
        int s = ViewRoot.Scale;
        int e = styleFlagA ? 29 * s : 0;
        selected = index;
        float p = x - ScrollPosition + e + index * tabStep;
        if (p <= 0f)
            ScrollTarget = x + e + index * tabStep;
        if (x - ScrollTarget + e + index * tabStep >= width - 30 * s - tabWidth)
            ScrollTarget = x + e + index * tabStep - (width - 30 * s - tabWidth);
    }

    // One step of the title marquee: one pixel a frame, a pause of 20 frames
    // at the end, a jump back and about 20 more before it scrolls again.
    public void AnimateTitle()
    {
        int s = ViewRoot.Scale;
        if (titleWidth <= tabWidth - 15 * s)
            return;
        int m = titleOffset + titleWidth / 2;
        int h = (tabWidth - 15 * s) / 2;
        if (m > h)
        {
            if (marqueeCounter == 0 || marqueeCounter == 40)
            {
                marqueeCounter = 40;
                titleOffset = (sbyte)(titleOffset - 1);
            }
            else
            {
                marqueeCounter -= 1;
            }
        }
        else
        {
            if (marqueeCounter == 20)
                titleOffset = (sbyte)(-titleOffset);
            marqueeCounter -= 1;
        }
    }

    public bool InCloseSquare()
    {
        int s = ViewRoot.Scale;
        return GameCanvas.IsPointerInRect(x + width + 5 - 25 * s, y + TabRowHeight - 6 - 17 * s, 40 * s, 40 * s);
    }

    // One frame of touch handling: the change of the selected tab (new minus
    // old) when a tap chose another tab, else 0.
    public int PollTouch()
    {
        int s = ViewRoot.Scale;
        if (GameCanvas.pointerPressedNow)
        {
            if (closeState != NoClose && InCloseSquare())
            {
                GameCanvas.pointerPressedNow = false;
                tracking = true;
                closeState = ClosePressed;
            }
            else
            {
                for (int i = 0; i < tabCount; i++)
                {
                    if (!GameCanvas.IsPointerInRect(x + FirstTabOffset + i * TabPitch, y, TabPitch, TabRowHeight))
                        continue;
                    GameCanvas.pointerPressedNow = false;
                    lastPointerX = GameCanvas.pressX;
                    scrollAtPress = ScrollTarget;
                    tracking = true;
                    pressedTab = i;
                    break;
                }
            }
        }
        if (!tracking)
            return 0;
        int dx = lastPointerX - GameCanvas.pointerX;
        lastPointerX = GameCanvas.pointerX;
        if (GameCanvas.pointerDown)
        {
            if (closeState == ClosePressed)
            {
                if (!InCloseSquare())
                    closeState = CloseShown;
            }
            else if (pressedTab >= 0)
            {
                ScrollTarget = scrollAtPress + dx / 2;
                scrollAtPress = ScrollTarget;
                ScrollPosition = ScrollTarget;
            }
        }
        if (!GameCanvas.pointerReleasedNow)
            return 0;
        tracking = false;
        if (closeState == ClosePressed)
        {
            closeState = CloseShown;
            GameCanvas.pointerReleasedNow = false;
            if (GameCanvas.currentScreen != null)
                GameCanvas.currentScreen.OnPanelClosed();
            return 0;
        }
        if (pressedTab >= 0 && System.Math.Abs(GameCanvas.pointerX - GameCanvas.pressX) <= 10 * s &&
            pressedTab != selected)
        {
            int old = selected;
            selected = pressedTab;
            return selected - old;
        }
        pressedTab = -1;
        GameCanvas.pointerReleasedNow = false;
        return 0;
    }

    public void Paint(Graphics2D g)
    {
        bar.x = x;
        bar.y = y;
        bar.height = height;
        bar.width = width;
        bar.selected = selected;
        bar.tabWidth = tabWidth;
        bar.rowHeight = TabRowHeight;
        bar.tabCount = tabCount;
        bar.title = title;
        bar.closeFrame = closeState == NoClose ? -1 : closeState / 3;
        bar.titleOffset = titleOffset;
        bar.flat = styleFlagB;
        bar.labels = labels;
        bar.iconPairs = IconPairs();
        if (GameCanvas.scene != null)
            GameCanvas.scene.DrawTabBar(g, bar);
        GameCanvas.ResetClipToView(g);
    }

    // The profile takes the selected look first.
    GameImage[][] shownIcons;
    GameImage[][] IconPairs()
    {
        if (icons == null)
            return null;
        if (shownIcons == null || shownIcons.Length != icons.Length)
        {
            shownIcons = new GameImage[icons.Length][];
            for (int i = 0; i < icons.Length; i++)
                shownIcons[i] = icons[i] == null ? null : new[] { icons[i][1], icons[i][0] };
        }
        return shownIcons;
    }

    public static void FillColourRect(int x, int y, int width, int height, int colour, Graphics2D g)
    {
        g.SetColor(colour);
        g.FillRect(x, y, width, height);
    }
}
