// The tile map's look-ups, the fixed classes of tile codes and the local
// player's path walking: a breadth-first search over the tiles, then one step
// per tile that ends exactly on the tapped point.
public partial class WorldController
{
    public const int OpenGround = 80, SecondGround = 51, VoidCode = 88;
    // What a map file byte 255 and the custom sheet's plain columns become.
    public const int NoGround = -1, PlainWalkableGround = -4, PlainBlockingGround = -5;

    // The tap record the touch handler fills: the player's start, its offset
    // inside the start tile, the goal offsets and the walking directions.
    public int TapStartX, TapStartY, StartOffsetX, StartOffsetY, GoalOffsetX, GoalOffsetY;
    public sbyte StepDirectionX = -1, StepDirectionY = 1;
    int[] parentIndex;

    public static int TileCodeAtPixel(int x, int y)
    {
        if (x < 0 || x >= MapWidth * TileSize || TileCodes == null)
            return -2;
        int index = y / TileSize * MapWidth + x / TileSize;
        if (index < 0 || index >= TileCodes.Length)
            return -2;
        return TileCodes[index];
    }

    // The tile index under a pixel; -1 outside the map's width or past its
    // end (a y one tile or more above the map gives a negative index).
    public static int TileAt(int x, int y)
    {
        if (x < 0 || x >= MapWidth * TileSize || TileCodes == null)
            return -1;
        int index = y / TileSize * MapWidth + x / TileSize;
        return index >= TileCodes.Length ? -1 : index;
    }

    // The ground graphic under a pixel; -2 outside the map.
    public static int GroundAtPixel(int x, int y)
    {
        int index = TileAt(x, y);
        return index < 0 || GroundTiles == null || index >= GroundTiles.Length ? -2 : GroundTiles[index];
    }

    static bool InRanges(int code, int[] ranges)
    {
        for (int i = 0; i < ranges.Length; i += 2)
            if (code >= ranges[i] && code <= ranges[i + 1])
                return true;
        return false;
    }

    // Inclusive ranges of each class; every negative code down to -125 is a
    // portal and counts as walkable and enterable.
    static readonly int[] WalkableRanges = { -125, -1, 0, 9, 11, 18, 21, 21, 24, 25, 51, 53, 56, 56, 68, 77, 95, 96, 110, 112 };
    static readonly int[] EnterableRanges = { -125, -1, 10, 10, 19, 19, 23, 23, 27, 29, 52, 52, 54, 55, 57, 59,
                                              62, 64, 67, 67, 71, 71, 78, 79, 81, 81, 83, 87, 89, 89, 92, 101,
                                              103, 104, 106, 109 };

    public static bool IsWalkableCode(int code) { return InRanges(code, WalkableRanges); }

    public static bool IsEnterableCode(int code) { return InRanges(code, EnterableRanges); }

    public static bool IsBlockingStepCode(int code)
    {
        return code != 67 && code != 79 && code != 81 && code != 92 && IsEnterableCode(code);
    }

    public static bool IsPassableCode(int code)
    {
        if (code == OpenGround || code == SecondGround)
            return true;
        return GameSetup.player.InteractionKind == -5 && (code == 79 || code == 92 || code == 81 || code == 67);
    }

    public static bool IsPassableAt(int x, int y) { return IsPassableCode(TileCodeAtPixel(x, y)); }

    public static int TileLeft(int index) { return index % MapWidth * TileSize; }

    public static int TileTop(int index) { return index / MapWidth * TileSize; }

    public static void SetTile(int index, int code, int ground)
    {
        TileCodes[index] = (sbyte)code;
        GroundTiles[index] = (short)ground;
    }

    // A wall piece: the top row's ground differs from the rows below.
    public static void SetTileEdge(int index, int code) { SetTile(index, code, index < MapWidth ? 43 : 6); }

    public static void SetTileCode(int column, int row, int code) { TileCodes[row * MapWidth + column] = (sbyte)code; }

    public static bool TileCodeIs(int column, int row, int code) { return TileCodes[row * MapWidth + column] == code; }

    // The code of the tile under a pixel, changed; nothing outside the map.
    public static void SetTileCodeAtPixel(int x, int y, int code)
    {
        int index = TileAt(x, y);
        if (index >= 0)
            TileCodes[index] = (sbyte)code;
    }

    public void AllocatePathGrids()
    {
        int w = MapWidth, h = MapHeight, n = w * h;
        BlockedGrid = PathSearch.NewGrid(w, h);
        SearchQueue = new short[n];
        SearchParents = new short[n];
        PathTiles = new short[n];
        parentIndex = new int[n];
        PathLength = 0;
    }

