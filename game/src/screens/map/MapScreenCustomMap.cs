// A map whose tiles come with the server's reply: the tiles, the map's
// width, a backdrop whose bottom-left pixel gives the sky, and the marker
// graphics of its special numbers. The current sheet rebuilds it at once;
// another sheet is asked for first.
using System.Collections;
using KavraEngine;

public partial class MapScreen
{
    // An array list's items in a list wrapper (null stays null).
    internal static ListWrapper Wrap(ArrayList list)
    {
        if (list == null)
            return null;
        var wrapped = new ListWrapper();
        foreach (object each in list)
            wrapped.AddElement(each);
        return wrapped;
    }

    // The whole reply is checked before anything changes: 1 to 255 tiles a
    // row, 1 to 255 whole rows.
    public void LoadMap(sbyte[] tiles, sbyte map, sbyte code, sbyte width, GameImage backdrop, short[] graphics,
                        ArrayList catalogueList, ArrayList placementList)
    {
        int length = tiles == null ? 0 : tiles.Length;
        int height = width > 0 ? length / width : 0;
        if (width < 1 || height < 1 || height > 255 || height * width != length)
        {
            RuntimeUtil.Log("MapScreen: a custom map of " + length + " tiles in rows of " + width +
                            " is not a map; the map stays");
            GameCanvas.EndWaiting();
            return;
        }
        markerGraphics = graphics;
        GameCanvas.busyState = 0;
        currentMap = map;
        WorldController.MapCatalogueList = Wrap(catalogueList);
        WorldController.MapPlacementList = Wrap(placementList);
        var ground = new short[length];
        for (int i = 0; i < length; i++)
            ground[i] = (short)(tiles[i] & 0xFF);
        WorldController.GroundTiles = ground;
        WorldController.MapWidth = width;
        WorldController.MapHeight = (short)height;
        WorldController.NearLayerImage = backdrop;
        if (backdrop != null && backdrop.texture != null)
            WorldController.SkyColourOverride = backdrop.texture.GetPixel(0, backdrop.height - 1);
        if (code == WorldController.SpecialMode && GameCanvas.world != null)
            GameCanvas.world.RebuildCustomMap();
        else
            RequestService.GetInstance().RequestMinus94(code);
    }
}
