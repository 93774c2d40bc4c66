// A player's card on the list screen: the answer to the player-details
// request. Five stat rows, the figure in its portrait frame with the
// companion under it, and three rows of paired bars.
public partial class MapScreen
{
    public static readonly string[] CardTabTitles = { "Card", "Wearing" };

    // Reply -22 while the card was asked for.
    public void ShowPlayerCard(PlayerCharacter player, PlayerCharacter companion, string companionName,
                               short companionIcon, sbyte companionValueA, sbyte companionValueB, string caption,
                               short value)
    {
        // The card takes its size from the list screen's panel.
        ListScreen list = ListScreen.GetInstance();
        var card = new PlayerCardItem("", new EmptyCardAction(), player, companion, companionName, companionValueA,
                                      companionValueB, companionIcon);
        var pages = new ListWrapper();
        pages.AddElement(card);
        pages.AddElement(null);
        if (GameCanvas.currentScreen != list)
            list.Show();
        // The card is a page of its own; the worn items a list.
        list.Open(CardTabTitles, new[] { null, WornItemCommands(player, false, false) }, pages, null);
        var entry = new Command(caption, new CardEntryAction(value));
        list.SetTabLeftCommand(entry, 0);
        if (!string.IsNullOrEmpty(caption))
        {
            list.leftCommand = entry;
            ListScreen.ActionButton = entry;
        }
        else
            ListScreen.ActionButton = null;
        GameCanvas.EndWaiting();
    }
}

public partial class ListScreen
{
    public const string WearTrackName = "weartrack", WearFillName = "wearfill", WearCapsName = "wearcaps";

    // The condition bar's track and middle, and its two end caps (a sheet of
    // two frames, one above the other), loaded on first use.
    static GameImage[] wearImages;
    static SpriteSheet wearCaps;

    public static GameImage WearImage(int i)
    {
        LoadWear();
        return wearImages[i];
    }

    public static SpriteSheet WearCaps
    {
        get
        {
            LoadWear();
            return wearCaps;
        }
    }

    static void LoadWear()
    {
        if (wearImages != null)
            return;
        string prefix = TextTables.ImageFolder(GameCanvas.uiScale);
        wearImages = new[] { PlayerCardItem.Load(prefix + WearTrackName), PlayerCardItem.Load(prefix + WearFillName) };
        GameImage caps = PlayerCardItem.Load(prefix + WearCapsName);
        wearCaps = caps == null ? null : new SpriteSheet(caps, caps.width, caps.height / 2);
    }

    public static void ResetWear()
    {
        wearImages = null;
        wearCaps = null;
    }

    // The bar's images set directly (a data folder without them draws none).
    public static void SetWear(GameImage track, GameImage middle, SpriteSheet caps)
    {
        wearImages = new[] { track, middle };
        wearCaps = caps;
    }

    // The command whose place a card sets (null: none).
    public static Command ActionButton;

    // The card area: the panel below its tab row; the card's own bar
    // section leaves the room of its bottom frame.
    public static int CardX { get { return PanelX; } }
    public static int CardY { get { return PanelY + TabHeight; } }
    public static int CardWidth { get { return PanelWidth; } }
    public static int CardHeight { get { return PanelHeight - TabHeight / 2; } }
    // The panel's tab row, also before the panel first opens.
    static int TabHeight { get { return 40 * ViewRoot.Scale; } }
}

public partial class PlayerCharacter
{
    // The card's rank (-1: none) and the percentage shown with a rank.
    public short RankValue = -1;
    public sbyte AltPercentValue;
}

public class PlayerCardItem : Command
{
    public const string CompanionFrameName = "cardframe", PortraitName = "cardportrait", BarName = "cardbar";
    public const string RankPrefix = "#", ValueOpen = " (", ValueClose = "%)";
    // The left labels of the three bar rows, then the right ones.
    public static readonly string[] CardLabels = { "Level ", "Style", "Charm", "Friends", "Wins", "Fame" };
    public const int SeparatorDark = 0x00718C, SeparatorLight = 0xBAFFF8;

