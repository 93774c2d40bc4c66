// The figures without a player behind them: creatures that animate through
// their kind's frame sequences, wander in straight lines and show a status
// overlay; followers that eat dropped food or follow a leader; the
// companion that trails its owner; and the hub's creature kinds.
using System;

// The second catalogue's kind of creature.
public partial class FigureDef
{
    public sbyte Id { get { return id; } }
    public string Name { get { return firstText; } }
    public short[] StageImages { get { return numbers; } }
    public sbyte[][] FrameSequences { get { return grid; } }
    public sbyte FrameCount { get { return firstByte; } }
    public sbyte PenClass { get { return secondByte; } }
    public int StageMinutes { get { return amount; } }
    public short ProductImage { get { return thirdNumber; } }
    public short ListIcon { get { return fourthNumber; } }
}

public class AnimatedActor : Actor
{
    public const int CycleLength = 12;
    public static string CountdownFormat = "{0}:{1:00}";

    public bool[] Indicators = new bool[2];
    public MapPoint Destination;
    public int WalkCount, Heading, WalkLength, Stage, WaitTicks, StageSeconds, CareGauge, ProductsWaiting, PausedSince;
    public bool Called, NeedsCare, Paused;
    public sbyte KindId, LiftY, FrameRow;

    public AnimatedActor() { Kind = 2; }

    public AnimatedActor(int x, int y, int id, sbyte kindId)
    {
        FigureDef kind = CatalogueManagerB.FindById(kindId);
        Name = kind != null && kind.Name != null ? kind.Name : "";
        Kind = 2;
        SetPosition(x, y);
        Facing = FacingRight;
        State = StateIdle;
        Id = id;
        MaxJumpSpeed = 4;
        StepY = 4;
        Speed = 1;
        KindId = kindId;
        Frame = GameMath.Random(CycleLength);
    }

    public void SetDestination(MapPoint p) { Destination = p; }

    static int Scale { get { return ViewRoot.Scale < 1 ? 1 : ViewRoot.Scale; } }

    public override void Update()
    {
        UpdateBubbles();
        if (Paused)
        {
            if (GameCanvas.CurrentTimeSeconds() - PausedSince > 10)
                Paused = false;
            return;
        }
        Frame += 1;
        if (Frame >= CycleLength)
            Frame = 0;
        OnTick();
        if (State == StateWalking)
        {
            WalkStep();
            return;
        }
        if (Frame == 0)
            ChooseIdleState(5 * (KindId - 50) + 5);
        if (WaitTicks > 0)
        {
            WaitTicks -= 1;
            return;
        }
        ChooseDestination();
        if (Destination == null)
            return;
        Facing = Destination.x > X ? FacingRight : FacingLeft;
        AimAtTarget();
        State = StateWalking;
    }

    public virtual void StopWalking()
    {
        State = StateIdle;
        TargetX = X;
        TargetY = Y;
        StepX = StepY = 0;
        WalkCount = 0;
    }

    // Anywhere on the map, on a 4-pixel grid.
    public virtual void PickRandomTarget()
    {
        Destination = new MapPoint(GameMath.Random(WorldController.MapWidth * 6) * 4,
                                   GameMath.Random(WorldController.MapHeight * 6) * 4);
    }

    public virtual void AimAtTarget()
    {
        WalkLength = GameMath.Distance(X, Y, Destination.x, Destination.y);
        Heading = GameMath.AngleOf(Destination.x - X, -(Destination.y - Y));
    }

    // Once a frame cycle while idle: the idle variant (state 2, facing
    // either way) with a chance of one in bound, else plain idle.
    protected void ChooseIdleState(int bound)
    {
        if (GameMath.Random(bound) == 2)
        {
            State = 2;
            Facing = (sbyte)GameMath.RandomPick(FacingRight, FacingLeft);
        }
        else
            State = StateIdle;
    }

