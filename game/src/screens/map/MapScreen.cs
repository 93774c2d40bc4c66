// The game's main screen: the current map with the player, the other
// players and the map's characters, around which every other screen opens
// and closes. One instance; the class-wide block describes the player's
// situation on the map. This file holds the model, the frame work, the soft
// keys, the painting of the map with its zoom, the column labels and the
// notice that slides in over the map.
using KavraEngine;

public partial class MapScreen : ViewBase
{
    // A shortened target name ends with this.
    public const string NameSuffix = "..";
    public const int NameLength = 8;
    // Actor ids from here on are the map's characters.
    public const int FirstCharacterId = 2000000000;
    public const int DefaultNoticeDuration = 120;
    public const string MenuCaption = "Menu", ChatCaption = "Chat", WorldMapCaption = "World", TalkCaption = "Talk";
    // The column labels of the race maps and the custom maps that ask for them.
    public static string[] columnLabels = { "1", "2", "3", "4", "5", "6", "7", "8" };

    static MapScreen instance;

    public Command menuCommand, chatLogCommand, worldMapCommand, talkCommand;
    public ListWrapper notices = new ListWrapper();
    public sbyte sequenceCounter = -1;
    public int noticeTimer;
    public int noticeDuration = DefaultNoticeDuration;
    public bool localWorldMap = true;
    public sbyte sequenceState;

    public static int currentMap = -1;
    public static sbyte currentZone;
    public static sbyte pendingShopKind = -1, pendingListKind = -1;
    public static ListWrapper fishingLines = new ListWrapper();
    public static int entryCode = -1;
    public static GameImage targetMarkerImage, sceneImage;
    public static ListWrapper menuEntries;
    // The arena's seats; none off the arena map.
    public static ListWrapper seatPoints;
    public static ListWrapper shopTabEntries;
    public static bool sequenceActive;
    public static int pendingObjectId = -1;
    public static sbyte[] quickActionCodes = { 1, 2, 3, 4 };
    public static PlayerCharacter previewCharacter;
    public static bool cardRequestPending;
    // The marker graphics a map sent with its tiles stored (-1 none).
    public static short[] markerGraphics;
    public static int returnValue = -1;
    public static int participantA, participantB;

    // The character chosen to interact with (the room screen's, which the
    // figures and the map scenes set).
    public static Actor selectedPlayer
    {
        get { return RoomScreen.selectedPlayer; }
        set { RoomScreen.selectedPlayer = value; }
    }

    public static MapScreen Existing() { return instance; }

    public static MapScreen GetInstance()
    {
        if (instance == null)
            instance = new MapScreen();
        return instance;
    }

    public static void ResetStatics()
    {
        instance = null;
        firstEntryMade = false;
        firstNotices = new ListWrapper();
        secondNotices = new ListWrapper();
        extraEntries = new ListWrapper();
        AltAmountMode = false;
        pendingRequest = pendingMap = pendingMarketRequest = runnerReturnMap = -1;
        pendingScene = returnMap = -1;
        currentMap = -1;
        currentZone = 0;
        pendingShopKind = pendingListKind = -1;
        fishingLines = new ListWrapper();
        entryCode = -1;
        targetMarkerImage = sceneImage = null;
        menuEntries = seatPoints = shopTabEntries = null;
        sequenceActive = false;
        pendingObjectId = -1;
        previewCharacter = null;
        cardRequestPending = false;
        markerGraphics = null;
        returnValue = -1;
        participantA = participantB = 0;
        shownShopTabs = null;
        pricedListValue = 0;
        sequenceTrace.Clear();
    }

    public MapScreen()
    {
        CreateCommands();
    }

    void CreateCommands()
    {
        menuCommand = new Command(MenuCaption, (sbyte)0);
        chatLogCommand = new Command(ChatCaption, (sbyte)1, this);
        worldMapCommand = new Command(WorldMapCaption, (sbyte)0, this);
        talkCommand = new Command(TalkCaption, (sbyte)2);
    }

    static bool GuideBlocks() { return GameCanvas.overlayView is GuideOverlay && GuideOverlay.Active; }

    // Every frame while nothing modal is open.
    public override void Update()
    {
        if (!GuideBlocks())
            base.Update();
        if (GameCanvas.world != null)
            GameCanvas.world.HandleMapTap();
    }

    // Every frame on the current view, also while a popup is open.
    public override void Tick()
    {
        if (GameCanvas.world != null)
            GameCanvas.world.Update();
        RefreshSoftKeys();
        StepSequence();
        foreach (object line in fishingLines.ToArray())
        {
            var mapObject = line as MapObject;
            if (mapObject != null)
                mapObject.Update();
        }
        StepNotices();
    }

    public override void KeyPressed(int key)
    {
        TextInputScreen.GetInstance().ApplyKeyboardText(key, null);
    }

    public override void OnZoomChanged()
    {
        MapCamera.CenterOnTarget(currentMap + 1);
    }

