// Taps on the hub map, walking to plots and the action cycle: a tap walks the
// player next to a plot (or queues the plot in placement mode); on arrival the
// hub offers or does the plot's work; work is an action that poses the player
// for 21 steps, then applies its result and tells the server.
public partial class HubScreen
{
    public const int ActionSteps = 21;
    // Tenths of a second between two work poses.
    public const int PoseTenths = 2;
    public const sbyte WorkPose = 6;

    // The map cell under the pointer, or null outside the tile grid.
    static MapPoint PointerCell(out int index)
    {
        index = -1;
        float z = ViewRoot.Zoom <= 0f ? 1f : ViewRoot.Zoom;
        int mx = (int)(GameCanvas.pointerX / z + MapCamera.X), my = (int)(GameCanvas.pointerY / z + MapCamera.Y);
        int cs = Cell * ViewRoot.Scale;
        if (cs <= 0 || WorldController.TileCodes == null || mx < 0 || my < 0)
            return null;
        var cell = new MapPoint(mx / cs, my / cs);
        if (cell.x >= WorldController.MapWidth)
            return null;
        index = cell.y * WorldController.MapWidth + cell.x;
        if (index < 0 || index >= WorldController.TileCodes.Length)
        {
            index = -1;
            return null;
        }
        return cell;
    }

    static PlayerCharacter Me { get { return GameSetup.player; } }

    public void HandleMapInput()
    {
        PlayerCharacter me = Me;
        if (me == null)
            return;
        if (walkingToTap && me.State == Actor.StateIdle && me.InteractionKind == 0 && me.X == me.TargetX &&
            me.Y == me.TargetY)
        {
            walkingToTap = false;
            me.Facing = Actor.FacingRight;
            UpdateContextCommand();
            if (ActionMode == -1)
            {
                if (QueuedPlot != -1)
                    ProcessQueuedPlot();
                else
                    OnPlotTapped();
            }
        }
        int index;
        if (GameCanvas.pointerPressedNow)
        {
            MapPoint cell = PointerCell(out index);
            if (cell != null && WorldController.TileCodes[index] == PlotCell)
            {
                int p = PlotIndexAt(cell.x, cell.y);
                if (p == Plots.Size())
                {
                    RequestNewPlot();
                    return;
                }
                pressArmed = true;
                InputLock = true;
                CommandList plot = PlotAt(p);
                if (plot != null)
                    TapTile = new MapPoint(plot.x / Cell, plot.y / Cell);
            }
        }
        if (!pressArmed || !GameCanvas.pointerReleasedNow)
            return;
        pressArmed = false;
        InputLock = false;
        MapPoint released = PointerCell(out index);
        if (VisitActionsAllowed && middleCommand != null && released != null && TapTile != null &&
            released.x == TapTile.x && released.y == TapTile.y)
        {
            middleCommand.Execute();
            return;
        }
        if (released == null || WorldController.TileCodes[index] != PlotCell)
            return;
        int at = PlotIndexAt(released.x, released.y);
        CommandList tapped = PlotAt(at);
        if (tapped == null)
            return;
        TapTile = new MapPoint(tapped.cellX, tapped.cellY);
        if (placementMode)
        {
            HighlightPlot = at;
            GameCanvas.pointerReleasedNow = false;
            bool growing = !tapped.IsEmpty && tapped.stage >= 0 && tapped.stage <= 4;
            if (!growing)
            {
                if (placementExtra && tapped.stage != 5)
                {
                    GameCanvas.ShowMessage(HubTexts.PlacementEmptyOnly);
                    return;
                }
            }
            else if (!placementExtra)
            {
                GameCanvas.ShowMessage(HubTexts.PlacementNotGrowing);
                return;
            }
            if (!tapped.highlighted)
                tapQueue.AddElement(new MapPoint(tapped.cellX, tapped.cellY, at));
            tapped.highlighted = true;
            WalkToQueuedPlot();
            return;
        }
        // Walk to the cell left of the plot.
        int step = (int)(Cell * ViewRoot.Scale * ViewRoot.Zoom);
        GameCanvas.pointerX -= step;
        GameCanvas.pressX = GameCanvas.pointerX;
        walkingToTap = true;
        if (GameCanvas.world != null)
        {
            int s = ViewRoot.Scale;
            GameCanvas.world.StartWalkTo((tapped.cellX - 1) * Cell * s + Cell * s / 2, tapped.cellY * Cell * s + Cell * s / 2);
        }
    }