    // The offset of the walk's current step from its start, step pixels a
    // step along the heading.
    protected void WalkOffset(int step, out int dx, out int dy)
    {
        if (GameMath.CosTable == null)
            GameMath.BuildTables();
        int n = WalkCount, a = GameMath.NormalizeAngle(Heading);
        dx = ((n * GameMath.AngleTableB(a)) >> 10) * step;
        dy = (-step * n * GameMath.AngleTableA(a)) >> 10;
    }

    // Positions are recomputed from the walk's start, so the walk keeps a
    // straight line; it ends on the first step past the walk's length.
    protected void AdvanceWalk(int dx, int dy)
    {
        X = TargetX + dx;
        Y = TargetY + dy;
        int d = GameMath.Distance(TargetX, TargetY, X, Y);
        WalkCount += 1;
        if (d > WalkLength)
            StopWalking();
    }

    public virtual void WalkStep()
    {
        int dx, dy;
        WalkOffset(Speed, out dx, out dy);
        if (TryStep(dx, dy))
        {
            if (SlideAround(dx, dy))
            {
                X += StepX;
                Y += StepY;
            }
            StopWalking();
            return;
        }
        AdvanceWalk(dx, dy);
    }

    public virtual void OnTick() {}
    public virtual void ChooseDestination() {}
    public virtual void PlaceInHub() {}

    public override void Paint(Graphics2D g)
    {
        int s = Scale;
        float sx = X * s, scroll = MapCamera.X;
        if (sx + 30 < scroll || scroll + GameCanvas.canvasWidth < sx - 30)
            return;
        if (!DrawFigure(g, X * s, Y * s))
            return;
        base.Paint(g);
        PaintStatus(g, Height + 2, X * s, Y * s);
    }

    public override void PaintAt(Graphics2D g, int x, int y, bool withLabel)
    {
        if (DrawFigure(g, x, y))
            PaintStatus(g, Height + 2, x, y);
    }

    // The figure's frame row from its stage's sheet; false while the kind or
    // its sheet is missing (the catalogue asks for a missing sheet).
    bool DrawFigure(Graphics2D g, int x, int y)
    {
        FigureDef kind = CatalogueManagerB.FindById(KindId);
        if (kind == null || kind.FrameCount <= 0 || Stage < 0 || Stage >= kind.StageImages.Length)
            return false;
        CachedImage entry = CatalogueManagerA.GetImage(kind.StageImages[Stage]);
        if (entry == null || entry.lastUse == -1 || entry.image == null)
            return false;
        if (Height == 0)
            Height = (short)(entry.height / kind.FrameCount);
        if (Kind != 7 && State >= 0 && State < kind.FrameSequences.Length && Frame >= 0 &&
            Frame < kind.FrameSequences[State].Length)
            FrameRow = kind.FrameSequences[State][Frame];
        g.DrawRegion(entry.image, 0, FrameRow * Height, entry.width, Height, Facing, x, y + LiftY,
                     kind.PenClass == 4 ? 17 : 33);
        return true;
    }

    // Two indicators, the care gauge and the stage's countdown above a
    // figure whose bottom centre is at (x, y).
    public void PaintStatus(Graphics2D g, int lift, int x, int y)
    {
        int s = Scale, l = Kind == 7 ? 10 : lift, o = LiftY, w = Stage * 5;
        SpriteSheet sheet = HubScreen.IndicatorSheet;
        if (sheet != null)
        {
            if (Indicators[0])
                sheet.DrawFrame(0, x - 10 * s, y - (o + 24) * s - l, 0, 3, g);
            if (Indicators[1])
                sheet.DrawFrame(1, x + 10 * s, y - (o + 24) * s - l, 0, 3, g);
        }
        g.SetColor(0x000001);
        g.FillRect(x - ((w + 22) * s) / 2, y - (o + 18) * s - l, (w + 22) * s, 4 * s);
        g.SetColor(0x00FF00);
        g.FillRect(x - ((w + 21) * s) / 2, y - (o + 17) * s - l, GameMath.PercentOf(w + 20, CareGauge) * s, 2 * s);
        FigureDef kind = CatalogueManagerB.FindById(KindId);
        if (kind == null || StageSeconds < 0 || StageSeconds > kind.StageMinutes * 60 || GameCanvas.font2 == null)
            return;
        int r = kind.StageMinutes * 60 - StageSeconds;
        GameCanvas.font2.DrawString(g, string.Format(CountdownFormat, r / 60, r - (r / 60) * 60), x,
                                    y - (o + 13) * s - l, 2);
    }
}

