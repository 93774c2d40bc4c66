// The display profiles until they are built: every operation of the scene
// contract records its call (painters and image loads too; nothing is drawn).
public class JournaledScene : SceneContract
{
    protected string Name { get { return GetType().Name; } }

    public override void DrawTextField(Graphics2D g, int x, int y, int width, int height, object field, sbyte flag, sbyte iconFrame) { CallJournal.Record(Name + ".DrawTextField", x, y, width, height, flag, iconFrame); }
    public override void DrawTabBar(Graphics2D g, object panel) { CallJournal.Record(Name + ".DrawTabBar"); }
    public override void PaintSoftKeys(Graphics2D g, Command left, Command middle, Command right) { CallJournal.Record(Name + ".PaintSoftKeys"); }
    public override void InitMargin() { CallJournal.Record(Name + ".InitMargin"); }
    public override void LoadFigureImages() { CallJournal.Record(Name + ".LoadFigureImages"); }
    public override void DrawFigure(Graphics2D g, object figure) { CallJournal.Record(Name + ".DrawFigure"); }
    public override void DrawFigureB(Graphics2D g, object figure) { CallJournal.Record(Name + ".DrawFigureB"); }
    public override void DrawFigureC(Graphics2D g, object figure) { CallJournal.Record(Name + ".DrawFigureC"); }
    public override void DrawFigureD(Graphics2D g, object figure, sbyte value) { CallJournal.Record(Name + ".DrawFigureD", value); }
    public override void DrawTopBar(Graphics2D g) { CallJournal.Record(Name + ".DrawTopBar"); }
    public override void ComputeLayout() { CallJournal.Record(Name + ".ComputeLayout"); }
    public override int HitSoftKey(Command left, Command middle, Command right) { CallJournal.Record(Name + ".HitSoftKey"); return -1; }
    public override void LayoutDialog(object dialog, int availableHeight) { CallJournal.Record(Name + ".LayoutDialog", availableHeight); }
    public override void FillBlack(Graphics2D g, int x, int y, int width, int height) { CallJournal.Record(Name + ".FillBlack", x, y, width, height); }
    public override void DrawCheckBox(Graphics2D g, int x, int y, int value, bool isChecked) { CallJournal.Record(Name + ".DrawCheckBox", x, y, value, isChecked); }
    public override void FillSelection(Graphics2D g, int x, int y, int width, int height) { CallJournal.Record(Name + ".FillSelection", x, y, width, height); }
    public override void DrawArrowPair(Graphics2D g, int value, int x, int y, int spacing, bool leftSet, bool rightSet) { CallJournal.Record(Name + ".DrawArrowPair", value, x, y, spacing, leftSet, rightSet); }
    public override void DrawLabel(Graphics2D g, string text, int x, int y, int anchor, bool bold) { CallJournal.Record(Name + ".DrawLabel", text, x, y, anchor, bold); }
    public override int LabelWidth(string text) { CallJournal.Record(Name + ".LabelWidth", text); return 0; }
    public override void FillPanel(Graphics2D g, int x, int y, int width, int height) { CallJournal.Record(Name + ".FillPanel", x, y, width, height); }
    public override void DrawBackground(Graphics2D g, int width, int height) { CallJournal.Record(Name + ".DrawBackground", width, height); }
    public override void DrawDirectionPad(Graphics2D g, int x, int y) { CallJournal.Record(Name + ".DrawDirectionPad", x, y); }
    public override int HitDirectionPad(int x, int y) { CallJournal.Record(Name + ".HitDirectionPad", x, y); return -1; }
    public override void ComputeViewLayout() { CallJournal.Record(Name + ".ComputeViewLayout"); }
    public override int ListRowHeight() { CallJournal.Record(Name + ".ListRowHeight"); return 0; }
    public override bool HandleMapTap(int x, int y) { CallJournal.Record(Name + ".HandleMapTap", x, y); return false; }
    public override string PlaceText(int x, int y) { CallJournal.Record(Name + ".PlaceText", x, y); return null; }
    public override void TrackSoftKeyPress(Command left, Command middle, Command right) { CallJournal.Record(Name + ".TrackSoftKeyPress"); }
    public override void UpdateTopBar() { CallJournal.Record(Name + ".UpdateTopBar"); }
    public override void ReloadTexts() { CallJournal.Record(Name + ".ReloadTexts"); }
    public override void DrawPanelBackground(Graphics2D g, int width, int height) { CallJournal.Record(Name + ".DrawPanelBackground", width, height); }
    public override void DrawMarker(Graphics2D g, int x, int y) { CallJournal.Record(Name + ".DrawMarker", x, y); }
    public override void DrawTitleBar(Graphics2D g, string title, string leftText, string rightText) { CallJournal.Record(Name + ".DrawTitleBar", title, leftText, rightText); }
    public override void LoadViewImages(int style) { CallJournal.Record(Name + ".LoadViewImages", style); }
    public override void SampleBackgroundColour() { CallJournal.Record(Name + ".SampleBackgroundColour"); }
    public override void LoadMapImages() { CallJournal.Record(Name + ".LoadMapImages"); }
    public override void ReleaseMapImages() { CallJournal.Record(Name + ".ReleaseMapImages"); }
    public override void LoadTexts(int language) { CallJournal.Record(Name + ".LoadTexts", language); }
    public override void SelectCaption(int index, int value) { CallJournal.Record(Name + ".SelectCaption", index, value); }
    public override void DrawWidgetPanel(Graphics2D g, int argument, int mode) { CallJournal.Record(Name + ".DrawWidgetPanel", argument, mode); }
    public override int HitWidgetPanel() { CallJournal.Record(Name + ".HitWidgetPanel"); return -1; }
    public override void LoadPanelSheet() { CallJournal.Record(Name + ".LoadPanelSheet"); }
    public override void DrawWindow(Graphics2D g, int x, int y, int width, int height, int closeFrame, bool flat) { CallJournal.Record(Name + ".DrawWindow", x, y, width, height, closeFrame, flat); }
    public override void DrawButton(Graphics2D g, int x, int y, int style, string caption) { CallJournal.Record(Name + ".DrawButton", x, y, style, caption); }
    public override void ReleaseFigureImages() { CallJournal.Record(Name + ".ReleaseFigureImages"); }
    public override void DrawStatusLine(Graphics2D g, int x, int y) { CallJournal.Record(Name + ".DrawStatusLine", x, y); }
    public override void DrawStrip(Graphics2D g) { CallJournal.Record(Name + ".DrawStrip"); }
    public override void DrawSoftKeysPressed(Graphics2D g, Command left, Command middle, Command right) { CallJournal.Record(Name + ".DrawSoftKeysPressed"); }
    public override void DrawFrame(Graphics2D g, int x, int y, int width, int height) { CallJournal.Record(Name + ".DrawFrame", x, y, width, height); }
    public override void FillSpan(Graphics2D g, int x1, int y1, int x2, int y2) { CallJournal.Record(Name + ".FillSpan", x1, y1, x2, y2); }
    public override void FillAccent(Graphics2D g, int x, int y, int width, int height) { CallJournal.Record(Name + ".FillAccent", x, y, width, height); }
    public override void HandleCommandInput(Command left, Command middle, Command right) { CallJournal.Record(Name + ".HandleCommandInput"); }
    public override void DrawFrameAlt(Graphics2D g, int x, int y, int width, int height) { CallJournal.Record(Name + ".DrawFrameAlt", x, y, width, height); }
    public override void ReleaseTopBarImages() { CallJournal.Record(Name + ".ReleaseTopBarImages"); }
    public override void LoadTopBarImages() { CallJournal.Record(Name + ".LoadTopBarImages"); }
    public override void DrawCentredIcon(Graphics2D g, int x, int y, int width, int height) { CallJournal.Record(Name + ".DrawCentredIcon", x, y, width, height); }
}

