// A player figure's tick: waypoint walking, idle hopping, blinking and
// scheduled expressions, rotating shouts, two-player interactions and
// leaving the room; its outfit operations, its name label and its drawing
// on the map.
using System;

public class ScheduledExpression
{
    public short Expression, AtTick;
}

// What the figures ask of the room screen and the world controller that are
// not built yet: the paired figures that never leave, the focused player,
// the tapped walk's count and a running world effect.
public static class FigureWorld
{
    public static bool PairMode;
    public static int PairIdA = -1, PairIdB = -1;
    public static Actor FocusedPlayer;
    public static int AutoWalkCount;
    public static bool EffectRunning;

    public static void Reset()
    {
        PairMode = false;
        PairIdA = PairIdB = -1;
        FocusedPlayer = null;
        AutoWalkCount = 0;
        EffectRunning = false;
    }
}

public partial class PlayerCharacter
{
    public const string Ellipsis = "..";
    public const int ShoutTag = 100;
    public const int RemotePlayerIds = 2000000000;
    // Per action state 0..14 the frames of its ten-step animation.
    public static readonly sbyte[][] AnimationTable = MakeAnimationTable();
    public static readonly sbyte[] NameOffsetByFacing = { -3, 0, 1 };

    public ListWrapper ExpressionSchedule;
    public ListWrapper Path = new ListWrapper();
    public string ShortName;
    public short NameWidth;
    // What the name (with its badge and icons) covered when last drawn at a
    // table seat, in the drawing's coordinates; empty (right <= left) until
    // then. The seat's mark keeps off it.
    public int seatLabelLeft, seatLabelTop, seatLabelRight, seatLabelBottom;
    public PlayerCharacter Partner;
    public string[] ShoutTexts;
    public int ShoutIndex = -1, LastShoutTime;
    public sbyte AnimStep = (sbyte)GameMath.Random(9);
    public sbyte IdleLimit = (sbyte)(10 + GameMath.Random(30));
    public int InteractionFromId, InteractionToId, InteractionExtra;
    public short InteractionDelay;
    public sbyte InteractionCountdown;
    public bool Leaving, BlockedByObjects;
    public sbyte FinalFacing;
    public short SpecialItemId = -1, BadgeIconId = -1, TitleIconId = -1;
    // A per-cent value of the server's: the companion walks slower below 70.
    public short CompanionVigour = 100;
    public sbyte RankMarker = -1;
    public int Heading;
    public short ScheduleTick;
    int walkCounter;

    static sbyte[][] MakeAnimationTable()
    {
        var table = new sbyte[15][];
        for (int s = 0; s < 15; s++)
        {
            table[s] = new sbyte[10];
            for (int i = 0; i < 10; i++)
                // Walking steps through four frames; every other state holds
                // its own frame.
                table[s][i] = (sbyte)(s == StateWalking ? i % 4 : 4 * Math.Min(s, 12) % 48);
        }
        return table;
    }

    bool IsLocal { get { return GameSetup.player == this; } }

    public void SetName(string text)
    {
        Name = text ?? "";
        ShortName = Name.Length <= 7 ? Name : Name.Substring(0, 6) + Ellipsis;
        GameFont font = GameCanvas.font2;
        NameWidth = (short)(font == null ? 0 : font.StringWidth(Name));
    }

    public int GetMainAmount() { return Amounts[0]; }
    public void SetExpression(short id) { Expression = id; }
    public void SetActionState(sbyte state) { State = state; }

    // Fishing at a spot: the player stops where it stands and takes the
    // fishing pose, in which the server's cast event attaches its line.
    public void StartTileActivity(int x, int y)
    {
        TargetX = X;
        TargetY = Y;
        State = FishingView.FishingPose;
    }

    public void EndTileActivity() { State = StateIdle; }
    public void SetInteractionKind(int kind) { InteractionKind = (sbyte)kind; }
    public void SetFrameFromRow(int row) { Frame = AnimationTable[row < 0 ? 0 : Math.Min(row, 14)][AnimStep]; }

    // A floating text for each amount that changed: the signed difference
    // and its unit.
    public void RefreshAmounts(int main, int second, int third)
    {
        CallJournal.Record("PlayerCharacter.RefreshAmounts", main, second, third);
        Announce(Amounts[0], main, TextTables.CurrencyUnit);
        Amounts[0] = main;
        Announce(Amounts[2], second, SecondUnit);
        Amounts[2] = second;
        Announce(ThirdAmount, third, SecondUnit);
        ThirdAmount = third;
    }

