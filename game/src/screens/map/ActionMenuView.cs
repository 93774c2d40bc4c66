// The fan of icon buttons that opens over the map around a player (greet,
// invite, the card, trade, ...), growing out from the player; or the ring,
// one button per player around a tapped spot that several players share.
// It covers the view that was current, which keeps ticking and painting
// its scene underneath, and shows that view again when it closes.
using KavraEngine;

public class ActionMenuView : ViewBase
{
    public const sbyte CloseId = 0, RunChosenId = 1;
    public const string CloseCaption = "Close";
    public const string ServiceQuestion = "Ask for this service?";
    public const string IconImageName = "menuicons", ButtonImageName = "actionbuttons", ActionIconImageName = "actionicons";
    public const string ItemsCaption = "Items", WornCaption = "Wearing", CardCaption = "My card";
    public const string CardQuestion = "Show your card to the others?";
    // The id of a target that offers a service instead of the actions.
    public const int ServiceTargetId = -100;
    public const int FanStep = 45;
    public const int TapFrames = 4, TapDelay = 5;

    // The target menu's buttons: caption, command id and icon frame.
    // Each caption names what its id does: 12 the profile, 7 the invitation,
    // 8 the gift shop, 17 the card.
    public static readonly string[] TargetCaptions = { "Greet", "Profile", "Invite", "Gift", "Accept", "Info", "Card", "Offers" };
    public static readonly sbyte[] TargetIds = { 9, 12, 7, 8, 10, 13, 17, 16 };
    public static readonly int[] TargetFrames = { 13, 2, 11, 12, 21, 22, 19, 6 };

    static ActionMenuView instance;
    // Where the command strip opens (none: above the player); while set the
    // fan centres on the world's target.
    public static MapPoint anchorPoint;
    public static SpriteSheet menuIcons;
    // Set while the item list requested from the map screen's menu should
    // open as the menu's item screen.
    public static bool itemScreenPending;
    public static int openCount;

    public ListWrapper items = new ListWrapper();
    public ViewBase coveredView;
    public Command closeCommand;
    public ListWrapper ringPoints;
    public int chosenIndex;
    public int ringCentreX, ringCentreY;
    public int baseItemWidth, itemWidth;
    public bool busy, targetMenuShown, ringMode, moved;
    public int ringStep, ringRadius, ringRadiusMax;
    public int fanStep = FanStep;
    public int fanX, fanY, fanRadiusMax;
    public float fanRadius, fanSpeed;
    public bool pressActive, ringPressed;
    public int executeDelay;
    public long pressFrame, frameCount;
    public int ringHit = -1, fanHit = -1;

    public static ActionMenuView GetInstance() { return instance ?? (instance = new ActionMenuView()); }
    public static ActionMenuView Existing() { return instance; }

    public static void ResetStatics()
    {
        instance = null;
        anchorPoint = null;
        menuIcons = null;
        itemScreenPending = false;
        openCount = 0;
    }

    public ActionMenuView()
    {
        closeCommand = new Command(CloseCaption, RunChosenId);
        LoadImages();
    }

    static int S { get { return ViewRoot.Scale; } }
    static float Z { get { return ViewRoot.Zoom > 0f ? ViewRoot.Zoom : 1f; } }

    static GameImage Image(string name)
    {
        return GameImage.CreateFromBytesResource(TextTables.ImageFolder(GameCanvas.uiScale) + name);
    }

    // The menu's sheets, and the window family's icon and button sheets when
    // nothing loaded them before.
    public static void LoadImages()
    {
        int s = S;
        if (menuIcons == null)
            menuIcons = new SpriteSheet(Image(IconImageName), 24 * s, 24 * s);
        if (CommandMenuWindow.iconSheet == null)
            CommandMenuWindow.iconSheet = new SpriteSheet(Image(ActionIconImageName), 24 * s, 24 * s);
        if (CommandMenuWindow.buttonSheet == null)
            CommandMenuWindow.buttonSheet = new SpriteSheet(Image(ButtonImageName), 36 * s, 36 * s);
    }

    public override void Show()
    {
        if (GameCanvas.currentScreen != this)
            coveredView = GameCanvas.currentScreen;
        GameCanvas.currentScreen = this;
        moved = true;
    }

    static Actor Selected { get { return MapScreen.selectedPlayer; } }

    static void SetHighlight(Actor actor, bool on)
    {
        var player = actor as PlayerCharacter;
        if (player != null)
            player.menuHighlight = on;
    }