    public GameImage[] statIcons;
    public GameImage[] barImages = new GameImage[3];
    public GameImage companionFrame, portraitFrame;
    public PlayerCharacter player;
    public Actor companion;
    public string companionName;
    public int width, height, barsTop, rowHeight, labelWidth, valueWidth, portraitTop;
    public sbyte companionValueA, companionValueB;
    public int companionIcon;
    readonly string[] leftLabels = new string[3];

    public PlayerCardItem(string caption, ActionCallback action, PlayerCharacter player, Actor companion,
                          string companionName, sbyte companionValueA, sbyte companionValueB, short companionIcon)
        : base(caption, action)
    {
        int s = ViewRoot.Scale;
        portraitTop = 25 * s;
        this.player = player;
        player.Facing = Actor.FacingRight;
        this.companion = companion;
        this.companionIcon = companionIcon;
        this.companionName = companionName ?? "";
        this.companionValueA = companionValueA;
        this.companionValueB = companionValueB;
        width = ListScreen.CardWidth;
        height = ListScreen.CardHeight;
        LoadImages();
        rowHeight = Height(barImages[2]) + 10 * s;
        barsTop = height - (3 * rowHeight + (s == 1 ? 48 : 84));
        for (int i = 0; i < 3; i++)
            leftLabels[i] = i == 0 ? (player.RankValue != -1 ? RankPrefix + player.RankValue : CardLabels[0] + player.Level)
                                   : CardLabels[i];
        int widest = 0;
        foreach (string label in leftLabels)
            widest = System.Math.Max(widest, TextWidth(Small, label));
        labelWidth = widest - 4 * s;
        valueWidth = 0;
        for (int i = 2; i <= 4; i++)
            valueWidth = System.Math.Max(valueWidth, TextWidth(Small, Compare(i).ToString()));
    }

    void LoadImages()
    {
        string prefix = TextTables.ImageFolder(GameCanvas.uiScale);
        statIcons = StatIcons.GetInstance().icons;
        companionFrame = Load(prefix + CompanionFrameName);
        portraitFrame = Load(prefix + PortraitName);
        for (int i = 0; i < barImages.Length; i++)
            barImages[i] = Load(prefix + BarName + i);
    }

    public static GameImage Load(string name)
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

    static GameFont Small { get { return GameCanvas.fontE17 ?? GameCanvas.font1; } }
    static GameFont Main { get { return GameCanvas.fontLarge ?? GameCanvas.font1; } }
    static int Width(GameImage image) { return image == null ? 0 : image.width; }
    static int Height(GameImage image) { return image == null ? 0 : image.height; }
    static int TextWidth(GameFont font, string text) { return font == null ? 0 : font.StringWidth(text); }
    static int FontHeight(GameFont font) { return font == null ? 0 : font.Height(); }

    // The player's compared values; a player without them shows zeros.
    int Compare(int i) { return player.stats != null && i < player.stats.Length ? player.stats[i] : 0; }
    int Stat(int i) { return player.Amounts != null && i < player.Amounts.Length ? player.Amounts[i] : 0; }
    int LeftValue(int row) { return row == 0 ? (player.RankValue != -1 ? player.AltPercentValue : player.LevelProgress) : Compare(row - 1); }

    static void Image(Graphics2D g, GameImage image, int x, int y, int anchor)
    {
        if (image != null)
            g.DrawImage(image, x, y, anchor);
    }

    static void Text(Graphics2D g, GameFont font, string text, int x, int y, int anchor)
    {
        if (font != null)
            font.DrawString(g, text, x, y, anchor);
    }