    public void WalkToQueuedPlot()
    {
        if (tapQueue.Size() == 0 || QueuedPlot == -1)
            return;
        walkingToTap = true;
        var e = (MapPoint)tapQueue.ElementAt(0);
        PlayerCharacter me = Me;
        if (GameCanvas.world != null)
            GameCanvas.world.TapPoint = new MapPoint(e.x * 24 - 24, e.y * 24 + 12);
        if (me == null)
            return;
        me.InteractionKind = -5;
        me.InteractionExtra = -1;
        me.TargetX = me.X;
        me.TargetY = me.Y;
        if (GameCanvas.world != null)
        {
            int s = ViewRoot.Scale;
            GameCanvas.world.StartWalkTo((e.x * 24 - 24) * s, (e.y * 24 + 12) * s);
        }
    }

    public void ProcessQueuedPlot()
    {
        if (tapQueue.Size() == 0 || QueuedPlot == -1)
            return;
        var e = (MapPoint)tapQueue.ElementAt(0);
        CommandList plot = PlotAt(e.z);
        if (plot == null)
        {
            tapQueue.RemoveElementAt(0);
            return;
        }
        plot.highlighted = false;
        TapTile = new MapPoint(plot.x / Cell, plot.y / Cell);
        if (placementExtra)
        {
            if (plot.stage == 5)
            {
                RequestHarvest();
                WalkToQueuedPlot();
            }
            else
            {
                bool handled = false;
                if (!plot.IsEmpty && plot.stage < 6)
                {
                    if (e.z >= Plots.Size())
                        return;
                    QueueAction(new HubBeginActionOne());
                    if (plot.careFlagA)
                        handled |= QueueItemAction(plot, e.z, 7);
                    if (plot.careFlagB)
                        handled |= QueueItemAction(plot, e.z, 3);
                    if (plot.growthPercent < 50)
                    {
                        TextEntry item = FirstSupplyOfSubKind(2);
                        if (item != null)
                            FeatureServiceC.Request65(OwnerId, (sbyte)e.z, item.id);
                        else
                            GameCanvas.ShowMessage(HubTexts.NoGrowthSupply);
                    }
                }
                if (!handled)
                    WalkToQueuedPlot();
            }
        }
        else if (plot.stage == 5)
        {
            RequestHarvest();
            WalkToQueuedPlot();
        }
        else
        {
            QueueAction(new HubTapPlotAction(plot));
            QueueAction(new HubUseQueuedItemAction(e));
        }
        tapQueue.RemoveElement(e);
    }

    static TextEntry FirstSupplyOfSubKind(int subKind)
    {
        for (int i = 0; i < SupplyStock.Size(); i++)
        {
            var item = (TextEntry)SupplyStock.ElementAt(i);
            NoteEntry kind = FindSupplyKind(item.id);
            if (kind != null && HubCatalogue.SubKind(kind) == subKind)
                return item;
        }
        return null;
    }

    public void OnPlotTapped()
    {
        if (Visiting && !VisitActionsAllowed)
            return;
        int p = PlotIndexAt(TapTile);
        if (p == Plots.Size())
        {
            RequestNewPlot();
            return;
        }
        CommandList plot = PlotAt(p);
        if (plot != null && plot.IsEmpty)
        {
            int cleared = plot.number == 2 ? (int)tileCodesKind2[1] : tileCodesKind1[1];
            if (plot.tile != cleared)
                ShowPlotMenu(plot);
            else
                ShowNewContentMenu();
            return;
        }
        OnPlotSelected();
    }

