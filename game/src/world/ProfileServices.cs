// What the display profiles read of the screens around them: the top bar's
// tests over the current view, the docked input and settings switches, the
// extended views' anchor tables and the widget panel the profile draws for.
// Screens that are not built yet set these; until then each holds a safe
// default (no switches, an empty panel).
using System;

public static class TopBarConditions
{
    // The canvas's three tests over the current view. The back button opens
    // the view's own menu, so it stands where a view has one (the log-in, the
    // server list, the world map, the map, the race); the menu button opens
    // the chat log, never before a session.
    public static Func<bool> BackShown = GameCanvas.HudButtonBVisible, MenuShown = GameCanvas.HudButtonAVisible,
                             ChatShown = GameCanvas.HudButtonCVisible;
    // The blocking popup list is open (the room buttons' own menu, which
    // opens under them: they are hidden so that they do not cover its rows);
    // the menu screen has a notice.
    public static Func<bool> BlockingListOpen = CommandListShown;
    public static bool CommandListShown() { return GameCanvas.secondaryView is CommandPopupList; }
    public static bool MenuNotice;

    public static bool OnRoomScreen { get { return GameCanvas.currentScreen is RoomScreen; } }
    public static bool RaceCurrent { get { return GameCanvas.currentScreen is RaceScreen; } }
}

public static class DockedInputScreen
{
    // Set while the docked input screen is shown.
    public static bool Shown;
    // The screen itself, once it exists (the number picker paints it underneath).
    public static ViewBase View;
}

public static class TutorialFlag
{
    public static bool On;
}

public static class SettingsSwitches
{
    // The settings screen's language choice (1 the second language) and its
    // display switches: 0 hides the other figures' name labels, 1 hides the
    // tap markers.
    public static int LanguageChoice;
    public static readonly int[] Switches = new int[4];
}

// The extended views' five anchor tables (four points each), their centre
// point and the background colour sampled from the map.
public static class ExtendedViewAnchors
{
    public static MapPoint[] TableA, TableB, TableC, TableD, TableE;
    public static MapPoint Centre = new MapPoint();
    public static int BackgroundColour = -1, ColourIndex;
    // The item metrics of the extended views: 144 and 194 at scale 2.
    public static int MetricA { get { return ViewRoot.Scale == 2 ? 144 : 72; } }
    public static int MetricB { get { return ViewRoot.Scale == 2 ? 194 : 97; } }
    // The panel's place and size, set by LoadViewImages.
    public static int PanelCentreX, PanelY, PanelWidth, PanelHeight;
    public static SpriteSheet PortraitSheet;
    public static GameImage PanelBackground, Marker;
    // The caption chosen by SelectCaption and the value stored with it.
    public static string Caption;
    public static int CaptionValue;
}

// What the profile asks of the widget panel's owner screen.
public interface IWidgetPanelOwner
{
    void SelectTab(int tab);
    void StepPage(int delta);
    // Frames left of the left and right arrows' highlight.
    int LeftHighlight { get; }
    int RightHighlight { get; }
}

// What the profile's widget panel painter needs beside the panel itself:
// the panel's owner screen (until the screens that own it are built) and
// its two captions.
public static class WidgetPanelFrame
{
    public static IWidgetPanelOwner Owner;
    public static readonly string[] Captions = { "Items", "Looks" };

    public static int X { get { WidgetPanel p = WidgetPanel.Existing(); return p == null ? 0 : p.x; } }
    public static int Y { get { WidgetPanel p = WidgetPanel.Existing(); return p == null ? 0 : p.y; } }
    public static int Width { get { WidgetPanel p = WidgetPanel.Existing(); return p == null ? 0 : p.width; } }
    public static int TabRowHeight { get { return WidgetPanel.TabRowHeight; } }
}

public abstract partial class DisplayProfile
{
    // The screens' side of the profile back to its start (tests run many
    // canvases in one process).
    public static void ResetServices()
    {
        TopBarConditions.BackShown = GameCanvas.HudButtonBVisible;
        TopBarConditions.MenuShown = GameCanvas.HudButtonAVisible;
        TopBarConditions.ChatShown = GameCanvas.HudButtonCVisible;
        TopBarConditions.BlockingListOpen = TopBarConditions.CommandListShown;
        TopBarConditions.MenuNotice = false;
        DockedInputScreen.Shown = TutorialFlag.On = false;
        SettingsSwitches.LanguageChoice = 0;
        Array.Clear(SettingsSwitches.Switches, 0, SettingsSwitches.Switches.Length);
        ExtendedViewAnchors.TableA = ExtendedViewAnchors.TableB = ExtendedViewAnchors.TableC = null;
        ExtendedViewAnchors.TableD = ExtendedViewAnchors.TableE = null;
        ExtendedViewAnchors.Centre = new MapPoint();
        ExtendedViewAnchors.BackgroundColour = -1;
        ExtendedViewAnchors.ColourIndex = 0;
        ExtendedViewAnchors.PortraitSheet = null;
        ExtendedViewAnchors.PanelBackground = ExtendedViewAnchors.Marker = null;
        ExtendedViewAnchors.Caption = null;
        WidgetPanelFrame.Owner = null;
    }
}

// A figure drawn through the profile's figure images: its table of image
// sets, its frame (-1 the default image) and its position.
public class ProfileFigure
{
    public int[] imageSets;
    public int frame = -1;
    public int x, y;
}