    public override void DrawIcon(Graphics2D g, int x, int y)
    {
        int s = ViewRoot.Scale;
        float startX = g.translateX, startY = g.translateY;
        // The list screen paints its pages from its grid's corner; the card
        // stands in its own area, whose corner is (8, 40) × s above and left
        // of the card's drawing origin.
        GridScroller grid = GameCanvas.worldAgent;
        if (grid != null)
            g.Translate(ListScreen.CardX + 8 * s - grid.OriginX, ListScreen.CardY + 40 * s - grid.OriginY);
        g.Translate(-8 * s, -40 * s);
        g.SetClip(0, 0, width, height);
        PaintStats(g, s);
        PaintPortrait(g, s);
        g.Translate(0, BarSectionTop(s));
        PaintBars(g, s);
        g.Translate(startX - g.translateX, startY - g.translateY);
    }

    void PaintStats(Graphics2D g, int s)
    {
        int step = 23 * s;
        int iconX = 16 * s + step / 2;
        int[] icons = { 0, 1, 4, 2, 3 };
        string[] texts = { Stat(0).ToString(), Stat(2).ToString(), player.ThirdAmount.ToString(), Stat(3).ToString(),
                           player.Level + ValueOpen + player.LevelProgress + ValueClose };
        GameFont font = Main;
        for (int k = 0; k < 5; k++)
        {
            int centre = 20 * s + step / 2 + k * step;
            Image(g, statIcons[icons[k]], iconX, centre, 3);
            Text(g, font, texts[k], 16 * s + step, centre - FontHeight(font) / 2, 0);
        }
    }

    void PaintPortrait(Graphics2D g, int s)
    {
        int pw = Width(portraitFrame), ph = Height(portraitFrame);
        Image(g, portraitFrame, width - pw - 20 * s, portraitTop + 3 * s, 0);
        player.PaintPortrait(g, width - pw + 10 * s, portraitTop + ph - 10 * s);
        if (companion == null)
            return;
        int cw = Width(companionFrame), ch = Height(companionFrame);
        int cx = width - pw / 2 - 20 * s;
        int bottom = portraitTop + ph - 5 * s - ch / 2;
        Image(g, companionFrame, width - 40 * s - cw / 2, portraitTop + ph - 10 * s - ch / 2, 3);
        companion.PaintAt(g, width - 30 * s - cw / 2, portraitTop + ph - 10 * s, false);
        GameFont font = Small;
        Text(g, font, companionName, cx, bottom - 11 * s - FontHeight(font), 2);
        CatalogueManagerA.DrawIcon(g, (short)companionIcon, cx, bottom, 3);
        Text(g, font, companionValueA + ValueOpen + companionValueB + ValueClose,
             cx + TextWidth(font, ValueClose) / 2, bottom + 10 * s, 2);
    }

    void PaintBars(Graphics2D g, int s)
    {
        g.SetColor(SeparatorDark);
        g.FillRect(20 * s, 0, width - 40 * s, 1);
        g.SetColor(SeparatorLight);
        g.FillRect(20 * s, 1, width - 40 * s, 1);
        int top = (height - barsTop - WidgetPanel.TabRowHeight - 3 * rowHeight) / 2 - 2;
        int tw = Width(barImages[2]);
        int lx = 20 * s + labelWidth + tw / 2;
        // The right column (label, bar, value) ends 20 × s inside the card;
        // on a narrow card it moves right, up to that margin, to clear the
        // left values.
        int right = width - 20 * s + RightColumnShift(s);
        int rx = right - valueWidth - tw / 2;
        GameFont font = Small;
        int fh = FontHeight(font);
        for (int i = 0; i < 3; i++)
        {
            int m = Middle(top, i);
            Image(g, barImages[2], lx, m, 3);
            Image(g, barImages[2], rx, m, 3);
            Text(g, font, leftLabels[i], 20 * s + labelWidth - 2 * s, m - fh / 2 - 2 * s, 1);
            Text(g, font, CardLabels[i + 3], right - valueWidth - tw - 2 * s, m - fh / 2 - 2 * s, 1);
            Text(g, font, LeftValue(i).ToString(), 20 * s + labelWidth + tw + 2 * s,
                 m - fh / 2 - (i == 0 ? 3 : 2) * s, 0);
            Text(g, font, Compare(i + 2).ToString(), right - valueWidth + 2 * s, m - fh / 2 - 2 * s, 0);
        }
        int d = s == 2 ? 1 : 0;
        int fw = Width(barImages[1]);
        for (int i = 0; i < 3; i++)
        {
            int m = Middle(top, i);
            g.SetClip(20 * s + labelWidth + 1, top + i * rowHeight, FillWidth(fw, LeftValue(i)), rowHeight);
            Image(g, barImages[1], lx + 1, m - d, 3);
            g.SetClip(right - valueWidth - tw + 2, top + i * rowHeight, FillWidth(fw, Compare(i + 2)), rowHeight);
            Image(g, barImages[1], rx + 1, m - d, 3);
        }
        g.SetClip(0, 0, width, height - WidgetPanel.TabRowHeight - barsTop);
        for (int i = 0; i < 3; i++)
        {
            int m = Middle(top, i);
            Image(g, barImages[0], lx + 1, m - 2 * s, 3);
            Image(g, barImages[0], rx + 1, m - 2 * s, 3);
        }
    }