// A creature that eats food dropped on the hub, or follows its leader.
public class FollowerActor : AnimatedActor
{
    public const int MaxWanderLength = 150;
    public int OwnerId;
    public sbyte FoodListIndex;

    public FollowerActor(int x, int y, int id, sbyte kindId) : base(x, y, id, kindId) {}

    protected ListWrapper FoodList
    {
        get
        {
            ListWrapper[] lists = HubScreen.FoodItems;
            return lists != null && FoodListIndex >= 0 && FoodListIndex < lists.Length ? lists[FoodListIndex] : null;
        }
    }

    public override void OnTick()
    {
        ListWrapper food = FoodList;
        if (food == null || food.Size() == 0)
            Called = false;
        else if (NeedsCare && !Called)
            Called = true;
    }

    public override void ChooseDestination()
    {
        if (!Called && OwnerId == Id)
        {
            PickRandomTarget();
            return;
        }
        var p = new MapPoint(0, 0);
        ListWrapper food = FoodList;
        if (Called && food != null && food.Size() > 0)
        {
            StepMover item = PickFoodItem();
            if (item == null)
            {
                PickRandomTarget();
                return;
            }
            p = new MapPoint(item.x, item.y);
            Speed = 2;
            Destination = p;
            return;
        }
        ListWrapper objects = WorldController.ObjectList;
        for (int i = 0; i < objects.Size(); i++)
        {
            var leader = objects.ElementAt(i) as FollowerActor;
            if (leader != null && leader.Id == OwnerId)
            {
                p = new MapPoint(leader.X, leader.Y);
                break;
            }
        }
        if (FoodListIndex == 1 || WorldController.IsPassableAt(X, Y))
            MoveToDestination(p);
        else
            PickRandomTarget();
    }

    public override void AimAtTarget()
    {
        base.AimAtTarget();
        if (!Called && OwnerId == Id && WalkLength > MaxWanderLength)
            WalkLength = MaxWanderLength;
    }

    public virtual StepMover PickFoodItem()
    {
        ListWrapper food = FoodList;
        if (food == null || food.Size() == 0)
            return null;
        return food.ElementAt(GameMath.Random(food.Size())) as StepMover;
    }

    public virtual void MoveToDestination(MapPoint p) {}

    // Eats a food item it stands within 2 pixels of, then idles.
    public override void StopWalking()
    {
        ListWrapper food = FoodList;
        if (NeedsCare && Called && food != null && food.Size() > 0)
            for (int i = 0; i < food.Size(); i++)
            {
                var item = food.ElementAt(i) as StepMover;
                if (item == null || GameMath.Abs(item.x - X) > 2 || GameMath.Abs(item.y - Y) > 2)
                    continue;
                food.RemoveElementAt(i);
                NeedsCare = Called = false;
                Speed = 1;
                HubScreen.RequestUseSupply(item.tag, Id);
                break;
            }
        base.StopWalking();
        WaitTicks = OwnerId == Id ? 100 : 100 - FoodListIndex * GameMath.Random(70);
    }
}

// The figure that trails a player carrying a special item.
public class CompanionActor : AnimatedActor
{
    public const int TrailGap = 40, CatchUpDistance = 35;
    public static GameImage[] ShadowImages = new GameImage[2];
    public static readonly sbyte[][] FrameSequences = {
        new sbyte[] { 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1 },
        new sbyte[] { 2, 2, 3, 3, 4, 4, 2, 2, 3, 3, 4, 4 },
        new sbyte[] { 5, 5, 5, 5, 6, 6, 6, 6, 5, 5, 5, 5 },
    };

    public PlayerCharacter Owner;
    public ListWrapper Trail = new ListWrapper();
    public int LastOwnerX, LastOwnerY, SpeedClass, Bob, BobDirection;
    public bool Floating;

