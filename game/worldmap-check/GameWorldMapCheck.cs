// The world map and the payment screen drawn by the real player for the
// captured-frame tests: KAVRA_WORLDMAP_CHECK names the case.
using KavraEngine;

public class GameWorldMapCheck : MonoBehaviour
{
    bool shown;

    void Update()
    {
        if (GameHost.canvas == null || shown)
            return;
        string which = System.Environment.GetEnvironmentVariable("KAVRA_WORLDMAP_CHECK") ?? "worldmap";
        shown = WorldMapCheckCases.Show(which);
        Debug.Log("GameWorldMapCheck: " + which + (shown ? " is shown" : " is not a check"));
    }
}

public static class WorldMapCheckCases
{
    // A sheet of two columns of three tiles: grass, sand and water shades.
    static SpriteSheet Tiles(int cell)
    {
        var texture = new Texture2D(2 * cell, 3 * cell);
        var colours = new[] { new Color(0.3f, 0.6f, 0.3f, 1f), new Color(0.8f, 0.75f, 0.5f, 1f), new Color(0.2f, 0.4f, 0.7f, 1f),
                              new Color(0.25f, 0.5f, 0.25f, 1f), new Color(0.7f, 0.65f, 0.4f, 1f), new Color(0.15f, 0.3f, 0.6f, 1f) };
        for (int y = 0; y < 3 * cell; y++)
            for (int x = 0; x < 2 * cell; x++)
                texture.SetPixel(x, y, colours[(x / cell) * 3 + (3 * cell - 1 - y) / cell]);
        texture.Apply();
        var image = new GameImage { texture = texture, width = 2 * cell, height = 3 * cell };
        return new SpriteSheet(image, cell, cell);
    }

    // An item's picture: a filled block with a darker edge, its left half lighter
    // so that a mirrored one shows.
    static GameImage ItemImage(int width, int height, Color colour)
    {
        var texture = new Texture2D(width, height);
        var dark = new Color(colour.r * 0.5f, colour.g * 0.5f, colour.b * 0.5f, 1f);
        var light = new Color(System.Math.Min(1f, colour.r + 0.2f), System.Math.Min(1f, colour.g + 0.2f),
                              System.Math.Min(1f, colour.b + 0.2f), 1f);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                texture.SetPixel(x, y, x < 2 || y < 2 || x >= width - 2 || y >= height - 2 ? dark
                                       : x < width / 2 ? light : colour);
        texture.Apply();
        return new GameImage { texture = texture, width = width, height = height };
    }

    static void ShowWorldMap()
    {
        int cell = 16 * ViewRoot.Scale;
        const int columns = 30, rows = 24;
        var layout = new sbyte[columns * rows];
        for (int i = 0; i < layout.Length; i++)
        {
            int c = i % columns, r = i / columns;
            layout[i] = (sbyte)(c > 20 ? 2 : (c + r) % 7 == 0 ? 4 : (c * 3 + r) % 5 == 0 ? 3 : c > 17 ? 1 : 0);
        }
        layout[5] = -1;
        var places = new ListWrapper();
        string[] names = { "Harbour", "Market", "Mill", "Tower" };
        int[][] cells = { new[] { 6, 8 }, new[] { 12, 12 }, new[] { 9, 18 }, new[] { 16, 6 } };
        for (int i = 0; i < names.Length; i++)
        {
            var place = new WorldMapPlace(names[i], cells[i][0], cells[i][1], (sbyte)i, (short)(900 + i));
            place.counter = i * 4;
            places.AddElement(place);
        }
        // Scripted chance: the clouds stand where they stood when checked.
        GameMath.Generator = new ScriptedRandom(3, 7, 1, 5, 2, 8, 4, 6, 0, 9);
        WorldMapView view = WorldMapView.GetInstance();
        WorldMapView.localMap = false;
        view.Init(Tiles(cell), layout, places, columns, cell, new Command("Go", (sbyte)3));
        view.selectedPlace = 1;
        view.Open();
        view.selectionHidden = false;
        WorldMapView.scrollX = WorldMapView.targetX;
        WorldMapView.scrollY = WorldMapView.targetY;
        view.leftCommand = new Command("Menu", (sbyte)1);
    }