    // The talk key for a chosen character, the next-target key with the
    // target's name; both leave with the target unless another screen set them.
    public void RefreshSoftKeys()
    {
        MapObject target = WorldController.CurrentTarget;
        if (GameCanvas.layoutMode == 0 && target != null)
        {
            Actor chosen = selectedPlayer;
            middleCommand = chosen != null && target.kind != 5 && chosen.Id > FirstCharacterId ? talkCommand : null;
            rightCommand = WorldController.NextTargetCommand;
            var player = target as Actor;
            if (target.kind == MapObject.KindPlayer && player != null)
                WorldController.NextTargetCommand.caption = ShortName(player.Name);
        }
        if (WorldController.CurrentTarget == null && rightCommand != null &&
            rightCommand == WorldController.NextTargetCommand)
            rightCommand = middleCommand = null;
    }

    public static string ShortName(string name)
    {
        if (name == null)
            return "";
        return name.Length > NameLength ? name.Substring(0, NameLength) + NameSuffix : name;
    }

    // The local player's position through the position request; silent in
    // game state 8 and while the two-participant sequence runs.
    public static void SendOwnPosition()
    {
        PlayerCharacter me = GameSetup.player;
        // In the vehicle scene the player stands at the exit for the others.
        if (ArrivalSequence.Active)
            SendPosition(ArrivalSequence.Anchor.x, ArrivalSequence.Anchor.y, me.Facing);
        else
            SendPosition(me.X, me.Y, me.Facing);
    }

    public static void SendPosition(int x, int y, sbyte facing)
    {
        if (GameSetup.gameState == 8 || sequenceActive)
            return;
        PlayerCharacter me = GameSetup.player;
        me.TargetX = x;
        me.TargetY = y;
        FeatureServiceD.Request54((short)x, (short)y, facing);
    }

    // ---- painting

    public override void Paint(Graphics2D g)
    {
        PaintScene(g);
        if (!GuideBlocks())
            base.Paint(g);
    }

    static void ScaleGui(float factor)
    {
        GUIUtility.ScaleGuiAbout(new Vector2(factor, factor), Vector2.zero);
    }

    // Covered by another view (the wheel, a list), the map screen shows its
    // world beneath it.
    public override void PaintUnder(Graphics2D g) { PaintScene(g); }

    public override void PaintScene(Graphics2D g)
    {
        float zoom = ViewRoot.Zoom > 0f ? ViewRoot.Zoom : 1f;
        WorldController world = GameCanvas.world;
        ScaleGui(zoom);
        GameCanvas.ResetClipToView(g);
        if (world != null)
            world.PaintMap(g);
        ScaleGui(1f / zoom);
        foreach (object line in fishingLines.ToArray())
        {
            var mapObject = line as MapObject;
            if (mapObject != null)
                mapObject.Paint(g);
        }
        ScaleGui(zoom);
        if (WorldController.CurrentMapId == 108 || WorldController.CurrentMapId == 109 ||
            (WorldController.SpecialMode != -1 && WorldController.ColumnLabelsFlag))
            PaintColumnLabels(g);
        if (world != null)
            world.DrawObjects(g);
        PaintNotice(g);
        GameCanvas.ResetClipToView(g);
        ScaleGui(1f / zoom);
    }

    public void PaintColumnLabels(Graphics2D g)
    {
        GameFont font = GameCanvas.fontWarning;
        if (font == null)
            return;
        int n = columnLabels.Length - (GameCanvas.layoutMode == 2 ? 1 : 0);
        int s = ViewRoot.Scale;
        int shift = (GameCanvas.layoutMode != 0 ? 24 : 0) + (GameCanvas.layoutMode == 2 ? 24 : 0);
        for (int i = 0; i < n; i++)
            font.DrawString(g, columnLabels[i], s * (227 + 48 * i + shift), 60 * s - 5, 2);
    }

    // ---- notices

    public void AddNotice(string text)
    {
        notices.AddElement(text);
        if (noticeTimer == 0)
            noticeTimer = noticeDuration;
    }

    public void StepNotices()
    {
        if (noticeTimer <= 0)
            return;
        noticeTimer--;
        if (noticeTimer != 0)
            return;
        if (notices.Size() > 0)
            notices.RemoveElementAt(0);
        if (notices.Size() > 0)
            noticeTimer = noticeDuration;
    }

    // The notice starts at the right edge and halves its distance to the left
    // edge every frame for ten frames.
    public int NoticeX()
    {
        int elapsed = System.Math.Min(10, noticeDuration - noticeTimer);
        return (GameCanvas.canvasWidth >> System.Math.Max(0, elapsed)) + 3;
    }

    public void PaintNotice(Graphics2D g)
    {
        GameCanvas.ResetClipToView(g);
        GameFont font = GameCanvas.font1;
        if (notices.Size() == 0 || font == null)
            return;
        var text = (string)notices.ElementAt(0);
        font.DrawString(g, text, NoticeX(), NoticeY(font.Height()), 0);
    }

    // Near the bottom, but above the soft keys drawn (those with a caption),
    // which are painted over it.
    public int NoticeY(int fontHeight)
    {
        int y = GameCanvas.canvasHeight - fontHeight - 5 * ViewRoot.Scale;
        if (Drawn(leftCommand) || Drawn(middleCommand) || Drawn(rightCommand))
            y = System.Math.Min(y, GameCanvas.canvasHeight - ViewRoot.SoftKeyHeight - 4 * ViewRoot.Scale - fontHeight);
        return y;
    }

    static bool Drawn(Command key) { return key != null && !string.IsNullOrEmpty(key.caption); }
}
