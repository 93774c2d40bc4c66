// Stand-ins for the views, screens, fonts, sprite sheets and map scenes the
// canvas drives, until each is built: every member records its call.
// Every operation the canvas calls on a stand-in view records its call; the
// soft-key behaviour of the views is not run for stand-ins.
public class JournaledView : ViewRoot
{
    protected string Name { get { return GetType().Name; } }

    public override void Update() { CallJournal.Record(Name + ".Update"); }
    public override void Paint(Graphics2D g) { CallJournal.Record(Name + ".Paint"); }
    public override void KeyPressed(int key) { CallJournal.Record(Name + ".KeyPressed", key); }
    public override void OnBannerChanged() { CallJournal.Record(Name + ".OnBannerChanged"); }
    public override void SetHeight(int height) { CallJournal.Record(Name + ".SetHeight", height); }
    public override void Layout() { CallJournal.Record(Name + ".Layout"); }
}

// The stand-in screens: every operation the canvas calls records its call.
public class JournaledScreen : ViewBase
{
    protected string Name { get { return GetType().Name; } }

    // The grid scroller's reports: the cell under the finger (tapped: a
    // finished tap) and whether the finger drags.
    public override void SelectItem(int index, bool tapped)
    {
        CallJournal.Record(Name + ".SelectItem", index, tapped);
        base.SelectItem(index, tapped);
    }
    public override void SetDragging(bool flag)
    {
        CallJournal.Record(Name + ".SetDragging", flag);
        base.SetDragging(flag);
    }

    public override void Update() { CallJournal.Record(Name + ".Update"); }
    public override void Paint(Graphics2D g) { CallJournal.Record(Name + ".Paint"); }
    public override void KeyPressed(int key) { CallJournal.Record(Name + ".KeyPressed", key); }
    public override void OnBannerChanged() { CallJournal.Record(Name + ".OnBannerChanged"); }
    public override void SetHeight(int height) { CallJournal.Record(Name + ".SetHeight", height); }
    public override void Layout() { CallJournal.Record(Name + ".Layout"); }
    public override void Tick() { CallJournal.Record(Name + ".Tick"); }
    public override void OnZoomChanged() { CallJournal.Record(Name + ".OnZoomChanged"); }
    public override void OnPanelClosed() { CallJournal.Record(Name + ".OnPanelClosed"); }

    public override void Show()
    {
        CallJournal.Record(Name + ".Show");
        base.Show();
    }
    public override void PaintUnder(Graphics2D g) { CallJournal.Record(Name + ".PaintUnder"); }
}

// The stand-in windows: every operation the canvas calls records its call.
public class JournaledWindow : WindowBase
{
    protected string Name { get { return GetType().Name; } }
    public override void StepA() { CallJournal.Record(Name + ".StepA"); }
    public override void StepB() { CallJournal.Record(Name + ".StepB"); }
    public override void PaintSecondary(Graphics2D g) { CallJournal.Record(Name + ".PaintSecondary"); }
}

// Screens only compared with the current screen, each a singleton made on
// first use where the canvas asks for it.
public class LayoutScreenD : JournaledScreen
{
    static LayoutScreenD singleton;
    public static LayoutScreenD Existing() { return singleton; }
}

// What a hub map's population fills and the hub menu stand-in: the hub data
// object, the menu's commands, the visit flag, anchor points, the point list
// (block origins), the creature classes' counts and anchors, two marker
// values, the hub's object and its position.
public partial class HubScreen
{
    public static object data;
    // The hub menu's commands, in menu order.
    public static ListWrapper commands = new ListWrapper();
    public static bool blockedA, blockedB;
    public static MapPoint anchor, secondAnchor;
    public static ListWrapper points = new ListWrapper();
    public static int[] creatureCounts = new int[3];
    public static MapPoint[] creatureAnchors = new MapPoint[4];
    public static int valueA, valueB, positionX, positionY;
    public static MapMarker hubObject;
    public static int FirstBlockOriginX;
    public static MapPoint PetPosition() { return null; }
}

public class LayoutScreenC : JournaledScreen
{
    static LayoutScreenC singleton;
    public static LayoutScreenC Existing() { return singleton; }
}

public class PanelDialog : JournaledScreen
{
    static PanelDialog singleton;
    public static PanelDialog Existing() { return singleton; }
}

public class CoverScreen : JournaledScreen
{
    // The four covering screens that hide the map's buttons.
    public static readonly CoverScreen A = new CoverScreen(), B = new CoverScreen(), C = new CoverScreen(),
                                       D = new CoverScreen();
}

// The screen with three mode flags and two sub-mode flags.
public class FlagScreen : JournaledScreen
{
    public static bool modeA, modeB, modeC, subModeA, subModeB;
    static FlagScreen singleton;
    public static FlagScreen Existing() { return singleton; }
    public static bool AnyMode { get { return modeA || modeB || modeC; } }
}

public class SecondaryPanel : JournaledWindow
{
    static SecondaryPanel singleton;
    public static SecondaryPanel GetInstance() { return singleton ?? (singleton = new SecondaryPanel()); }
}


// The picture grid dialog the hall's fifth entry opens.
public class SelectionDialog
{
    static SelectionDialog singleton;
    public static SelectionDialog GetInstance() { return singleton ?? (singleton = new SelectionDialog()); }
    public void Open() { CallJournal.Record("SelectionDialog.Open"); }
}
