// The five small numbered icons beside money figures and listed values,
// loaded once in the screen mode in force when first asked for.
public class StatIcons
{
    public const int Count = 5;
    public const string IconName = "staticon";

    public readonly GameImage[] icons = new GameImage[Count];
    static StatIcons instance;

    StatIcons()
    {
        string prefix = TextTables.ImageFolder(GameCanvas.uiScale);
        for (int k = 0; k < Count; k++)
            icons[k] = GameImage.CreateFromBytesResource(prefix + IconName + k);
    }

    public static StatIcons GetInstance() { return instance ?? (instance = new StatIcons()); }
    public static void ResetStatics() { instance = null; }
}