    // How far the right column moves right so that its widest label starts
    // 4 × s after the widest left value (at most to 2 × s from the edge).
    public int RightColumnShift(int s)
    {
        GameFont font = Small;
        int tw = Width(barImages[2]), leftValues = 0, rightLabels = 0;
        for (int i = 0; i < 3; i++)
        {
            leftValues = System.Math.Max(leftValues, TextWidth(font, LeftValue(i).ToString()));
            rightLabels = System.Math.Max(rightLabels, TextWidth(font, CardLabels[i + 3]));
        }
        int leftEnd = 20 * s + labelWidth + tw + 2 * s + leftValues;
        int rightStart = width - 20 * s - valueWidth - tw - 2 * s - rightLabels;
        return System.Math.Max(0, System.Math.Min(leftEnd + 4 * s - rightStart, 18 * s));
    }

    public string LeftLabel(int row) { return leftLabels[row]; }

    int Middle(int top, int row) { return top + rowHeight / 2 + row * rowHeight; }

    // The part of the fill a percentage shows.
    public static int FillWidth(int fullWidth, int percent) { return GameMath.PercentOf(fullWidth, percent); }

    // Places the list screen's action button under the portrait. A full
    // button's height and 20 pixels below the portrait would put it on the
    // bar rows (Friends, Wins): it is raised to end above the bar section,
    // yet never onto the portrait.
    public override void Hook()
    {
        Command button = ListScreen.ActionButton;
        if (button == null)
            return;
        int s = ViewRoot.Scale;
        button.x = ListScreen.CardX + width - Width(portraitFrame) / 2 - 20 * s;
        button.y = ListScreen.CardY + ActionButtonTop(s);
    }

    // The action button's top edge in card coordinates.
    public int ActionButtonTop(int s)
    {
        int underPortrait = portraitTop + 3 * s + Height(portraitFrame);
        int aboveBars = BarSectionTop(s) - WidgetPanel.ButtonHeight - 2 * s;
        int top = System.Math.Min(portraitTop + Height(portraitFrame) + WidgetPanel.ButtonHeight + 20, aboveBars);
        return System.Math.Max(top, underPortrait);
    }

    // Where the bar section's separator lies in card coordinates.
    public int BarSectionTop(int s) { return s == 1 ? barsTop + 10 : barsTop; }
}

// Asks for the card's entry with no player aimed at, and closes the list.
public class CardEntryAction : ActionCallback
{
    public readonly short value;

    public CardEntryAction(short value) { this.value = value; }

    public void Run()
    {
        RequestService.GetInstance().RequestMinus83(value, -1);
        ListScreen.GetInstance().Close();
        GameCanvas.ShowWaitingDefault();
    }
}

// Choosing the card itself does nothing.
public class EmptyCardAction : ActionCallback
{
    public void Run() {}
}