    public static string SecondUnit = " pt";

    void Announce(int before, int after, string unit)
    {
        if (before == after)
            return;
        long change = (long)after - before;
        GameCanvas.AddOverlayEntryTimed((change > 0 ? "+" : "") + change + unit, X, Y, -1, 0, -1);
    }

    // ---- outfit

    public void AddToInnerList(ItemEntry slot)
    {
        if (items == null)
            items = new ListWrapper();
        items.AddElement(slot);
    }

    // Replaces the item of the same layer; an item without an entry, or one
    // its entry refuses, changes nothing.
    public void Equip(ItemEntry slot)
    {
        if (slot == null || !OutfitLayers.Has(slot.id) || OutfitLayers.Refuses(slot.id))
            return;
        RemoveFirstOfLayer(OutfitLayers.LayerOf(slot.id));
        AddToInnerList(slot);
    }

    public void PutOnItem(short itemId, int layer)
    {
        RemoveFirstOfLayer(layer);
        AddToInnerList(new ItemEntry { id = itemId });
    }

    void RemoveFirstOfLayer(int layer)
    {
        if (items == null)
            return;
        for (int i = 0; i < items.Size(); i++)
        {
            var item = items.ElementAt(i) as ItemEntry;
            if (item != null && OutfitLayers.Has(item.id) && OutfitLayers.LayerOf(item.id) == layer)
            {
                items.RemoveElementAt(i);
                return;
            }
        }
    }

    // Items of layer -1 leave the outfit; the last one is the special item.
    public void TakeOutSpecialItem()
    {
        if (items == null)
            return;
        for (int i = 0; i < items.Size();)
        {
            var item = items.ElementAt(i) as ItemEntry;
            if (item != null && OutfitLayers.Has(item.id) && OutfitLayers.LayerOf(item.id) == -1)
            {
                SpecialItemId = item.id;
                items.RemoveElementAt(i);
            }
            else
                i++;
        }
    }

    // A new special item: the old companion leaves and the new one joins.
    public void ReplaceSpecialItem(short itemId)
    {
        SpecialItemId = itemId;
        CompanionActor old = WorldController.FindCompanionByOwnerId(Id);
        if (old != null)
        {
            WorldController.RemoveObject(old);
            SpecialItemId = itemId;
        }
        TakeOutSpecialItem();
        WorldController.AddCompanionOf(this);
    }

    // The action of the map cell a step would reach, before the local
    // player takes it; a walk stops when one ran.
    public bool CheckCellAction(int dx, int dy)
    {
        if (State == StateBlocked || GameCanvas.busyState != -1 || GameCanvas.world == null)
            return false;
        bool triggered = GameCanvas.world.ActivateTileAt(X + dx, Y + dy);
        if (triggered && State == StateWalking)
            State = StateIdle;
        return triggered;
    }

    // ---- the tick

    public override void Update()
    {
        if (AttachedEffect != null)
            AttachedEffect.Step();
        if (NeedsSort && GameCanvas.frameCounter % 20 == 10)
            SortInnerList();
        if (Leaving && LeaveIfArrived())
            return;
        MovementTick();
        StepSchedule();
    }

    bool LeaveIfArrived()
    {
        if (FigureWorld.PairMode && (Id == FigureWorld.PairIdA || Id == FigureWorld.PairIdB))
            return false;
        if (Path.Size() != 0 || X != TargetX || Y != TargetY)
            return false;
        WorldController world = GameCanvas.world;
        if (world != null)
            WorldController.RemoveObject(this);
        if (FigureWorld.FocusedPlayer != null && FigureWorld.FocusedPlayer.Id == Id)
        {
            FigureWorld.FocusedPlayer = null;
            if (world != null)
                world.Selected = null;
        }
        return true;
    }

    void StepSchedule()
    {
        if (ExpressionSchedule == null)
            return;
        for (int i = 0; i < ExpressionSchedule.Size(); i++)
        {
            var due = ExpressionSchedule.ElementAt(i) as ScheduledExpression;
            if (due == null || due.AtTick != ScheduleTick)
                continue;
            ScheduleTick = 0;
            Expression = due.Expression;
            ExpressionSchedule.RemoveElementAt(i);
            break;
        }
        ScheduleTick += 1;
    }

