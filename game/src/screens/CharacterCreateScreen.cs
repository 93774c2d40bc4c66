// The screen on which a new player chooses the character's look before first
// entering the world: the figure on the map, two gender buttons and two
// style arrows in the widget panel, and a confirming soft key that sends the
// chosen items (-35). It also handles the replies of a new account: -35
// (accepted or not) and -30 (the account to store and log in with).
public class CharacterCreateScreen : ViewBase
{
    public const short FixedItemA = 4, FixedItemB = 0;
    public const int IdleTicks = 50, ArrowLitTicks = 5, BusyState = 10;
    public const string WaitingSuffix = "...";
    // The catalogue's body parts offered here.
    public const sbyte PartA = 50, PartB = 20, PartC = 10;

    static CharacterCreateScreen instance;

    public ListWrapper partList50 = new ListWrapper(), partList20 = new ListWrapper(), partList10 = new ListWrapper();
    public sbyte gender = 1;
    public int styleChosen, styleIndex, leftArrowLit, rightArrowLit, idleCounter;
    // Set while the screen registers a new account.
    public bool registering;

    public static CharacterCreateScreen GetInstance() { return instance ?? (instance = new CharacterCreateScreen()); }
    public static CharacterCreateScreen Existing() { return instance; }
    public static void ResetStatics() { instance = null; }

    static int S { get { return ViewRoot.Scale < 1 ? 1 : ViewRoot.Scale; } }
    static PlayerCharacter Player { get { return GameSetup.player; } }

    // What the creator reads of a catalogue item: its body part, its gender
    // (0 both) and whether it is never offered. Part and gender are the bytes
    // the shops read as kind and gender.
    public static sbyte PartOf(ObjectTemplate t) { return t == null ? (sbyte)0 : t.Layer; }
    public static sbyte GenderOf(ObjectTemplate t) { return t == null ? (sbyte)0 : t.Gender; }
    public static bool Excluded(ObjectTemplate t)
    {
        var figure = t as FigureTemplate;
        return figure != null && figure.figureStyle != 0;
    }

    ListWrapper ListOf(sbyte part)
    {
        return part == PartA ? partList50 : part == PartB ? partList20 : part == PartC ? partList10 : null;
    }

    public void RebuildLists()
    {
        Player.Gender = gender;
        partList50 = new ListWrapper();
        partList20 = new ListWrapper();
        partList10 = new ListWrapper();
        ObjectTemplate[] all = CatalogueManagerA.templates ?? new ObjectTemplate[0];
        foreach (ObjectTemplate t in all)
        {
            if (t == null || Excluded(t))
                continue;
            sbyte g = GenderOf(t);
            if (g != gender && g != 0)
                continue;
            ListWrapper list = ListOf(PartOf(t));
            if (list != null)
                list.AddElement(t);
        }
        styleIndex = 0;
        ApplyStyle();
        Player.SortInnerList();
        if (Player.State != BusyState)
            Player.SetActionState(1);
    }

    public void ChangeStyle(int delta)
    {
        styleIndex += delta;
        if (styleIndex < 0)
            styleIndex = 1;
        else if (styleIndex > 1)
            styleIndex = 0;
        ApplyStyle();
    }

    // Each worn item of a part offered here becomes the style's element of
    // that part's list, when the list has one.
    public void ApplyStyle()
    {
        ListWrapper items = Player.items;
        for (int i = 0; i < items.Size(); i++)
        {
            var entry = (ItemEntry)items.ElementAt(i);
            ListWrapper list = ListOf(PartOf(CatalogueManagerA.GetEntry(entry.id)));
            if (list != null && list.Size() > 0 && styleIndex < list.Size())
                entry.id = ((ObjectTemplate)list.ElementAt(styleIndex)).id;
        }
        Player.SortInnerList();
    }

    public override void Show()
    {
        Player.items = new ListWrapper();
        Player.Facing = Actor.FacingRight;
        RebuildLists();
        middleCommand = new Command(TextTables.createCaption, (sbyte)0);
        Wear(RandomOf(partList10));
        Wear(RandomOf(partList20));
        Player.AddToInnerList(FixedItemA);
        Wear(RandomOf(partList50));
        Player.AddToInnerList(FixedItemB);
        Player.SortInnerList();
        Layout();
        GameCanvas.currentScreen = this;
    }