    public static bool Show(string which)
    {
        switch (which)
        {
        case "worldmap":
            ShowWorldMap();
            return true;
        case "menu":
        {
            // A tap on the top bar's back button opens the world map's menu.
            ShowWorldMap();
            int x = 40, y = GameCanvas.tickerHeight + 30;
            GameCanvas.pointerX = GameCanvas.pressX = x;
            GameCanvas.pointerY = GameCanvas.pressY = y;
            GameCanvas.pointerPressedNow = GameCanvas.pointerDown = true;
            GameCanvas.scene.UpdateTopBar();
            GameCanvas.pointerPressedNow = GameCanvas.pointerDown = false;
            GameCanvas.pointerReleasedNow = true;
            GameCanvas.scene.UpdateTopBar();
            GameCanvas.pointerReleasedNow = false;
            Debug.Log("GameWorldMapCheck: the back button listed " + ListWindow.GetInstance().entries.Size() +
                      " menu entries");
            return true;
        }
        case "room":
        {
            // A room of 8 x 6 tiles of a three-frame sheet (floor, other
            // floor, wall; threshold 2) with a door, floor painting on with
            // the second floor, and one selected item with its mark.
            int cell = 24 * ViewRoot.Scale;
            var texture = new Texture2D(cell, 4 * cell);
            var colours = new[] { new Color(0.55f, 0.4f, 0.25f, 1f), new Color(0.7f, 0.55f, 0.35f, 1f),
                                  new Color(0.35f, 0.35f, 0.45f, 1f), new Color(0.2f, 0.15f, 0.1f, 1f) };
            for (int y = 0; y < 4 * cell; y++)
                for (int x = 0; x < cell; x++)
                    texture.SetPixel(x, y, colours[(4 * cell - 1 - y) / cell]);
            texture.Apply();
            RoomScreen room = RoomScreen.GetInstance();
            room.tileSetImage = new GameImage { texture = texture, width = cell, height = 4 * cell };
            RoomScreen.wallThreshold = 2;
            RoomScreen.EntryOf = id => null;
            var tiles = new short[8 * 6];
            for (int i = 0; i < tiles.Length; i++)
                tiles[i] = (short)(i < 16 ? 2 : (i % 8 + i / 8) % 3 == 0 ? 1 : 0);
            tiles[8 * 5 + 3] = 3;
            tiles[8 * 3] = -1;
            var items = new System.Collections.ArrayList { new MapDecoration { KindId = 7, x = 96, y = 72, targetX = 96, targetY = 72 } };
            room.LoadRoom(0, 1, tiles, 8, items, new System.Collections.ArrayList());
            room.floorOffers = new TextIntsRecord[4];
            for (int i = 0; i < 4; i++)
                room.floorOffers[i] = new TextIntsRecord { first = 1, second = 1 };
            MapCamera.X = MapCamera.Y = 0;
            room.BeginFloor(1);
            room.SelectForMove(0);
            room.selectionShown = true;
            return true;
        }
        case "roomedit":
        {
            // The owner moves an item: two items of the room's catalogue
            // (one drawn mirrored), the selected one with its three buttons,
            // the tiles where it may stand and its blinking mark.
            int cell = 24 * ViewRoot.Scale;
            var texture = new Texture2D(cell, 2 * cell);
            for (int y = 0; y < 2 * cell; y++)
                for (int x = 0; x < cell; x++)
                    texture.SetPixel(x, y, y < cell ? new Color(0.35f, 0.35f, 0.45f, 1f)
                                                    : new Color(0.6f, 0.45f, 0.3f, 1f));
            texture.Apply();
            RoomScreen room = RoomScreen.GetInstance();
            room.tileSetImage = new GameImage { texture = texture, width = cell, height = 2 * cell };
            RoomScreen.wallThreshold = 1;
            var chair = new MapArea { id = 7, name = "Chairs - Red", secondNumber = 1, state = 1 };
            chair.points.AddElement(new MapPoint(0, 0));
            var lamp = new MapArea { id = 8, name = "Lamps - Tall", secondNumber = 1, state = 1, yOffset = -24 };
            lamp.points.AddElement(new MapPoint(0, 0));
            RoomScreen.EntryOf = id => id == 7 ? chair : id == 8 ? lamp : null;
            GameImage chairImage = ItemImage(cell, cell, new Color(0.8f, 0.2f, 0.2f, 1f));
            GameImage lampImage = ItemImage(cell, 2 * cell, new Color(0.9f, 0.85f, 0.3f, 1f));
            RoomScreen.ItemImage = e => e == chair ? chairImage : e == lamp ? lampImage : null;
            var tiles = new short[8 * 6];
            for (int i = 0; i < tiles.Length; i++)
                tiles[i] = (short)(i < 8 ? 1 : 0);
            var items = new System.Collections.ArrayList {
                new MapDecoration { KindId = 7, x = 72, y = 72, targetX = 72, targetY = 72 },
                new MapDecoration { KindId = 8, x = 144, y = 48, targetX = 144, targetY = 48, state = 2 } };
            room.LoadRoom(0, 1, tiles, 8, items, new System.Collections.ArrayList());
            MapCamera.X = MapCamera.Y = 0;
            RoomScreen.moveMode = true;
            room.SelectForMove(0);
            room.selectionShown = true;
            return true;
        }
        case "roomgrid":
        case "roommenu":
        {
            // The owner's room menu, or the catalogue grid of one group with
            // each entry's icon, name and prices.
            RoomScreen room = RoomScreen.GetInstance();
            RoomScreen.wallThreshold = 1;
            GameSetup.player.id = 1;
            var tiles = new short[8 * 6];
            for (int i = 0; i < tiles.Length; i++)
                tiles[i] = (short)(i < 8 ? 1 : 0);
            room.LoadRoom(0, 1, tiles, 8, new System.Collections.ArrayList(), new System.Collections.ArrayList());
            MapCamera.X = MapCamera.Y = 0;
            if (which == "roommenu")
            {
                room.OpenMenu();
                return true;
            }
            CatalogueManagerA.objectDefs = new ListWrapper();
            string[] names = { "Chairs - Red", "Chairs - Blue", "Lamps - Tall", "Chairs - Gold" };
            int[] first = { 120, 0, 40, 5000 };
            int[] second = { 0, 3, 0, 12 };
            for (int i = 0; i < names.Length; i++)
                CatalogueManagerA.objectDefs.AddElement(new MapArea {
                    id = (short)(20 + i), name = names[i], secondNumber = 1, state = 1,
                    duration = first[i] * 1000, thirdNumber = (short)second[i] });
            room.ShowCatalogueGrid("Chairs");
            return true;
        }
        case "payment":
        {
            GameSetup.player.name = "Ann";
            var list = new System.Collections.ArrayList {
                new InfoEntry("Pay on the web page", "https://pay.example/?p=" + PaymentScreen.LinkMarker, "", "a"),
                new InfoEntry("Enter a card code", PaymentScreen.FormMarker + "card", "", "b"),
                new InfoEntry("Send a text message", PaymentScreen.RequestMarker + "sms", "", "c"),
            };
            PaymentScreen screen = PaymentScreen.GetInstance();
            screen.LoadEntries(list);
            screen.Open(null);
            // The canvas's resize lays it out again with the list's size.
            screen.Relayout();
            screen.dragging = false;
            screen.selectedIndex = 1;
            return true;
        }
        }
        return false;
    }
}
