// The map's own menus against the double: the top bar's back button opens
// the map menu, whose "More" entry lists the server's extra entries. The
// news entry is answered with a notice, closed by its close button; the
// lottery's with a question, cancelled; the town crier's with a choice
// window, whose first choice is answered with the list of the players near.
// Every tap is found by hit-testing the window it lands on at the current
// size and goes through the canvas.
using System;
using KavraEngine;

public partial class GameTourCheck
{
    // The double's extra entries, as the map menu lists them.
    const string NewsEntry = "News", CrierEntry = "Town crier", LotteryEntry = "Lottery";

    static Stop MapMenuStop(string name, Action offline)
    {
        return Stop.At(name).Server().Offline(() => {
            ClearOverlays();
            offline();
        });
    }

    static Stop News()
    {
        Stop stop = MapMenuStop("notice", () => ViewsCheckScreens.Show("notice")).Opening(ClearOverlays);
        ExtraEntry(stop, NewsEntry);
        return stop.Until(() => GameCanvas.fullScreenView is RichMessageOverlay && Quiet());
    }

    static Stop LotteryAsked()
    {
        Stop stop = MapMenuStop("popup", () => WindowsCheckCases.Show("popup"));
        // The notice's close button first: the map is back.
        Tap(stop, TapNoticeClose).Until(() => GameCanvas.fullScreenView == null && OnTheMap());
        ExtraEntry(stop, LotteryEntry);
        return stop.Until(() => GameCanvas.activeDialog == GameCanvas.popup && GameCanvas.popup.rightCommand != null &&
                                ServerConnection.sender.Waiting == 0);
    }

    static Stop CrierAsked()
    {
        Stop stop = MapMenuStop("windows", () => WindowsCheckCases.Show("windows"));
        // The question's cancel key first: the map is back.
        Tap(stop, () => TapSoftKey(GameCanvas.popup, ViewRoot.RightKey)).Until(OnTheMap);
        ExtraEntry(stop, CrierEntry);
        return stop.Until(() => ChoiceWindow.GetInstance().IsOpen && Quiet());
    }

    static Stop PlayersNear()
    {
        Stop stop = MapMenuStop("players", () => WindowsCheckCases.Show("players"));
        return Tap(stop, () => TapChoice(0))
            .Until(() => GameCanvas.currentScreen == PlayerListView.GetInstance() &&
                         PlayerListView.GetInstance().title == "Near you" && GameCanvas.secondaryView == null && Quiet());
    }

    static bool OnTheMap()
    {
        return MapScreen.Existing() != null && GameCanvas.currentScreen == MapScreen.Existing() && Quiet();
    }

    // The map menu through the top bar, its "More" entry, then the extra
    // entry of that caption.
    static void ExtraEntry(Stop stop, string caption)
    {
        Tap(stop, TapTopBarBack).Until(() => GameCanvas.secondaryView is ImageListWindow);
        Tap(stop, () => TapMenuEntry(MapScreen.ExtraMenuCaption)).Until(() => ListWindow.GetInstance().IsOpen);
        Tap(stop, () => TapListEntry(caption));
    }

    static void TapTopBarBack()
    {
        var profile = GameCanvas.scene as DisplayProfile;
        TapWhere("the top bar's back button",
                 () => profile != null && profile.TopBarButtonAtPointer() == DisplayProfile.BackButton);
    }

    static void TapNoticeClose()
    {
        var notice = (RichMessageOverlay)GameCanvas.fullScreenView;
        TapWhere("the notice's close button", notice.InCloseSquare);
    }

    // A press a little inside the first point (top to bottom, left to
    // right) that hit says is on the target.
    static void TapWhere(string target, Func<bool> hit)
    {
        int x, y;
        if (!FindPoint(hit, out x, out y))
        {
            Debug.LogError("GameTourCheck: no " + target + " on the screen");
            return;
        }
        Press(x + 3, y + 3);
    }

    static int RowOf(ListWrapper entries, string caption)
    {
        for (int i = 0; i < entries.Size(); i++)
            if (((Command)entries.ElementAt(i)).caption == caption)
                return i;
        Debug.LogError("GameTourCheck: no entry " + caption);
        return 0;
    }

    static void TapMenuEntry(string caption)
    {
        var menu = (ImageListWindow)GameCanvas.secondaryView;
        int row = RowOf(menu.entries, caption);
        Press(menu.x + menu.width / 2, menu.y + GameCanvas.tickerHeight + row * menu.rowHeight + menu.rowHeight / 2);
    }

    static void TapListEntry(string caption)
    {
        ListWindow list = ListWindow.GetInstance();
        int row = RowOf(list.entries, caption);
        Press(list.x + list.width / 2, list.y + 10 + row * list.rowHeight + list.rowHeight / 2 - (int)list.scroll.Target);
    }

    static void TapChoice(int row)
    {
        ChoiceWindow choice = ChoiceWindow.GetInstance();
        int top = choice.y + choice.listY + 10 * Math.Max(1, ViewRoot.Scale);
        Press(choice.x + choice.listX + choice.listWidth / 2,
              top + row * choice.rowHeight + choice.rowHeight / 2 - (int)choice.scroll.Target);
    }
}