    void MovementTick()
    {
        if (BlinkTimer < 1)
            BlinkTimer = (short)(GameMath.Random(70) / (BlinkLength + 1) + 10);
        BlinkTimer -= 1;
        AnimStep = (sbyte)((AnimStep + 1) % 10);
        if (State <= 14)
            Frame = AnimationTable[State < 0 ? 0 : State][AnimStep];
        StepExpression();
        DecideMove();
        X += StepX;
        Y += StepY;
        StepHop();
        if (IdleTicks != -1 && State == StateIdle)
        {
            IdleTicks += 1;
            if (IdleTicks > IdleLimit)
                IdleTicks = -1;
            else if (IdleTicks % 6 == 0)
                StartHop();
        }
        if (State == StateIdle)
            SeatOffset = 0;
        if (State == StateWalking && StepX == 0 && StepY == 0)
            State = StateIdle;
        StepX = StepY = 0;
        StepInteractionCountdown();
        StepShouts();
        UpdateBubbles();
    }

    // Expressions 7, 9 and 11 blink: shown for ticks 1-5, 10-15, ... 40-45,
    // neutral between them and from tick 46 on.
    void StepExpression()
    {
        if (ExpressionBlinkTick == 0 && Expression != 7 && Expression != 9 && Expression != 11)
            return;
        if (ExpressionBlinkTick == 0)
            SavedExpression = Expression;
        ExpressionBlinkTick += 1;
        if (ExpressionBlinkTick % 10 > 5)
        {
            Expression = NeutralExpression;
            if (ExpressionBlinkTick > 45)
                ExpressionBlinkTick = 0;
        }
        else
            Expression = SavedExpression;
    }

    void StepHop()
    {
        JumpOffset = (sbyte)(JumpOffset + JumpVelocity);
        if (State == StateHopping)
            JumpVelocity += 1;
        if (Math.Abs((int)JumpVelocity) >= MaxJumpSpeed || Math.Abs((int)JumpOffset) > MaxHopRise)
        {
            if (State == StateHopping)
                RuntimeUtil.Log("Figure " + Id + ": the hop ends");
            State = StateIdle;
            JumpVelocity = JumpOffset = 0;
        }
    }

    void DecideMove()
    {
        if (IsLocal && InteractionKind == 0 && !(GameCanvas.currentScreen is MapScreen))
            return;
        if (State == StateHopping)
            return;
        int d = GameMath.Distance(X, Y, TargetX, TargetY);
        if (d > Speed)
        {
            Walk();
            return;
        }
        Arrive();
    }

    void Walk()
    {
        if (GameMath.CosTable == null)
            GameMath.BuildTables();
        Heading = GameMath.AngleOf(TargetX - X, -(TargetY - Y));
        int sx = (Speed * GameMath.AngleTableB(Heading)) >> 10;
        int sy = -((Speed * GameMath.AngleTableA(Heading)) >> 10);
        PlayerCharacter local = GameSetup.player;
        if (BlockedByObjects && InteractionKind == -5 && local != null && local.TrySitAt(X + sx, Y + sy))
        {
            local.BlockedByObjects = false;
            local.InteractionKind = 0;
            StepX = StepY = 0;
            return;
        }
        StepX = sx;
        StepY = sy;
        JumpVelocity = JumpOffset = 0;
        SeatOffset = 0;
        FaceToward(X + sx);
        if (X != TargetX)
            ReleaseSeat();
        if (Y != TargetY)
            ReleaseSeat();
        State = StateWalking;
    }

    void Arrive()
    {
        if (Partner != null && InteractionCountdown == 0)
        {
            if (InteractionKind == -2)
                InteractionCountdown = 20;
            else if (InteractionKind == 11)
            {
                InteractionCountdown = 30;
                Expression = Partner.Expression = 107;
                AttachedEffect = new ParticleBurst(X, Y);
            }
        }
        if (InteractionKind == -5)
        {
            FinalFacing = Facing;
            X = TargetX;
            Y = TargetY;
            // A walked path goes on until its last step is reached.
            if (FigureWorld.AutoWalkCount <= 0 && (!IsLocal || PathFlag != 0 || WorldController.PathStep <= 0))
                InteractionKind = 0;
            // The last step of a walked path: the destination marker goes too.
            if (IsLocal && PathFlag != 0)
                WorldController.StopPath();
            if (GameCanvas.busyState == -1)
                RoomScreen.ReportPosition(X, Y, Facing);
            InteractionStep();
            return;
        }
        if (!IsLocal)
        {
            TargetX = X;
            TargetY = Y;
        }
        if (Path.Size() == 0)
        {
            if (State == StateWalking)
                State = StateIdle;
            Facing = FinalFacing;
        }
        else
        {
            var p = Path.ElementAt(0) as MapPoint;
            Path.RemoveElementAt(0);
            if (p != null)
                TakeWaypoint(p);
        }
        InteractionStep();
    }

