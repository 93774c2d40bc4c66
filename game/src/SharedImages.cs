// The 17 images every screen shares, loaded once by the canvas from the
// image folder of the current scale; five are horizontal strips of square
// frames (sheets of one row, drawn by index).
// The classes that draw them (the world, the actors, the screens) read
// them here.
using KavraEngine;

public static class SharedImages
{
    // Resource name and frame size at scale 1 (0: not a strip).
    public static readonly string[] Names = {
        "tiles", "actors", "shadow", "cursor", "arrows", "icons", "buttons", "ticker", "softkeys", "bubble",
        "badges", "flags", "coins", "stars", "cards", "dice", "gems",
    };
    static readonly int[] FrameSizes = { 0, 0, 0, 0, 13, 11, 0, 0, 0, 0, 14, 0, 13, 11, 0, 0, 0 };

    public static GameImage[] images = new GameImage[Names.Length];
    public static SpriteSheet[] sheets = new SpriteSheet[Names.Length];

    public static GameImage Image(string name)
    {
        int i = System.Array.IndexOf(Names, name);
        return i >= 0 ? images[i] : null;
    }

    public static SpriteSheet Sheet(string name)
    {
        int i = System.Array.IndexOf(Names, name);
        return i >= 0 ? sheets[i] : null;
    }

    // A missing image is logged by the loader and stays none.
    public static void Load(string folder)
    {
        int scale = GameHost.displayClass == 2 ? 2 : 1;
        for (int i = 0; i < Names.Length; i++)
        {
            images[i] = GameImage.CreateFromBytesResource(folder + Names[i]);
            sheets[i] = FrameSizes[i] > 0 && images[i] != null
                            ? new SpriteSheet(images[i], FrameSizes[i] * scale, FrameSizes[i] * scale)
                            : null;
        }
    }
}