    public void OpenFan(ListWrapper list)
    {
        items = list ?? new ListWrapper();
        int s = S;
        baseItemWidth = 70 * s - 30 + (GameCanvas.uiScale == 1 && GameCanvas.canvasWidth > 300 ? 20 : 0);
        int widest = 0;
        GameFont font = GameCanvas.fontWarning;
        foreach (object each in items.ToArray())
        {
            var command = each as Command;
            if (font != null && command != null && command.caption != null)
                widest = System.Math.Max(widest, font.StringWidth(command.caption));
        }
        itemWidth = System.Math.Max(baseItemWidth + 2 * s, widest + 10);
        if (chosenIndex >= items.Size())
            chosenIndex = 0;
        ringMode = false;
        SetHighlight(Selected, true);
        Actor centre = anchorPoint != null && WorldController.CurrentTarget is Actor
                           ? (Actor)WorldController.CurrentTarget
                           : GameSetup.player;
        fanX = centre.X * s - (int)MapCamera.X;
        fanY = centre.Y * s - (int)MapCamera.Y;
        float z = Z;
        fanRadiusMax = 60 * s + (z > 1f ? (int)(30 * z) : 0);
        int m = fanRadiusMax + 25 * s;
        if (fanY * z > GameCanvas.canvasHeight - m)
            fanY = (int)((GameCanvas.canvasHeight - m) / z);
        if (fanX * z < m)
            fanX = (int)(m / z);
        else if (fanX * z > GameCanvas.canvasWidth - m)
            fanX = (int)((GameCanvas.canvasWidth - m) / z);
        fanRadius = 20 * s;
        fanSpeed = 2f;
        GameCanvas.pointerPressedNow = GameCanvas.pointerReleasedNow = GameCanvas.pointerDown = false;
        Show();
        if (GameCanvas.uiScale == 0)
            middleCommand = closeCommand;
        targetMenuShown = false;
    }

    // The actions for the chosen player; a service target asks first.
    public void OpenTargetMenu()
    {
        if (Selected == null)
            return;
        var target = WorldController.CurrentTarget as Actor;
        if (target != null && !busy && target.Id == ServiceTargetId)
        {
            GameCanvas.ShowConfirm(ServiceQuestion, new ServiceRequestAction());
            return;
        }
        ringMode = false;
        var list = new ListWrapper();
        for (int i = 0; i < TargetIds.Length; i++)
            list.AddElement(new MenuIconCommand(TargetCaptions[i], TargetIds[i], TargetFrames[i]));
        OpenFan(list);
        targetMenuShown = true;
    }

    // One button per player around the destination point, kept on screen.
    // Each point is a player's marker: its screen position, z the player's id.
    public void OpenRing(ListWrapper commands, ListWrapper points)
    {
        ringPoints = points;
        items = commands ?? new ListWrapper();
        ringMode = true;
        int n = System.Math.Max(1, items.Size());
        ringStep = 360 / n;
        ringRadius = 5;
        int s = S;
        ringRadiusMax = 50 * s;
        float z = Z;
        int h = s / 2;
        MapPoint destination = WorldController.DestinationPoint;
        ringCentreX = destination.x - (int)MapCamera.X;
        ringCentreY = destination.y - (int)MapCamera.Y;
        if (ringCentreX < ringRadiusMax + h)
            ringCentreX = ringRadiusMax + h;
        if (ringCentreX * z > GameCanvas.canvasWidth - ringRadiusMax * z - h * z)
            ringCentreX = (int)((GameCanvas.canvasWidth - ringRadiusMax * z - h * z) / z);
        if (ringCentreY < ringRadiusMax + h)
            ringCentreY = ringRadiusMax + h;
        if (ringCentreY * z > GameCanvas.canvasHeight - ringRadiusMax * z - h * z)
            ringCentreY = (int)((GameCanvas.canvasHeight - ringRadiusMax * z - h * z) / z);
        Show();
    }

    // ---- geometry

    public static int OffsetX(int angle, int radius) { return radius * GameMath.AngleTableB(angle) >> 10; }
    public static int OffsetY(int angle, int radius) { return -(radius * GameMath.AngleTableA(angle)) >> 10; }

    public void FanPlace(int i, out int x, out int y)
    {
        int angle = i * fanStep + fanStep / 2;
        float z = Z;
        x = (int)(fanX * z) + OffsetX(angle, (int)fanRadius);
        y = (int)(fanY * z) + OffsetY(angle, (int)fanRadius);
    }