    public void OnPlotSelected()
    {
        if (MapKind == VisitMapKind)
            return;
        int p = PlotIndexAt(TapTile);
        if (p == Plots.Size())
        {
            RequestNewPlot();
            return;
        }
        CommandList plot = PlotAt(p);
        if (plot == null)
            return;
        if (plot.IsEmpty)
            ShowNewContentMenu();
        else if (plot.stage == 5)
            RequestHarvest();
        else
            ShowPlotMenu(plot);
    }

    public void UpdateContextCommand()
    {
        PlayerCharacter me = Me;
        if (MapKind == VisitMapKind || me == null || WorldController.TileCodes == null)
            return;
        int x = (me.Facing == Actor.FacingLeft ? me.X - 23 : me.X + 23) / Cell, y = me.Y / Cell;
        int i = y * WorldController.MapWidth + x;
        int code = i >= 0 && i < WorldController.TileCodes.Length && x >= 0 && x < WorldController.MapWidth
                       ? WorldController.TileCodes[i]
                       : -2;
        int p = PlotIndexAt(x, y);
        if (code == PlotCell && p <= Plots.Size())
        {
            TapTile = new MapPoint(x, y);
            contextCommand = ActionMode == 0 || ActionMode == 1 ? null : ModeCommand0;
            return;
        }
        if (contextCommand == ModeCommand0 || contextCommand == ModeCommand3)
            contextCommand = null;
        TapTile = new MapPoint(-1, -1);
        object selected = GameCanvas.world != null ? GameCanvas.world.Selected : null;
        if (selected == null && CheckSpecialTile())
            return;
        if (selected != null && contextCommand == null)
            contextCommand = ModeCommand2;
        else if (selected == null && contextCommand == ModeCommand2)
        {
            contextCommand = null;
            rightCommand = null;
        }
    }

    public bool CheckSpecialTile()
    {
        PlayerCharacter me = Me;
        int a = WorldController.TileAt(me.X + 12, me.Y), b = WorldController.TileAt(me.X, me.Y + 12);
        short[] loaded = WorldController.GroundTiles;
        if (loaded != null && ((a >= 0 && a < loaded.Length && loaded[a] == 100 && me.Facing == Actor.FacingRight) ||
                               (b >= 0 && b < loaded.Length && loaded[b] == 14)))
        {
            contextCommand = ModeCommand3;
            return true;
        }
        contextCommand = null;
        return false;
    }

    public static void ResetSelection()
    {
        TapTile = new MapPoint(0, 0);
        ActionMode = -1;
        if (Instance != null)
            Instance.actionTicks = 0;
    }

    public void BeginAction(sbyte mode, int arg)
    {
        PlayerCharacter me = Me;
        ActionArg = arg;
        ActionMode = mode;
        if (me == null)
            return;
        me.InteractionKind = -1;
        me.InteractionFromId = me.InteractionToId = -1;
        MapPoint cell;
        var selected = GameCanvas.world != null ? GameCanvas.world.Selected as MapObject : null;
        if (mode == 4 && selected != null)
            cell = new MapPoint(selected.x / Cell, selected.y / Cell);
        else
            cell = TapTile == null ? new MapPoint(-1, -1) : new MapPoint(TapTile.x, TapTile.y);
        targetCell = cell;
        me.TargetY = cell.y * Cell + Cell / 2;
        me.TargetX = cell.x * Cell + (me.Facing == Actor.FacingLeft ? Cell : 0);
    }

    static long Tenths() { return GameCanvas.CurrentTimeMillis() / 100; }