    void TakeWaypoint(MapPoint p)
    {
        MoveTo(p.x, p.y);
        if (p.x == -1 && p.y == -1)
        {
            TargetX = X;
            TargetY = Y;
            WorldController world = GameCanvas.world;
            if (State == StateHolding && world != null)
                WorldController.SetTileCodeAtPixel(X, Y, 'p');
            State = (sbyte)p.z;
            if (State == StateHolding && world != null)
                WorldController.SetTileCodeAtPixel(X, Y, 'Z');
            OccupySeat();
            return;
        }
        FinalFacing = Facing = ValidFacing(p.z);
    }

    static sbyte ValidFacing(int value) { return value >= 0 && value <= 2 ? (sbyte)value : FacingLeft; }

    public void MoveTo(int x, int y)
    {
        TargetX = x;
        TargetY = y;
        FaceToward(x);
    }

    public void FaceToward(int x)
    {
        if (x > X)
            Facing = FacingRight;
        else if (x < X)
            Facing = FacingLeft;
    }

    public void StopWalking()
    {
        if (State == StateBlocked || Hidden || InteractionKind != 0)
            return;
        StepX = StepY = 0;
        walkCounter = 0;
        if (State == StateWalking)
        {
            State = StateIdle;
            RuntimeUtil.Log("Figure " + Id + ": stops walking");
        }
    }

    // A blocked step looks for a way around the obstacle.
    public bool Step(int dx, int dy)
    {
        bool blocked = TryStep(dx, dy);
        if (blocked)
            SlideAround(dx, dy);
        return blocked;
    }

    public void RequestState(sbyte s)
    {
        if (State == StateHopping)
            return;
        if (s == StateSeated || s == StateSeatedB || s == StateSeatedC)
        {
            WorldController world = GameCanvas.world;
            int code = world == null ? -2 : WorldController.TileCodeAtPixel(X, Y - 15);
            int scale = ViewRoot.Scale < 1 ? 1 : ViewRoot.Scale;
            if (code == 'O' || code == '6')
                SeatOffset = -6;
            else if (code == 'Q')
                SeatOffset = s == StateSeatedC ? 0 : -6 * scale;
            else if (code == '\\' || code == 'C')
                SeatOffset = -10;
            State = s;
        }
        else if (State != StateHolding && s != StateHolding)
            State = StateIdle;
        if (s == StateHopping)
        {
            StartHop();
            return;
        }
        if (IsLocal)
            State = s;
        else
            Path.AddElement(new MapPoint(-1, -1, s));
    }

    void StepInteractionCountdown()
    {
        if (InteractionCountdown <= 0)
            return;
        InteractionCountdown -= 1;
        if (InteractionCountdown != 0)
            return;
        PlayerCharacter partner = Partner;
        if (InteractionKind == -2)
        {
            State = StateSeatedC;
            Expression = 20;
            if (partner != null)
            {
                partner.State = StateSeatedC;
                partner.Expression = 20;
            }
        }
        else if (InteractionKind == 11)
        {
            Expression = 12;
            AttachedEffect = null;
            if (partner != null)
            {
                partner.Expression = 12;
                partner.AttachedEffect = null;
            }
        }
        InteractionKind = 0;
        Partner = null;
        if (partner != null)
        {
            partner.InteractionKind = 0;
            partner.Partner = null;
        }
    }

    void StepShouts()
    {
        if (ShoutTexts == null || ShoutTexts.Length == 0)
            return;
        int now = (int)GameCanvas.CurrentTimeSeconds();
        if (CurrentBubble != null)
        {
            LastShoutTime = now;
            return;
        }
        if (LastShoutTime == -1 || now - LastShoutTime <= 1)
            return;
        ShoutIndex = ShoutIndex + 1 >= ShoutTexts.Length ? 0 : ShoutIndex + 1;
        LastShoutTime = -1;
        CurrentBubble = new SpeechBubble(ShoutTag, ShoutTexts[ShoutIndex],
                                         (sbyte)(InteractionFromId >= RemotePlayerIds ? 1 : 0));
        CurrentBubble.SetAnchor(X, Y - BubbleRise);
    }