    public void RingPlace(int i, out int x, out int y)
    {
        x = ringCentreX + OffsetX(i * ringStep, ringRadius);
        y = ringCentreY + OffsetY(i * ringStep, ringRadius);
    }

    int ButtonHalf()
    {
        SpriteSheet sheet = CommandMenuWindow.buttonSheet;
        return sheet != null && sheet.frameWidth > 0 ? sheet.frameWidth / 2 : 18 * S;
    }

    public int FanHitAt(int px, int py)
    {
        int half = ButtonHalf();
        for (int i = 0; i < items.Size(); i++)
        {
            int x, y;
            FanPlace(i, out x, out y);
            if (System.Math.Abs(px - x) <= half && System.Math.Abs(py - y) <= half)
                return i;
        }
        return -1;
    }

    MapPoint RingMarker(int i)
    {
        return ringPoints != null && i < ringPoints.Size() ? ringPoints.ElementAt(i) as MapPoint : null;
    }

    // A ring button stands on its player's marker while the marker flies in.
    void RingButtonAt(int i, out int x, out int y)
    {
        MapPoint marker = RingMarker(i);
        if (marker == null)
        {
            RingPlace(i, out x, out y);
            return;
        }
        x = marker.x;
        y = marker.y;
    }

    public int RingHitAt(int px, int py)
    {
        int half = 12 * S;
        float z = Z;
        for (int i = 0; i < items.Size(); i++)
        {
            int x, y;
            RingButtonAt(i, out x, out y);
            if (System.Math.Abs(px - x * z) <= half * z && System.Math.Abs(py - y * z) <= half * z)
                return i;
        }
        return -1;
    }

    // ---- frame

    public override void Tick()
    {
        if (coveredView != null && coveredView != this)
            coveredView.Tick();
        if (executeDelay > 0 && --executeDelay == 0)
            Execute();
        if (busy)
            return;
        int s = S;
        if (ringMode)
        {
            for (int i = 0; i < items.Size(); i++)
            {
                MapPoint marker = RingMarker(i);
                if (marker == null)
                    continue;
                int x, y;
                RingPlace(i, out x, out y);
                int dx = x - marker.x, dy = y - marker.y;
                if (dx * dx + dy * dy > 100 * s * s)
                {
                    int angle = GameMath.AngleOf(dx, -dy);
                    marker.x += OffsetX(angle, 10 * s);
                    marker.y += OffsetY(angle, 10 * s);
                }
                else
                {
                    marker.x = x;
                    marker.y = y;
                }
            }
            if (ringRadius < ringRadiusMax)
                ringRadius += 10 * s;
            return;
        }
        if (fanRadius < fanRadiusMax)
        {
            fanSpeed += fanSpeed / 2f;
            fanRadius += fanSpeed;
        }
        foreach (object each in items.ToArray())
        {
            var command = each as Command;
            if (command != null)
                command.Hook();
        }
    }

    public override void Update()
    {
        frameCount++;
        int s = S;
        if (ringMode)
        {
            if (GameCanvas.pointerPressedNow)
            {
                GameCanvas.pointerPressedNow = false;
                pressActive = true;
                ringHit = RingHitAt(GameCanvas.pointerX, GameCanvas.pointerY);
                ringPressed = ringHit != -1;
            }
            if (ringPressed)
            {
                if (GameCanvas.pointerDown && RingHitAt(GameCanvas.pointerX, GameCanvas.pointerY) != ringHit)
                    ringHit = -1;
                if (GameCanvas.pointerReleasedNow)
                {
                    GameCanvas.pointerReleasedNow = false;
                    ringPressed = pressActive = false;
                    int hit = ringHit;
                    if (hit != -1)
                    {
                        var chosen = (Command)items.ElementAt(hit);
                        Close();
                        if (chosen.action != null)
                            chosen.action.Run();
                    }
                }
            }
        }
        else
        {
            if (GameCanvas.pointerPressedNow)
            {
                GameCanvas.pointerPressedNow = false;
                pressActive = true;
                int hit = FanHitAt(GameCanvas.pointerX, GameCanvas.pointerY);
                if (hit != -1)
                    chosenIndex = hit;
                fanHit = hit;
                pressFrame = frameCount;
                moved = false;
            }
            if (fanHit != -1)
            {
                long held = frameCount - pressFrame;
                if (GameCanvas.pointerDown)
                {
                    if (FanHitAt(GameCanvas.pointerX, GameCanvas.pointerY) != fanHit)
                        fanHit = -1;
                    if (System.Math.Abs(GameCanvas.pointerX - GameCanvas.pressX) > 10 * s ||
                        System.Math.Abs(GameCanvas.pointerY - GameCanvas.pressY) > 10 * s)
                        moved = true;
                    else if (held > 3 && held < 8)
                        moved = false;
                }
                else if (GameCanvas.pointerReleasedNow)
                {
                    GameCanvas.pointerReleasedNow = false;
                    pressActive = false;
                    if (held <= TapFrames)
                    {
                        moved = false;
                        executeDelay = TapDelay;
                    }
                    else if (!moved)
                    {
                        Execute();
                    }
                }
            }
        }
        // A press outside every button closes the menu on its release.
        if (GameCanvas.pointerReleasedNow && pressActive)
        {
            GameCanvas.pointerReleasedNow = false;
            pressActive = false;
            Close();
        }
        base.Update();
    }

