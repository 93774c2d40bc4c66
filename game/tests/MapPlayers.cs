// A named player standing on the current map, for the map screen's checks.
public static class MapPlayers
{
    public static PlayerCharacter Place(int id, string name)
    {
        var p = new PlayerCharacter();
        p.Id = id;
        p.SetName(name);
        WorldController.ObjectList.AddElement(p);
        return p;
    }
}
