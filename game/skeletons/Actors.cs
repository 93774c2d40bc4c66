// The map view's choice list and marker until the map view is built.
public static class FullScreenViewA
{
    public static MapPoint markerAnchor;
    public static object tapMarker;
    public static System.Collections.Generic.List<Command> shown;

    public static void ShowChoices(System.Collections.Generic.List<Command> choices,
                                   System.Collections.Generic.List<MapPoint> anchors)
    {
        CallJournal.Record("FullScreenViewA.ShowChoices", choices, anchors);
        shown = choices;
    }

    // A choice taken from the list (the list itself draws nothing yet): the
    // figures the tap hid show again, the tap's marker goes, then the
    // choice's action runs. False when there is no such choice.
    public static bool Choose(int index)
    {
        if (shown == null || index < 0 || index >= shown.Count)
            return false;
        Command chosen = shown[index];
        shown = null;
        foreach (object each in WorldController.ObjectList.ToArray())
        {
            var actor = each as Actor;
            if (actor != null)
                actor.Hidden = false;
        }
        var marker = tapMarker as MapObject;
        if (marker != null)
            WorldController.MarkerList.RemoveElement(marker);
        tapMarker = null;
        if (GameCanvas.world != null)
            GameCanvas.world.menuOpen = false;
        if (chosen != null && chosen.action != null)
            chosen.action.Run();
        return true;
    }

    // The map's player panel is the chosen player's action menu.
    public static void OpenPlayerPanel()
    {
        CallJournal.Record("FullScreenViewA.OpenPlayerPanel");
        ActionMenuView.GetInstance().OpenTargetMenu();
    }
}