    public CompanionActor(PlayerCharacter owner)
    {
        Kind = KindCompanion;
        Owner = owner;
        Destination = new MapPoint(owner.X - 40 + GameMath.Random(80), owner.Y - 20 + GameMath.Random(40));
        X = TargetX = Destination.x;
        Y = TargetY = Destination.y;
        var item = ObjectTemplate.Find(owner.SpecialItemId) as FigureTemplate;
        SpeedClass = item == null ? 0 : Math.Max(0, Math.Min(2, (int)item.figureStyle));
    }

    // A companion for an owner whose special item is a part-drawn catalogue
    // item; none otherwise (the owner joins the world all the same).
    public static CompanionActor For(PlayerCharacter owner)
    {
        if (owner == null || owner.SpecialItemId == -1 || !(ObjectTemplate.Find(owner.SpecialItemId) is FigureTemplate))
            return null;
        return new CompanionActor(owner);
    }

    public override void Update()
    {
        if (GameCanvas.frameCounter % (3 - SpeedClass) == 0)
            Frame += 1;
        if (State == StateWalking && Y == TargetY && Floating)
        {
            if (BobDirection == 1)
            {
                if (++Bob > 3)
                    BobDirection = -1;
            }
            else if (--Bob < -3)
                BobDirection = 1;
        }
        if (Frame >= CycleLength)
            Frame = 0;
        RecordOwnerTrail();
        if (State == StateWalking)
        {
            WalkStep();
            return;
        }
        if (WaitTicks > 0)
        {
            if (Frame == 0)
            {
                ChooseIdleState(2 * SpeedClass + 3);
                if (Floating)
                    State = 2;
            }
            WaitTicks -= 1;
            if (GameMath.Distance(X, Y, Owner.X, Owner.Y) > CatchUpDistance)
            {
                base.StopWalking();
                WaitTicks = 0;
                Speed = 4;
            }
            return;
        }
        StartNextWalk();
    }

    void StartNextWalk()
    {
        ChooseDestination();
        Facing = Destination.x > X ? FacingRight : FacingLeft;
        AimAtTarget();
        State = StateWalking;
    }

    // A point 10 to 29 pixels behind the owner each time it has moved more
    // than 40 pixels from the last one.
    public void RecordOwnerTrail()
    {
        if (LastOwnerX == Owner.X && LastOwnerY == Owner.Y)
            return;
        if (GameMath.Distance(LastOwnerX, LastOwnerY, Owner.X, Owner.Y) <= TrailGap)
            return;
        int dx = GameMath.Random(20) + 10;
        if (Owner.Facing == FacingRight)
            dx = -(GameMath.Random(20) + 10);
        if (WorldController.TileCodeAtPixel(Owner.X + dx, Owner.Y) != 'P')
            dx = 0;
        Trail.AddElement(new MapPoint(Owner.X + dx, Owner.Y));
        LastOwnerX = Owner.X + dx;
        LastOwnerY = Owner.Y;
    }

    public override void ChooseDestination() { PickRandomTarget(); }

    public override void PickRandomTarget()
    {
        if (Trail.Size() > 0)
        {
            var first = Trail.ElementAt(0) as MapPoint;
            Trail.RemoveElementAt(0);
            if (first != null)
                Destination = new MapPoint(first.x, first.y);
        }
        else
        {
            int d = GameMath.Random(20) - 10;
            PlayerCharacter local = GameSetup.player;
            if (local != null && GameMath.Abs(Destination.x + d - local.X) >= CatchUpDistance)
                d = 0;
            Destination = new MapPoint(Destination.x + d, Y);
        }
        int w = WorldController.MapWidth * 24, h = WorldController.MapHeight * 24;
        if (Destination.x < 0)
            Destination.x = 5;
        else if (Destination.x > w)
            Destination.x = w - 5;
        else if (Destination.y < 0)
            Destination.y = 5;
        else if (Destination.y > h - 24)
            Destination.y = h - 30;
    }

