// A tap on the map: the figures under the finger (up to six) and the name of
// the place offered as choices, a single figure chosen at once, an empty tap
// handed to the world. World objects that are not figures are skipped.
using System.Collections.Generic;

public class PlaceCommand : Command
{
    public PlaceCommand(string caption, ActionCallback action) : base(caption, action) {}
}

public class ActorCommand : Command
{
    public Actor target;

    public ActorCommand(string caption, ActionCallback action, Actor target) : base(caption, action)
    {
        this.target = target;
    }
}

// Asks the world for an object at the tap point and around it.
public class PlaceAction : ActionCallback
{
    public void Run()
    {
        WorldController world = GameCanvas.world;
        if (world == null)
            return;
        int s = System.Math.Max(1, ViewRoot.Scale);
        int cx = world.TapPoint.x / s, cy = world.TapPoint.y / s;
        int[][] around = { new[] { 0, 0 }, new[] { 24, 0 }, new[] { -24, 0 }, new[] { 0, 24 }, new[] { 0, -24 } };
        foreach (int[] d in around)
            if (world.ObjectAt(cx + d[0], cy + d[1]))
                return;
    }
}

// Selects the figure; the small profile's action leaves out the zoom and the
// special kind's query.
public class SelectActorAction : ActionCallback
{
    public Actor target;
    protected virtual bool Small { get { return false; } }

    public SelectActorAction(Actor target) { this.target = target; }

    public void Run()
    {
        WorldController world = GameCanvas.world;
        if (world != null)
            world.Selected = target;
        if (!Small && target.Kind == 5)
        {
            CallJournal.Record("FeatureServiceD.AskAbout", target.Id);
            return;
        }
        if (target.Kind == 0)
            RoomScreen.selectedPlayer = target;
        float zoom = Small ? 1f : ViewRoot.Zoom;
        FullScreenViewA.markerAnchor = new MapPoint((int)(target.X * ViewRoot.Scale * zoom - MapCamera.X),
                                                    (int)(target.Y * ViewRoot.Scale * zoom - MapCamera.Y));
        if (Small ? world != null && WorldController.CurrentMapId == 24 : GameCanvas.currentScreen is HubScreen)
        {
            GameCanvas.currentScreen.OnCommandId(2);
            return;
        }
        if (target.Id > 2000000000)
            CallJournal.Record("RequestService.RequestMinus61", target.Id);
        FullScreenViewA.OpenPlayerPanel();
    }
}

public class SelectActorActionB : SelectActorAction
{
    public SelectActorActionB(Actor target) : base(target) {}
    protected override bool Small { get { return true; } }
}

public abstract partial class DisplayProfile
{
    public const string Ellipsis = "...";

    protected virtual bool OnHub()
    {
        return GameCanvas.currentScreen is HubScreen;
    }

    protected virtual ActionCallback SelectAction(Actor actor) { return new SelectActorAction(actor); }

    public override bool HandleMapTap(int x, int y)
    {
        WorldController world = GameCanvas.world;
        PlayerCharacter me = GameSetup.player;
        if (x <= 0 || y <= 0 || world == null)
            return false;
        int s = System.Math.Max(1, ViewRoot.Scale);
        ProfileValues v = Values;
        int reach = OnHub() ? v.hubReach * (v.hubReachScaled ? s : 1) : v.tapReach;
        // Squared, exactly: the game's rounded root would let 71 count as 70.
        long dx = x / s - me.x, dy = y / s - me.y;
        if (dx * dx + dy * dy > (long)reach * reach)
        {
            world.menuOpen = false;
            return false;
        }
        var anchors = new List<MapPoint>();
        var choices = new List<Command>();
        foreach (object each in WorldController.ObjectList)
        {
            var actor = each as Actor;
            if (actor == null || actor.Id == me.id || actor.Kind == 4)
                continue;
            int above = actor.Y * s - y;
            if (GameMath.Abs(actor.X * s - x) > v.tapSide || above <= 0 || above >= v.tapAbove)
                continue;
            world.Selected = actor;
            if (actor.Kind == 0)
                RoomScreen.selectedPlayer = actor;
            string caption = actor.Kind == 2 ? "" : actor.Name ?? "";
            if (caption.Length > 8)
                caption = caption.Substring(0, 8) + Ellipsis;
            if (choices.Count == 6)
                break;
            actor.Hidden = true;
            anchors.Add(new MapPoint((int)(actor.X * s - MapCamera.X - GameCanvas.viewTop),
                                     (int)(actor.Y * s - MapCamera.Y - GameCanvas.viewTop), actor.Id));
            choices.Add(new ActorCommand(caption, SelectAction(actor), actor));
        }
        int cx = world.TapPoint.x / s, cy = world.TapPoint.y / s;
        int[][] around = { new[] { 0, 0 }, new[] { -24, 0 }, new[] { 24, 0 }, new[] { 0, -24 }, new[] { 0, 24 } };
        foreach (int[] d in around)
        {
            string place = PlaceText(cx + d[0], cy + d[1]);
            if (place != null)
            {
                choices.Add(new PlaceCommand(place, new PlaceAction()));
                break;
            }
        }
        if (choices.Count == 1 && anchors.Count > 0)
        {
            choices[0].action.Run();
            Actor chosen = WorldController.FindObjectById(anchors[0].z);
            if (chosen != null)
                chosen.Hidden = false;
            return true;
        }
        if (choices.Count == 0)
        {
            me.InteractionKind = -5;
            world.menuOpen = false;
            world.HandlePlainTap();
            return true;
        }
        var marker = new TapMarker("", (int)(world.TapPoint.x - MapCamera.X), (int)(world.TapPoint.y - MapCamera.Y)) {
            FromTap = true };
        FullScreenViewA.tapMarker = marker;
        WorldController.MarkerList.AddElement(marker);
        WorldController.SortObjects(WorldController.MarkerList);
        WorldController.SortObjects(WorldController.ObjectList);
        world.menuOpen = true;
        world.menuIndex = 0;
        world.menuSelection = -1;
        FullScreenViewA.ShowChoices(choices, anchors);
        return true;
    }
}