    // After an arrival: the two players of an interaction face each other
    // and the first one finishes it.
    void InteractionStep()
    {
        if (InteractionKind == 0 || InteractionKind == -5)
            return;
        WorldController world = GameCanvas.world;
        if (world == null)
            return;
        if (Id == InteractionToId && WorldController.FindPlayerById(InteractionFromId) == null)
        {
            InteractionKind = 0;
            InteractionFromId = -1;
            return;
        }
        if (InteractionFromId == -1 || InteractionToId == -1)
            return;
        PlayerCharacter first = WorldController.FindPlayerById(InteractionFromId), second = WorldController.FindPlayerById(InteractionToId);
        if (first == null || second == null)
        {
            foreach (PlayerCharacter each in new[] { first, second })
                if (each != null)
                {
                    each.InteractionKind = 0;
                    each.Hidden = false;
                }
            return;
        }
        PlayerCharacter right = first.X > second.X ? first : second, left = right == first ? second : first;
        right.Facing = right.FinalFacing = FacingLeft;
        left.Facing = left.FinalFacing = FacingRight;
        if (Id != InteractionFromId)
            return;
        if (InteractionDelay > 0)
        {
            InteractionDelay -= 1;
            return;
        }
        PlayerCharacter local = GameSetup.player;
        switch (InteractionKind)
        {
        case 9:
        case 8:
            if (InteractionKind == 9 && local == this)
                RoomScreen.ReportState(9);
            else if (local != null && local.InteractionKind == 8 && local.InteractionFromId == Id)
            {
                RoomScreen.ReportState(8);
                local.InteractionKind = 0;
            }
            CallJournal.Record("RoomScreen.EndInteraction", second.Id);
            first.InteractionKind = second.InteractionKind = 0;
            break;
        case 12:
            first.InteractionKind = second.InteractionKind = 0;
            break;
        case -3:
            if (!FigureWorld.EffectRunning)
                CallJournal.Record("WorldEffect.Start", 2, 1, 0);
            first.InteractionKind = second.InteractionKind = 0;
            break;
        }
        InteractionExtra = InteractionFromId = InteractionToId = -1;
    }

    // ---- drawing

    static bool CoveredByFullScreenView()
    {
        ViewBase view = GameCanvas.currentScreen;
        return view is ChatLogView || view is PlayerListView;
    }

    public override void Paint(Graphics2D g)
    {
        int s = ViewRoot.Scale < 1 ? 1 : ViewRoot.Scale;
        int scroll = (int)MapCamera.X;
        if ((X + 15) * s < scroll || (X - 15) * s > scroll + GameCanvas.canvasWidth)
            return;
        if (Hidden || CoveredByFullScreenView())
            return;
        if (State != StateHolding)
            DrawShadow(g, X * s, (Y - 1) * s, s);
        PaintOutfit(g, X * s, (Y + JumpOffset + SeatOffset) * s, true);
        WorldController world = GameCanvas.world;
        bool hub = world != null && WorldController.CurrentMapId == 24;
        if (!hub && (SettingsSwitches.Switches[0] == 0 || world != null && world.Selected == this))
            DrawLabel(g, X * s, Y * s - ViewRoot.FontHeightD);
        if (AttachedEffect != null)
            AttachedEffect.Paint(g);
        if (InteractionCountdown > 0 && InteractionKind == -2 && SelectionSheet != null)
            SelectionSheet.DrawFrame(GameCanvas.frameCounter % 6 < 3 ? 1 : 0, X * s, Y * s - Height / 2, 0, 3, g);
        base.Paint(g);
    }

    void DrawShadow(Graphics2D g, int x, int y, int s)
    {
        g.DrawImage(SharedImages.Image("shadow"), x + (Facing == FacingLeft ? 2 : -2) * s, y, 3);
    }

    public override void PaintAt(Graphics2D g, int x, int y, bool withLabel) { PaintAt(g, x, y, withLabel, false); }

    // A figure in a frame (the player card's portrait): no name and no
    // speech bubble, whose place is on the map.
    public void PaintPortrait(Graphics2D g, int x, int y)
    {
        DrawShadow(g, x, y - 1, 1);
        PaintOutfit(g, x, y, false);
    }