    public override void StopWalking()
    {
        base.StopWalking();
        WaitTicks = GameMath.Random(100) + 50;
        if (Trail.Size() > 0)
        {
            StartNextWalk();
            WaitTicks = 0;
            WalkCount = 1;
            Speed = SpeedClass + 2;
        }
        else
            Speed = GameMath.Random(SpeedClass) + 1;
    }

    // Slower while the owner's vigour is below 70; never blocked by the map.
    public override void WalkStep()
    {
        int v = Owner.CompanionVigour;
        int step = v >= 70 ? Speed : Speed * v / 100;
        if (step < 1)
            step = 1;
        int dx, dy;
        WalkOffset(step, out dx, out dy);
        AdvanceWalk(dx, dy);
    }

    public override void Paint(Graphics2D g)
    {
        int s = ViewRoot.Scale < 1 ? 1 : ViewRoot.Scale;
        int scroll = (int)MapCamera.X;
        if ((X + 15) * s < scroll || scroll + GameCanvas.canvasWidth < (X - 15) * s || Owner.Hidden)
            return;
        var item = ObjectTemplate.Find(Owner.SpecialItemId) as FigureTemplate;
        if (item == null || item.id == -1)
            return;
        int part = FrameSequences[State >= 0 && State < 3 ? State : 0][Frame >= 0 && Frame < CycleLength ? Frame : 0];
        if (part >= item.frameIds.Length)
            return;
        int oy = item.frameYOffsets[part];
        if (item.id >= CatalogueManagerA.RemoteTemplateStart)
        {
            CachedImage entry = CatalogueManagerA.GetImageMain(item.frameIds[part]);
            if (entry == null)
                return;
            DecideFloating(item, entry.height);
            if (entry.lastUse == -1 || entry.image == null)
                return;
            DrawShadow(g, s);
            g.DrawRegion(entry.image, 0, 0, entry.width, entry.height, Facing, X * s - entry.image.width / 2,
                         (Y - Bob) * s + oy * s, 0);
            return;
        }
        ImageFrame r = ObjectTemplate.Region(item.frameIds[part]);
        if (r == null)
            return;
        DecideFloating(item, r.height * s);
        DrawShadow(g, s);
        int ox = item.frameXOffsets[part], vs = ViewRoot.Scale;
        int x = X * s + ox * s - (Facing == FacingLeft ? ox * vs * 2 + r.width * vs : 0);
        CatalogueManagerA.DrawImageRegion(g, r.imageId, r.x, r.y, r.width, r.height, x, (Y + Bob) * s + oy * s, Facing, 0);
    }

    // A part drawn wholly above the feet makes a floating companion.
    void DecideFloating(FigureTemplate item, int height)
    {
        if (!Floating && height > 0 && item.frameYOffsets[0] + height < -10)
        {
            Floating = true;
            BobDirection = 1;
        }
    }

    void DrawShadow(Graphics2D g, int s)
    {
        g.DrawImage(ShadowImages[Floating ? 0 : 1] ?? MapEffects.Shadow, X * s, (Y - 1) * s, 3);
    }
}

// Pen class 2: a creature of the first pen area that can be called to a
// supply.
public class HubWanderer : AnimatedActor
{
    public static MapPoint CallPoint, CollectPoint;
    public static int Count;
    public static sbyte BasePenColumns = 5;
    public static short SelectedPen = -1;

    public HubWanderer(int id, sbyte kind) : base(0, 0, id, kind) { Count += 1; }

    public override void PlaceInHub()
    {
        MapPoint a = HubScreen.PenAnchor1;
        SetPosition(a.x + GameMath.Random(HubScreen.PenColumns1 * 6 - 12) * 4 + 48, a.y + GameMath.Random(12) * 4 + 24);
    }

    public override void ChooseDestination()
    {
        MapPoint a = HubScreen.PenAnchor1;
        Destination = Called && CallPoint != null ? CallPoint
                      : new MapPoint(a.x + GameMath.Random(HubScreen.PenColumns1 * 6) * 4 + 12,
                                     a.y + GameMath.Random(18) * 4 + 12);
    }