    public void Execute()
    {
        if (ringHit != -1 && ringHit < items.Size())
            ((Command)items.ElementAt(ringHit)).Execute();
        else if (fanHit != -1)
            closeCommand.Execute();
        ringHit = fanHit = -1;
        pressActive = ringPressed = false;
        moved = true;
    }

    public override void OnCommandId(sbyte id)
    {
        if (id == CloseId)
        {
            Close();
        }
        else if (id == RunChosenId)
        {
            Close();
            if (chosenIndex < 0 || chosenIndex >= items.Size())
                return;
            var chosen = (Command)items.ElementAt(chosenIndex);
            if (chosen.action != null)
                chosen.action.Run();
            else
                OnSecondaryCommandId(chosen.id);
        }
    }

    // The fan buttons' actions by id; ids without one do nothing.
    public override void OnSecondaryCommandId(sbyte id)
    {
        MapScreen map = MapScreen.GetInstance();
        switch (id)
        {
        case 3:
            OpenTargetMenu();
            break;
        case 6:
            itemScreenPending = false;
            RequestService.GetInstance().RequestMinus47(GameSetup.player.Id);
            break;
        case 7:
            map.SendInvitation(Selected);
            break;
        case 8:
            RequestService.GetInstance().RequestMinus49(26);
            GameCanvas.ShowWaitingDefault();
            break;
        case 9:
            map.SendGreeting();
            break;
        case 10:
            map.SendAccept();
            break;
        case 11:
            map.RequestPlayerCard();
            break;
        case 12:
        {
            var player = Selected as PlayerCharacter;
            if (player != null)
                map.ShowProfile(player);
            break;
        }
        case 13:
            map.RequestPlayerInfo();
            break;
        case 17:
            MapScreen.cardRequestPending = true;
            map.RequestPlayerCard();
            break;
        }
    }

    public override void Close()
    {
        if (coveredView != null && coveredView != this)
            coveredView.Show();
        if (ringMode)
        {
            if (ringPoints != null)
                foreach (object each in ringPoints.ToArray())
                {
                    var marker = each as MapPoint;
                    if (marker != null)
                        SetHighlight(WorldController.FindPlayerById(marker.z), false);
                }
            ringPoints = null;
        }
        else
        {
            SetHighlight(Selected, false);
        }
        ringHit = fanHit = -1;
        ringMode = false;
        openCount = 0;
        middleCommand = null;
        ringPressed = false;
        dragging = false;
    }

    // ---- painting

    static void ScaleGui(float factor)
    {
        GUIUtility.ScaleGuiAbout(new Vector2(factor, factor), Vector2.zero);
    }

    public override void Paint(Graphics2D g)
    {
        if (coveredView != null && coveredView != this)
            coveredView.PaintScene(g);
        GameCanvas.ResetClipToScreen(g);
        if (GameCanvas.scene != null)
            GameCanvas.scene.DrawDimOverlay(g);
        if (ringMode)
            PaintRing(g);
        else
            PaintFan(g);
        base.Paint(g);
    }

    void PaintRing(Graphics2D g)
    {
        int s = S;
        float z = Z;
        ScaleGui(z);
        GameFont font = GameCanvas.fontGold;
        int statusHeight = GameCanvas.statusFont != null ? GameCanvas.statusFont.Height() : 0;
        for (int i = 0; i < items.Size(); i++)
        {
            int x, y;
            RingButtonAt(i, out x, out y);
            var command = (Command)items.ElementAt(i);
            command.DrawIcon(g, x, y);
            if (font != null)
                font.DrawString(g, command.caption ?? "", x, y - 25 * s - statusHeight, 2);
        }
        ScaleGui(1f / z);
    }