    // A player at a table seat: the name is kept inside the screen.
    public void PaintAtSeat(Graphics2D g, int x, int y) { PaintAt(g, x, y, true, true); }

    // The name alone, where PaintAtSeat puts it: drawn again over what a
    // table lays on top of its seats.
    public void PaintSeatLabel(Graphics2D g, int x, int y) { DrawLabel(g, x, y - ViewRoot.FontHeightD, true); }

    void PaintAt(Graphics2D g, int x, int y, bool withLabel, bool fitLabel)
    {
        DrawShadow(g, x, y - 1, 1);
        PaintOutfit(g, x, y, false);
        if (withLabel)
            DrawLabel(g, x, y - ViewRoot.FontHeightD, fitLabel);
        if (fitLabel)
            ExtendedViewBase.PaintSeatBubble(g, CurrentBubble);
        else if (CurrentBubble != null)
            CurrentBubble.Paint(g);
    }

    void PaintOutfit(Graphics2D g, int x, int y, bool onMap)
    {
        if (items == null)
            return;
        WorldController world = GameCanvas.world;
        bool plainMap = onMap && world != null && (WorldController.CurrentMapId == 24 || WorldController.CurrentMapId == 53);
        for (int i = 0; i < items.Size(); i++)
        {
            var item = items.ElementAt(i) as ItemEntry;
            if (item == null || !OutfitLayers.Has(item.id))
                continue;
            int layer = OutfitLayers.LayerOf(item.id);
            if (onMap && State == StateHolding && layer != 30 && layer != 40 && layer != 50)
                continue;
            if (plainMap && layer != 10 && layer != 20 && layer != 30 && layer != 40 && layer != 50 && layer != 52)
                continue;
            short drawn = item.id;
            bool closedEyes = false;
            if (layer == FaceLayer)
            {
                if (Expression != NeutralExpression)
                    drawn = Expression;
                else if (onMap && BlinkTimer < BlinkLength + 1)
                    closedEyes = true;
            }
            OutfitLayers.Draw(g, drawn, Frame, x, y, Facing);
            if (closedEyes)
                OutfitLayers.Draw(g, ClosedEyes, Frame, x, y, Facing);
        }
    }

    // The name over the figure, with its badge left and its title icon or
    // rank marker right.
    public void DrawLabel(Graphics2D g, int x, int y, bool fit = false)
    {
        int s = ViewRoot.Scale < 1 ? 1 : ViewRoot.Scale;
        int ly = y - Height * s + (JumpOffset + SeatOffset) * s;
        int k = NameOffsetByFacing[Facing >= 0 && Facing <= 2 ? Facing : FacingLeft];
        GameFont own = GameCanvas.fontWarning;
        GameFont shown = GameSetup.player != null && Id == GameSetup.player.Id ? own : GameCanvas.font2;
        if (fit)
            seatLabelLeft = seatLabelRight = 0;
        if (fit && shown != null)
        {
            // The badge and the icons move with the name.
            int nameX = x + k * s, nameY = ly;
            ExtendedViewBase.FitSeatLabel(g, NameWidth, shown.Height(), 2, ref nameX, ref nameY);
            x += nameX - (x + k * s);
            ly = nameY;
            int centre = nameX + (BadgeIconId != -1 ? 7 * s : 0);
            seatLabelLeft = centre - NameWidth / 2 - (BadgeIconId != -1 ? 14 * s : 0);
            seatLabelRight = centre + NameWidth / 2 + (TitleIconId != -1 || RankMarker != -1 ? 14 * s : 0);
            seatLabelTop = ly;
            seatLabelBottom = ly + shown.Height();
        }
        if (BadgeIconId != -1)
        {
            CatalogueManagerA.DrawIcon(g, BadgeIconId, x + k * s - NameWidth / 2,
                                       ly + (own == null ? 0 : own.Height()) / 2, 3);
            k += 7;
        }
        int nx = x + k * s;
        if (TitleIconId != -1)
            CatalogueManagerA.DrawIcon(g, TitleIconId, nx + NameWidth / 2 + 7 * s, ly + ViewRoot.FontHeightD / 2, 3);
        if (RankMarker != -1 && MarkerSheet != null)
            MarkerSheet.DrawFrame(RankMarker, nx + NameWidth / 2 + 7 * s, ly + 3, 0, 3, g);
        if (shown != null)
            shown.DrawString(g, Name, nx, ly, 2);
    }
}