    static ObjectTemplate RandomOf(ListWrapper list)
    {
        return list.Size() == 0 ? null : (ObjectTemplate)list.ElementAt(GameMath.Random(list.Size()));
    }

    static void Wear(ObjectTemplate t)
    {
        if (t != null)
            Player.AddToInnerList(t.id);
    }

    public override void Layout()
    {
        int s = S;
        WidgetPanel.GetInstance().Open(TextTables.creatorTitle, 150 * s, s == 2 ? 330 : 170, 1, WidgetPanel.NoClose, null,
                                       null);
    }

    public override void SetHeight(int height) { Layout(); }

    public override void OnCommandId(sbyte id)
    {
        if (id == 0)
            Submit();
    }

    public void Submit()
    {
        GameCanvas.firstEntry = true;
        GameCanvas.ShowWaiting(TextTables.creatingText + WaitingSuffix);
        RequestService.GetInstance().RequestMinus35();
    }

    // -35: the server took the look, or not.
    public void OnCheckResult(bool accepted)
    {
        GameCanvas.EndWaiting();
        if (accepted)
            MapScreen.GetInstance().ShowWorldMap();
        else
            GameCanvas.ShowMessage(TextTables.createRefusedText);
    }

    // -30: the new account's two texts, stored (the password only in its
    // protected file) before the login on the chosen server.
    public void OnRegistered(string name, string password)
    {
        GameCanvas.accountName = name;
        GameCanvas.accountPassword = password;
        CatalogueManagerA.SaveAccount();
        MessageDispatcher.GetInstance().featureHandler = null;
        ServerChoiceScreen.GetInstance().ConnectToChosenServer();
    }

    public override void KeyPressed(int key) {}

    public override void OnHudButton() { LoginView.GetInstance().OnHudButton(); }

    public override void Update()
    {
        if (GameCanvas.scene != null)
            GameCanvas.scene.HandleCreatorTouch(this);
        base.Update();
    }

    public override void Tick()
    {
        if (leftArrowLit > 0)
            leftArrowLit--;
        if (rightArrowLit > 0)
            rightArrowLit--;
        if (++idleCounter > IdleTicks)
        {
            idleCounter = 0;
            if (Player.State != BusyState)
                Player.SetActionState((sbyte)(GameMath.Random(3) == 0 ? 1 : 0));
        }
        Player.Update();
    }

    public override void Paint(Graphics2D g)
    {
        MapScreen.GetInstance().PaintScene(g);
        GameCanvas.ResetClipToView(g);
        WidgetPanel panel = WidgetPanel.GetInstance();
        panel.Paint(g);
        GameCanvas.ResetClipToView(g);
        g.Translate(panel.x, panel.y);
        if (GameCanvas.scene != null)
            GameCanvas.scene.DrawCreator(g, this);
        base.Paint(g);
    }

    // The panel's hit areas, relative to the widget panel: the two gender
    // buttons side by side, the two arrows below them.
    public static int[] ButtonBox(int which)
    {
        int s = S;
        switch (which)
        {
        case 0: return new[] { 10 * s, 50 * s, 60 * s, 30 * s };
        case 1: return new[] { 80 * s, 50 * s, 60 * s, 30 * s };
        case 2: return new[] { 10 * s, 95 * s, 40 * s, 30 * s };
        default: return new[] { 100 * s, 95 * s, 40 * s, 30 * s };
        }
    }

    // A tap on a gender button or an arrow.
    public void Press(int which)
    {
        switch (which)
        {
        case 0:
        case 1:
            gender = (sbyte)(which + 1);
            RebuildLists();
            break;
        case 2:
            styleChosen = 1;
            ChangeStyle(-1);
            leftArrowLit = ArrowLitTicks;
            break;
        case 3:
            styleChosen = 1;
            ChangeStyle(1);
            rightArrowLit = ArrowLitTicks;
            break;
        }
    }
}
