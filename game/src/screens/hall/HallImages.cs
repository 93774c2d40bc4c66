// The hall's and the tables' pictures: the game icons and banner of the
// hall, the lists' tile and row decorations, the bar's buttons and the
// table marks. Loaded once, from the image folder of the display scale;
// a missing picture stays none and is simply not drawn.
public static class HallImages
{
    public static bool loaded;

    static GameImage Image(string name)
    {
        return GameImage.CreateFromBytesResource(TextTables.ImageFolder(ViewRoot.Scale == 2 ? 2 : 1) + name);
    }

    static SpriteSheet Sheet(string name, int frameWidth, int frameHeight)
    {
        int s = ViewRoot.Scale == 2 ? 2 : 1;
        return new SpriteSheet(Image(name), frameWidth * s, frameHeight * s);
    }

    public static void Load()
    {
        if (loaded)
            return;
        loaded = true;
        TableListScreen.NumberPlate = Image("numberplate");
        TableListScreen.FreeSeatImage = Image("freeseat");
        TableListScreen.PlayingImage = Image("playing");
        TableListScreen.TableIcons = Sheet("tableicons", 80, 80);
        TableListScreen.SelectionImage = Image("tableselect");
        TableListScreen.LockImage = Image("tablelock");
        RoomListScreen.HeaderImage = Image("roomheader");
        RoomListScreen.FullnessIcons = Sheet("fullness", 20, 20);
        TouchBarView.buttonSheet = Sheet("barbuttons", 40, 40);
        TouchBarView.iconSheet = Sheet("baricons", 40, 40);
        ExtendedViewBase.MarkImages = new[] { Image("readymark"), Image("hostmark") };
        GameImage backdrop = Image("tablebackdrop");
        ExtendedViewBase.BackdropImage = backdrop;
        if (backdrop != null)
        {
            ExtendedViewBase.BackdropWidth = backdrop.width;
            ExtendedViewBase.BackdropHeight = backdrop.height;
        }
        ExtendedViewBase.BackdropX = GameCanvas.halfWidth;
        ExtendedViewBase.BackdropY = GameCanvas.halfViewHeight;
    }

    public static void ResetStatics()
    {
        loaded = false;
    }

    public static GameImage GameIconImage(int i) { return Image("hallgame" + i); }
    public static GameImage BannerImage(int i) { return Image("banner" + i); }

    // Text measures through the game fonts (none drawn with no font).
    public static int Width(GameFont font, string text)
    {
        return font != null ? font.StringWidth(text ?? "") : 0;
    }

    public static int Height(GameFont font)
    {
        return font != null ? font.Height() : 0;
    }
}
