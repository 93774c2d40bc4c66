// The first screen of a run: a start image matching the screen size for
// about four seconds, then the login view. Ids 50 and 51 choose the first or
// the second language and go straight on.
using KavraEngine;

public class StartImageScreen : ViewBase
{
    public const string ImagePrefix = "start/start", SizeSeparator = "x", DefaultImage = "start/default";
    // The wait ends once more than this many whole seconds have passed.
    public const int WaitSeconds = 3;

    static StartImageScreen instance;
    public static long shownAt;
    public static GameImage startImage;

    public static StartImageScreen GetInstance() { return instance ?? (instance = new StartImageScreen()); }
    public static StartImageScreen Existing() { return instance; }

    public static void ResetStatics()
    {
        instance = null;
        shownAt = 0;
        startImage = null;
    }

    static string Size(int value) { return value.ToString(System.Globalization.CultureInfo.InvariantCulture); }

    public override void Show()
    {
        if (GameCanvas.currentScreen == this)
            return;
        shownAt = GameCanvas.CurrentTimeMillis();
        int w = Screen.width, h = Screen.height;
        startImage = Load(ImagePrefix + Size(w) + SizeSeparator + Size(h)) ??
                     Load(ImagePrefix + Size(h) + SizeSeparator + Size(w)) ?? Load(DefaultImage);
        if (startImage == null)
            RuntimeUtil.Log("StartImageScreen: no start image for " + Size(w) + SizeSeparator + Size(h) + "; the screen stays white");
        GameCanvas.currentScreen = this;
    }

    // Only images that are there are loaded: the names are tried in turn.
    static GameImage Load(string name)
    {
        return Resources.Load(name) is Texture2D ? GameImage.CreateFromTextureResource(name) : null;
    }

    public override void Update() {}

    public override void OnCommandId(sbyte id)
    {
        if (id == 50)
            ChooseLanguage(0);
        else if (id == 51)
            ChooseLanguage(1);
    }

    // Each tick also moves the start a millisecond later: at 30 ticks a
    // second the login view comes about 4.1 s after the start.
    public override void Tick()
    {
        long elapsed = (GameCanvas.CurrentTimeMillis() - shownAt) / 1000;
        if (elapsed > WaitSeconds && GameSelectScreen.LeaveState == 0)
            ProceedToLogin();
        shownAt += 1;
    }

    public void ProceedToLogin()
    {
        LoginView login = LoginView.GetInstance();
        login.LoadRecord();
        OptionsDialog.GetInstance().LoadOptions();
        login.Show();
    }

    public void ChooseLanguage(int language)
    {
        LoginView.keepPreference = true;
        GameCanvas.pointerPressedNow = false;
        if (GameCanvas.scene != null)
            GameCanvas.scene.LoadTexts(language);
        OptionsDialog.Options[4] = language;
        OptionsDialog.GetInstance().SaveOptions(OptionsDialog.Volume);
        LoginView login = LoginView.GetInstance();
        login.Show();
        login.ResetLoginState();
        startImage = null;
        login.nameField.SetFocus(true);
    }

    public override void Paint(Graphics2D g)
    {
        g.SetColor(0xFFFFFF);
        g.FillRect(0, 0, ScreenScale.designWidth, ScreenScale.designHeight);
        g.DrawTextureRect(startImage, 0, 0, (int)ScreenScale.designWidth, (int)ScreenScale.designHeight, false);
    }
}