    void PaintFan(Graphics2D g)
    {
        int s = S;
        float z = Z;
        ScaleGui(z);
        Actor figure = anchorPoint != null ? Selected : GameSetup.player;
        if (figure != null)
        {
            int y = anchorPoint != null ? fanY + s / 2 + (int)(5 * z) : fanY + s / 2;
            figure.PaintAt(g, fanX, y, false);
            GameFont nameFont = GameCanvas.fontWarning;
            if (nameFont != null)
                nameFont.DrawString(g, figure.Name ?? "", fanX, fanY - s / 2 - NameRise, 2);
        }
        ScaleGui(1f / z);
        GameFont font = GameCanvas.fontGold;
        SpriteSheet buttons = CommandMenuWindow.buttonSheet;
        for (int i = 0; i < items.Size(); i++)
        {
            int x, y;
            FanPlace(i, out x, out y);
            bool pressed = !moved && i == chosenIndex;
            if (buttons != null)
                buttons.DrawFrame(pressed ? 1 : 0, x, y, 0, 3, g);
            var command = (Command)items.ElementAt(i);
            if (font != null)
                font.DrawString(g, command.caption ?? "", x, y - 20 * s - font.Height() / 2, 2);
            command.DrawIcon(g, x, y);
        }
    }

    // How far above the figure's anchor its name stands.
    public static int NameRise = 50;

    // The local player's worn items and the received list on the list
    // screen, with the item list's give-back command and the card command.
    public static void ShowItemScreen()
    {
        if (GameCanvas.currentScreen is ActionMenuView)
            return;
        PlayerCharacter player = GameSetup.player;
        ListScreen list = ListScreen.GetInstance();
        list.Show();
        list.Open(new[] { WornCaption, ItemsCaption },
                  new[] { MapScreen.WornItemCommands(player, false, true),
                          MapScreen.BuildItemCommands(GameSetup.sharedItems, player.id, 1, MapScreen.ItemListTitle, true) },
                  null, null);
        ListScreen.CurrentTab = 0;
        list.SetTabLeftCommand(MapScreen.PlayerItemCommand(player.items, 0, null), 0);
        list.SetTabLeftCommand(MapScreen.PlayerItemCommand(GameSetup.sharedItems, 1, null), 1);
        list.middleCommand = new Command(CardCaption, new PlayerCardAction());
        ListScreen.DetailDirty = true;
    }
}

// A fan button with its icon from the window family's action sheet: frames
// past the sheet's columns come from its second row; a frame the sheet does
// not have draws nothing.
public class MenuIconCommand : Command
{
    public readonly int frame;

    public MenuIconCommand(string caption, sbyte id, int frame) : base(caption, id) { this.frame = frame; }

    public override void DrawIcon(Graphics2D g, int x, int y)
    {
        SpriteSheet sheet = CommandMenuWindow.iconSheet;
        if (sheet == null || sheet.image == null || sheet.frameWidth <= 0 || sheet.frameHeight <= 0 || frame < 0)
            return;
        int columns = sheet.image.width / sheet.frameWidth;
        int rows = sheet.image.height / sheet.frameHeight;
        if (columns <= 0)
            return;
        int column = frame % columns, row = frame / columns > 0 ? 1 : 0;
        if (frame >= 2 * columns || row >= rows)
            return;
        g.DrawRegion(sheet.image, column * sheet.frameWidth, row * sheet.frameHeight, sheet.frameWidth,
                     sheet.frameHeight, 0, x, y, 3);
    }
}

// Asks whether to show the card to the others.
public class PlayerCardAction : ActionCallback
{
    public void Run() { GameCanvas.ShowConfirm(ActionMenuView.CardQuestion, new LeaveAction()); }
}

public class LeaveAction : ActionCallback
{
    public void Run()
    {
        RequestService.GetInstance().RequestMinus53(0);
        GameCanvas.ShowWaitingDefault();
    }
}

// The service a target of id -100 offers, with the two bytes the map screen keeps.
public class ServiceRequestAction : ActionCallback
{
    public void Run()
    {
        FeatureServiceD.Request93(MapScreen.serviceByteA, MapScreen.serviceByteB);
        GameCanvas.ShowWaitingDefault();
    }
}