    public override void OnTick()
    {
        if (NeedsCare && !Called && SelectedPen != -1)
            Called = true;
    }

    public override void StopWalking()
    {
        base.StopWalking();
        if (Called && CallPoint != null && Math.Abs(X - CallPoint.x) < 20 && Math.Abs(Y - CallPoint.y) < 15)
        {
            Called = NeedsCare = false;
            if (HubScreen.RequestUseSupply(SelectedPen, Id))
                SelectedPen = -1;
        }
        WaitTicks = (KindId - 50) * 50 + 100;
    }
}

// Pen class 1: a visitor that follows its leader right of the pens.
public class HubVisitor : FollowerActor
{
    public static int Count;
    public static MapPoint CollectPoint;

    public HubVisitor(int id, sbyte kind, sbyte owner) : base(0, 0, id, kind)
    {
        OwnerId = owner;
        FoodListIndex = 0;
        Count += 1;
    }

    internal static int FreeOffset()
    {
        int free = WorldController.MapWidth - HubScreen.PenColumns2 - HubScreen.PenColumns1 - 5;
        return GameMath.Random(free * 6) * 4;
    }

    public override void PickRandomTarget() { base.PickRandomTarget(); }

    public override void PlaceInHub()
    {
        Destination = new MapPoint(0, 0);
        if (OwnerId == Id)
            Destination = new MapPoint((HubScreen.PenColumns1 + 3) * 24 + FreeOffset(), GameMath.Random(24) * 4 + 72);
        else
        {
            ChooseDestination();
            if (Destination == null || !WorldController.IsPassableAt(X, Y))
                Destination = new MapPoint((HubScreen.PenColumns1 + 3) * 24 + FreeOffset(), GameMath.Random(24) * 4 + 72);
        }
        X = TargetX = Destination.x;
        Y = TargetY = Destination.y;
    }

    public override void MoveToDestination(MapPoint p)
    {
        Destination = new MapPoint(p.x - 48 + FreeOffset(), p.y - 48 + GameMath.Random(24) * 4);
    }
}

// Pen class 3: the hub's pet, which chases a visiting player.
public class HubPet : AnimatedActor
{
    public const int CatchReach = 24;
    public static bool Visiting, CaughtShown;
    public static MapPoint CallPoint;
    public static sbyte DeferCount;
    public static short SelectedPen = -1;
    public static string CaughtText = "The pet caught you! The visit is over.";

    public HubPet(int id, sbyte kind) : base(0, 0, id, kind) { DeferCount += 1; }

    static bool OnVisitedHub
    {
        get { return Visiting && GameSetup.player != null && HubScreen.OwnerId != GameSetup.player.Id; }
    }

    public override void PlaceInHub()
    {
        SetPosition((HubScreen.PenColumns1 + 3) * 24 + HubVisitor.FreeOffset(), GameMath.Random(30) * 4 + 48);
    }

    public override void ChooseDestination()
    {
        Destination = new MapPoint(0, 0);
        PickRandomTarget();
    }

    public override void PickRandomTarget()
    {
        if (OnVisitedHub)
        {
            Speed = CareGauge > 20 && !NeedsCare ? 8 : 6;
            Destination = new MapPoint(GameSetup.player.X, GameSetup.player.Y);
        }
        else if (Called && CallPoint != null)
        {
            Speed = 2;
            Destination = CallPoint;
        }
        else
            Destination = new MapPoint(GameMath.Random(126) * 4 + 288, GameMath.Random(36) * 4 + 24);
    }

    public override void OnTick()
    {
        if (OnVisitedHub)
        {
            if (Speed < 3)
                StopWalking();
            PlayerCharacter local = GameSetup.player;
            if (!CaughtShown && Math.Abs(local.X - X) <= CatchReach && Math.Abs(local.Y - Y) <= CatchReach)
            {
                CaughtShown = true;
                GameCanvas.ShowMessageWithAction(CaughtText, new PetCaughtAction());
                CallJournal.Record("PopupView.SetTimeLimit", 20);
            }
        }
        if (SelectedPen == -1)
            Called = false;
        else if (NeedsCare && !Called)
            Called = true;
    }