    public bool FindPath(int startColumn, int startRow, int goalColumn, int goalRow)
    {
        int w = MapWidth, h = MapHeight, n = w * h;
        PathStep = 0;
        PathLength = 0;
        if (BlockedGrid == null || BlockedGrid.Length != w || SearchQueue.Length != n || TileCodes == null ||
            TileCodes.Length < n)
            AllocatePathGrids();
        if (n == 0 || goalColumn < 0 || goalColumn >= w || goalRow < 0 || goalRow >= h || startColumn < 0 ||
            startColumn >= w || startRow < 0 || startRow >= h || TileCodes.Length < n)
            return false;
        for (int i = 0; i < n; i++)
        {
            SearchQueue[i] = SearchParents[i] = PathTiles[i] = 0;
            int code = TileCodes[i];
            BlockedGrid[i % w][i / w] = (sbyte)(code == OpenGround || code == SecondGround || IsWalkableCode(code) ? 0 : 1);
        }
        if (IsEnterableCode(TileCodeAtPixel(goalColumn * TileSize, goalRow * TileSize)))
            BlockedGrid[goalColumn][goalRow] = 0;
        int count;
        bool found = PathSearch.Search(BlockedGrid, w, h, PathSearch.Pack(startColumn, startRow),
                                       PathSearch.Pack(goalColumn, goalRow), SearchQueue, SearchParents, parentIndex,
                                       out count);
        if (!found)
            return false;
        PlayerCharacter me = GameSetup.player;
        me.JumpVelocity = me.JumpOffset = 0;
        me.State = Actor.StateIdle;
        PathLength = PathSearch.ReconstructByIndex(SearchQueue, parentIndex, count, PathTiles);
        PathStep = PathLength - 1;
        return true;
    }

    // Starts a walk to a point in view pixels: the destination marker, the
    // tap record the steps follow, then the walk itself.
    public void StartWalkTo(int viewX, int viewY)
    {
        DestinationPoint.x = viewX;
        DestinationPoint.y = viewY;
        GameSetup.player.InteractionKind = -5;
        RecordTap();
        WalkToDestination();
    }

    // A tap that moves the player, toward the destination point (view pixels).
    public void WalkToDestination()
    {
        PlayerCharacter me = GameSetup.player;
        int s = Scale;
        int dx = DestinationPoint.x, dy = DestinationPoint.y;
        if (me.State == Actor.StateHolding)
        {
            RuntimeUtil.Log("WorldController: seated tap at " + dx + "," + dy + " from " + me.X + "," + me.Y);
            if (dx / s < me.X && me.Facing == Actor.FacingRight)
            {
                me.Facing = Actor.FacingLeft;
                return;
            }
            if (dx / s > me.X && me.Facing == Actor.FacingLeft)
            {
                me.Facing = Actor.FacingRight;
                return;
            }
            me.State = Actor.StateIdle;
            me.SetPosition(RoomScreen.standX, RoomScreen.standY);
            FeatureServiceA.Request57(0);
            RoomScreen.ReportPosition(me.X, me.Y, me.Facing);
            return;
        }
        int size = TileSize * s;
        int column = dx / size, row = dy / size;
        if (me.X / TileSize == column && me.Y / TileSize == row)
        {
            me.MoveTo(column * TileSize + dx % size / 2, row * TileSize + dy % size / 2);
            return;
        }
        if (!FindPath(me.X / TileSize, me.Y / TileSize, column, row))
        {
            PathStep = 0;
            DestinationFacing = -1;
        }
    }

    // One step of the walk, each frame while the player walks a path.
    public void StepAlongPath()
    {
        PlayerCharacter me = GameSetup.player;
        if (me.X != me.TargetX || me.Y != me.TargetY)
            return;
        PathStep -= 1;
        if (PathStep < 0 || PathTiles == null || PathStep >= PathTiles.Length)
        {
            PathStep = 0;
            me.InteractionKind = 0;
            DestinationFacing = -1;
            me.PathFlag = 0;
            return;
        }
        int s = Scale;
        int packed = PathTiles[PathStep];
        int c = PathSearch.ColumnOf(packed), r = PathSearch.RowOf(packed);
        int offsetX = TileSize / 2, offsetY = TileSize / 2;
        int startRow = TapStartY / TileSize, startColumn = TapStartX / TileSize;
        int goalRow = DestinationPoint.y / s / TileSize, goalColumn = DestinationPoint.x / s / TileSize;
        if (StepDirectionY == -1)
        {
            if (r == startRow)
            {
                if (offsetY > StartOffsetY)
                    offsetY = StartOffsetY;
            }
            else if (r == goalRow && offsetY < GoalOffsetY)
                offsetY = GoalOffsetY;
        }
        else if (offsetY > GoalOffsetY && r == goalRow)
            offsetY = GoalOffsetY;
        else if (r == me.Y / TileSize && offsetY < StartOffsetY)
            offsetY = StartOffsetY;
        if (StepDirectionX == 1)
        {
            if (c == startColumn)
            {
                if (offsetX > StartOffsetX)
                    offsetX = StartOffsetX;
            }
            else if (c == goalColumn && offsetX < GoalOffsetX)
                offsetX = GoalOffsetX;
        }
        else if (c == startColumn)
        {
            if (offsetX < StartOffsetX)
                offsetX = StartOffsetX;
        }
        else if (c == goalColumn && offsetX > GoalOffsetX)
            offsetX = GoalOffsetX;
        int tx = c * TileSize + offsetX, ty = r * TileSize + offsetY;
        if (PathStep == 0)
        {
            me.PathFlag = 1;
            tx = DestinationPoint.x / s;
            ty = DestinationPoint.y / s;
        }
        if (ActivateTileAt(tx, ty) || me.IsBlockedAt(tx, ty))
        {
            PathStep = 0;
            me.PathFlag = 0;
            return;
        }
        if (IsBlockingStepCode(TileCodeAtPixel(tx, ty)))
            return;
        me.MoveTo(tx, ty);
        me.State = Actor.StateWalking;
    }

    public static void StopPath()
    {
        PathStep = 0;
        GameSetup.player.PathFlag = 0;
        GameSetup.player.InteractionKind = 0;
        RuntimeUtil.Log("WorldController: the walk stops");
        DestinationFacing = -1;
    }
}