    public void UpdateAction()
    {
        PlayerCharacter me = Me;
        if (me == null)
            return;
        if (ActionMode != -1 && actionStartTime == -1 && me.State == Actor.StateIdle)
        {
            actionStartTime = Tenths();
            int p = ActionMode == 4 ? 0 : targetCell != null ? PlotIndexAt(targetCell) : -1;
            if (targetCell != null)
                me.Facing = targetCell.x * Cell < me.X ? Actor.FacingLeft : Actor.FacingRight;
            me.FinalFacing = me.Facing;
            if (actionCreature != null)
            {
                actionCreature.Paused = false;
                actionCreature = null;
            }
            if (p == -1 && ActionMode != 4)
            {
                EndAction();
                return;
            }
            var tool = new MapMarker(ToolMarker, me.X, me.Y - 5, 0, 0);
            if (Sheet24x24 != null)
            {
                tool.width = (short)Sheet24x24.frameWidth;
                tool.height = (short)Sheet24x24.frameHeight;
            }
            int d = 0;
            if (ActionMode == 0)
            {
                tool.y = me.Y - 8;
                d = 5;
            }
            tool.x = me.Facing == Actor.FacingRight ? me.X + 10 + d : me.X - 10 - d;
            WorldController.MarkerList.AddElement(tool);
        }
        if (actionStartTime != -1 && ActionMode >= 0 && ActionMode <= 2)
        {
            long now = Tenths();
            if (now - actionStartTime > PoseTenths)
            {
                actionStartTime = now;
                me.SetActionState(me.State == WorkPose ? Actor.StateIdle : WorkPose);
            }
        }
    }

    public void EndAction()
    {
        ListWrapper markers = WorldController.MarkerList;
        for (int i = markers.Size() - 1; i >= 0; i--)
        {
            var marker = markers.ElementAt(i) as MapMarker;
            if (marker != null && !(marker is CommandList) && marker.graphic == ToolMarker)
                markers.RemoveElementAt(i);
        }
        actionStartTime = -1;
        int p = targetCell != null ? PlotIndexAtTile(targetCell.x, targetCell.y) : -1;
        PlayerCharacter me = Me;
        if (p == -1)
        {
            ActionMode = -1;
            if (me != null)
            {
                me.State = Actor.StateIdle;
                me.InteractionKind = 0;
            }
            RunNextPending();
            return;
        }
        CommandList plot = PlotAt(p);
        if (ActionArg == -1 && plot != null)
        {
            if (ActionMode == 0)
            {
                SetPlotLevel(plot, 1);
                plot.stage = 0;
                SetLoadedTile(plot.cellX, plot.cellY, plot.tile);
                if (!plot.IsEmpty)
                    FeatureServiceC.Request64(OwnerId, (sbyte)p, -1);
                plot.kindKey = -1;
                if (GameCanvas.overlayMode)
                    StartGuide();
            }
            else if (ActionMode == 1)
            {
                SetPlotLevel(plot, 4);
                plot.drawFlag = false;
                SetLoadedTile(plot.cellX, plot.cellY, plot.tile);
                FeatureServiceC.Request65(OwnerId, (sbyte)p, 100);
            }
        }
        ActionArg = -1;
        targetCell = null;
        ActionMode = -1;
        if (me != null)
        {
            me.InteractionKind = 0;
            me.State = Actor.StateIdle;
        }
        RunNextPending();
    }

    static void StartGuide()
    {
        var guide = new GuideOverlay();
        GameCanvas.overlayView = guide;
        guide.StepScene24();
    }

    public void QueueAction(ActionCallback action)
    {
        if (ActionMode == -1)
            action.Run();
        else
            pendingActions.AddElement(action);
    }

    public void RunNextPending()
    {
        if (SuppressContext)
        {
            OnSecondaryCommandId(10);
            return;
        }
        if (pendingActions.Size() > 0)
        {
            var next = (ActionCallback)pendingActions.ElementAt(0);
            pendingActions.RemoveElementAt(0);
            next.Run();
            return;
        }
        if (placementExtra)
            WalkToQueuedPlot();
    }

    public void QueueTriple(int a, int b, int c)
    {
        QueueAction(new HubFeedCreatureAction(FindSupplyKind((short)a), FindCreature(b), (short)c));
    }
}