    public override void StopWalking()
    {
        if (!Called && GameMath.RandomMod(2) == 0)
            WaitTicks = 200;
        if (Called && CallPoint != null && GameMath.Distance(X, Y, CallPoint.x, CallPoint.y) < 18)
        {
            Called = NeedsCare = false;
            WaitTicks = 200;
            if (HubScreen.RequestUseSupply(SelectedPen, Id))
                SelectedPen = -1;
        }
        base.StopWalking();
        if (OnVisitedHub)
            WaitTicks = 0;
    }
}

public class PetCaughtAction : ActionCallback
{
    public void Run()
    {
        HubScreen.DropPendingAndLeave();
        GameCanvas.EndWaiting();
    }
}

// Pen class 4: a creature of the second pen area that keeps off walkable
// cells, hops now and then and, grown, keeps a companion mark beside it.
public class HubSpecialFigure : FollowerActor
{
    public static int BasePenColumns = 5;
    public MapPoint companion = new MapPoint(-10, 0, GameMath.Random(8));
    public sbyte hopTicks;

    public HubSpecialFigure(int id, sbyte kindId, sbyte leader) : base(0, 0, id, kindId)
    {
        OwnerId = leader;
        FoodListIndex = 1;
        Kind = 7;
    }

    public override void PlaceInHub()
    {
        MapPoint a = HubScreen.PenAnchor2;
        Destination = new MapPoint(a.x + GameMath.Random(HubScreen.PenColumns2 - 1) * 24,
                                   a.y + 12 + GameMath.Random(3) * 24);
        X = TargetX = Destination.x;
        Y = TargetY = Destination.y;
    }

    public override void PickRandomTarget()
    {
        MapPoint a = HubScreen.PenAnchor2;
        Destination = new MapPoint(a.x + GameMath.Random(HubScreen.PenColumns2 - 2) * 24 + 30,
                                   a.y + GameMath.Random(3) * 24 + 12);
    }

    public override void MoveToDestination(MapPoint p)
    {
        Destination = new MapPoint(p.x + GameMath.Random(20) - 10, p.y + GameMath.Random(20) - 10);
    }

    // It moves only where a figure cannot walk.
    public override bool TryStep(int dx, int dy)
    {
        if (State != StateIdle && State != StateWalking)
        {
            StepX = StepY = 0;
            return true;
        }
        State = StateWalking;
        if (WorldController.IsPassableAt(TargetX + dx, TargetY + dy))
        {
            StepX = StepY = 0;
            return true;
        }
        if (dx != 0)
            StepX = dx > 0 ? Speed : -Speed;
        if (dy != 0)
            StepY = dy > 0 ? Speed : -Speed;
        return false;
    }

    public override StepMover PickFoodItem()
    {
        StepMover item = base.PickFoodItem();
        return item == null || WorldController.IsPassableAt(item.x, item.y) ? null : item;
    }

    public override void Update()
    {
        if (Stage == 2)
        {
            if (companion.z == 6 || companion.x == -10)
            {
                companion.x = Facing == FacingRight ? X + 3 : X - 3;
                companion.y = Y + 2;
            }
            companion.z += 1;
            if (companion.z > 17)
                companion.z = 6;
        }
        FigureDef kind = CatalogueManagerB.FindById(KindId);
        if (kind != null && State >= 0 && State < kind.FrameSequences.Length && Frame >= 0 &&
            Frame < kind.FrameSequences[State].Length)
            FrameRow = kind.FrameSequences[State][Frame];
        if (hopTicks == 0 && State == StateIdle && GameMath.Random(100) == 2)
            hopTicks = 8;
        if (hopTicks > 0)
        {
            FrameRow = (sbyte)(4 - hopTicks / 3);
            hopTicks -= 1;
            int lift = hopTicks;
            if (lift >= 4)
                lift = 4 - hopTicks % 4;
            LiftY = (sbyte)-(lift + 5);
        }
        else
            LiftY = 0;
        base.Update();
    }
}
