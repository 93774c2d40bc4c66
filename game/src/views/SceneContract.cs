// What every screen asks of the display profile: the shared widgets'
// painters, the layout computations, the hit tests and the loading and
// releasing of the profile's images. One object serves the whole run
// (GameCanvas.scene): the large-display profile above 640 x 480 pixels, the
// small-display one otherwise. Arguments a profile does not use are still
// passed, so both profiles answer one set of calls.
public abstract class SceneContract
{
    public abstract void DrawTextField(Graphics2D g, int x, int y, int width, int height, object field, sbyte flag,
                                       sbyte iconFrame);
    public abstract void DrawTabBar(Graphics2D g, object panel);
    public abstract void PaintSoftKeys(Graphics2D g, Command left, Command middle, Command right);
    public abstract void InitMargin();
    public abstract void LoadFigureImages();
    public abstract void DrawFigure(Graphics2D g, object figure);
    public abstract void DrawFigureB(Graphics2D g, object figure);
    public abstract void DrawFigureC(Graphics2D g, object figure);
    public abstract void DrawFigureD(Graphics2D g, object figure, sbyte value);
    public abstract void DrawTopBar(Graphics2D g);
    public abstract void ComputeLayout();
    // 0, 1, 2 for the left, middle and right key under the pointer; -1 none.
    public abstract int HitSoftKey(Command left, Command middle, Command right);
    public abstract void LayoutDialog(object dialog, int availableHeight);
    public abstract void FillBlack(Graphics2D g, int x, int y, int width, int height);
    public abstract void DrawCheckBox(Graphics2D g, int x, int y, int value, bool isChecked);
    public abstract void FillSelection(Graphics2D g, int x, int y, int width, int height);
    public abstract void DrawArrowPair(Graphics2D g, int value, int x, int y, int spacing, bool leftSet, bool rightSet);
    public abstract void DrawLabel(Graphics2D g, string text, int x, int y, int anchor, bool bold);
    public abstract int LabelWidth(string text);
    public abstract void FillPanel(Graphics2D g, int x, int y, int width, int height);
    public abstract void DrawBackground(Graphics2D g, int width, int height);
    public abstract void DrawDirectionPad(Graphics2D g, int x, int y);
    // 1 left, 2 up, 3 right, 4 down, -1 none.
    public abstract int HitDirectionPad(int x, int y);
    public abstract void ComputeViewLayout();
    public abstract int ListRowHeight();
    public abstract bool HandleMapTap(int x, int y);
    public abstract string PlaceText(int x, int y);
    public abstract void TrackSoftKeyPress(Command left, Command middle, Command right);
    public abstract void UpdateTopBar();
    public abstract void ReloadTexts();
    public abstract void DrawPanelBackground(Graphics2D g, int width, int height);
    public abstract void DrawMarker(Graphics2D g, int x, int y);
    public abstract void DrawTitleBar(Graphics2D g, string title, string leftText, string rightText);
    public abstract void LoadViewImages(int style);
    public abstract void SampleBackgroundColour();
    public abstract void LoadMapImages();
    public abstract void ReleaseMapImages();
    public abstract void LoadTexts(int language);
    public abstract void SelectCaption(int index, int value);
    public abstract void DrawWidgetPanel(Graphics2D g, int argument, int mode);
    public abstract int HitWidgetPanel();
    public abstract void LoadPanelSheet();
    public abstract void DrawWindow(Graphics2D g, int x, int y, int width, int height, int closeFrame, bool flat);
    // A framed window around a box whose contents are laid out for a thin
    // frame: the skin's edges go outside the box, so the contents stay on
    // the window's fill. The close button stays at the box's corner, where
    // its touch area is.
    public virtual void DrawWindowAround(Graphics2D g, int x, int y, int width, int height, int closeFrame)
    {
        DrawWindow(g, x, y, width, height, closeFrame, false);
    }
    public abstract void DrawButton(Graphics2D g, int x, int y, int style, string caption);
    public abstract void ReleaseFigureImages();
    public abstract void DrawStatusLine(Graphics2D g, int x, int y);
    public abstract void DrawStrip(Graphics2D g);
    public abstract void DrawSoftKeysPressed(Graphics2D g, Command left, Command middle, Command right);
    public abstract void DrawFrame(Graphics2D g, int x, int y, int width, int height);
    public abstract void FillSpan(Graphics2D g, int x1, int y1, int x2, int y2);
    public abstract void FillAccent(Graphics2D g, int x, int y, int width, int height);
    public abstract void HandleCommandInput(Command left, Command middle, Command right);
    public abstract void DrawFrameAlt(Graphics2D g, int x, int y, int width, int height);
    public abstract void ReleaseTopBarImages();
    public abstract void LoadTopBarImages();
    public abstract void DrawCentredIcon(Graphics2D g, int x, int y, int width, int height);

    // ---- operations with a default, for the popups and windows

    // Half-transparent black over the whole canvas: what lies beneath a
    // modal box is darkened.
    public virtual void DrawDimOverlay(Graphics2D g)
    {
        if (dimImage == null || dimImage.texture == null)
        {
            dimImage = new GameImage { width = 1, height = 1, name = "dim" };
            dimImage.texture.SetPixel(0, 0, new KavraEngine.Color(0f, 0f, 0f, DimAlpha));
            dimImage.texture.Apply();
        }
        g.Note("DrawDimOverlay");
        KavraEngine.GUI.PaintTexture(new KavraEngine.Rect(0f, 0f, GameCanvas.canvasWidth,
                                                         GameCanvas.canvasHeight + GameCanvas.clipExtraHeight),
                                     dimImage.texture);
    }

    public const float DimAlpha = 0.5f;
    static GameImage dimImage;

    // The touch layout's button bar and its buttons; a scene without the
    // touch layout draws none.
    public virtual void DrawTouchBarBackground(Graphics2D g) {}
    public virtual void DrawTouchButtons(Graphics2D g, Command left, Command middle, Command right) {}
    // After a popup ran its middle command from a touch.
    public virtual void OnTouchCommandRun() {}

    // The character creator's panel: its touches and its drawing (two
    // gender buttons, two style arrows), relative to the widget panel.
    public virtual void HandleCreatorTouch(CharacterCreateScreen screen)
    {
        if (!GameCanvas.pointerPressedNow)
            return;
        WidgetPanel panel = WidgetPanel.GetInstance();
        for (int i = 0; i < 4; i++)
        {
            int[] b = CharacterCreateScreen.ButtonBox(i);
            if (GameCanvas.IsPointerInRect(panel.x + b[0], panel.y + b[1], b[2], b[3]))
            {
                GameCanvas.pointerPressedNow = false;
                screen.Press(i);
                return;
            }
        }
    }

    public virtual void DrawCreator(Graphics2D g, CharacterCreateScreen screen)
    {
        GameFont font = GameCanvas.fontLarge;
        string[] marks = { "1", "2", "<", ">" };
        for (int i = 0; i < 4; i++)
        {
            int[] b = CharacterCreateScreen.ButtonBox(i);
            bool lit = i < 2 ? screen.gender == i + 1 : (i == 2 ? screen.leftArrowLit : screen.rightArrowLit) > 0;
            g.SetColor(lit ? 0xFFFFFF : 0x9AA7B0);
            g.FillRect(b[0], b[1], b[2], b[3]);
            if (font != null)
                font.DrawString(g, marks[i], b[0] + b[2] / 2, b[1] + b[3] / 2 - font.Height() / 2, 2);
        }
    }
}
