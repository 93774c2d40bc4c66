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

    public static void OpenPlayerPanel() { CallJournal.Record("FullScreenViewA.OpenPlayerPanel"); }
}
