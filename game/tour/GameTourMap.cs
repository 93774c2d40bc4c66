// The tour's map after login, played through the server double: the chat is
// opened with the top bar's button, a line is typed and sent; the double
// brings the neighbour onto the map, echoes the line and the neighbour
// answers. The neighbour is tapped and its action menu asks for its card;
// tapped again, the menu opens the gift shop (its stock from the double),
// the first entry is bought for the neighbour and paid with the first price,
// and the double's answer sets the player's new amounts. Taps are found by
// hit-testing at the current size; what a stop opens is closed as a player
// closes it.
using System;
using KavraEngine;

public partial class GameTourCheck
{
    public const string ChatLine = "Hello, anyone here?";
    // The action menu's ids for the card and the gift shop.
    const sbyte CardMenuId = 17, GiftMenuId = 8;
    // What the player has after the gift (the double's answer).
    public const int AmountAfterGift = 1495;

    static Stop MapChat()
    {
        return Played("chat")
            .Do(LeavePlayerList).Until(() => GameCanvas.currentScreen == Map && Quiet())
            .Do(OpenChat).Until(ChatShown)
            .Do(TypeAndSendLine).Until(BothLinesShown)
            .Offline(() => WindowsCheckCases.Show("chat"))
            .Then(CloseChat);
    }

    static Stop MapCard()
    {
        return Played("card")
            .Do(TapNeighbour).Until(FanOpen)
            .Do(() => TapFanButton(CardMenuId)).Until(() => ListShown(true))
            .Offline(() => ViewsCheckScreens.Show("card"))
            .Then(ClosePanel);
    }

    // The gift shop opened from the neighbour's menu, its first entry chosen
    // and paid with the first price: the frame is the map with the player's
    // new amount and the gift's notice.
    static Stop MapShop()
    {
        return Played("shop")
            .Do(TapNeighbour).Until(FanOpen)
            .Do(() => TapFanButton(GiftMenuId)).Until(() => ListShown(false))
            .Do(ChooseFirstEntry).Until(CostChoiceShown)
            .Do(PayFirstPrice).Until(GiftGiven)
            .Offline(() => ViewsCheckScreens.Show("shop"))
            .Then(ClearGiftNotices);
    }

    // The gift's notice and the amount's change are still passing over the
    // map; the stops after it start without them.
    static void ClearGiftNotices()
    {
        Map.notices.RemoveAllElements();
        Map.noticeTimer = 0;
        GameCanvas.overlayEntries.Clear();
    }

    static MapScreen Map { get { return MapScreen.Existing(); } }

    static PlayerCharacter Neighbour { get { return WorldController.FindPlayerById(NeighbourId); } }

    // A press and a release at one point, as the input layer hands them over.
    static void TapAt(ViewRoot view, int x, int y)
    {
        GameCanvas.pointerX = GameCanvas.pressX = x;
        GameCanvas.pointerY = GameCanvas.pressY = y;
        GameCanvas.pointerPressedNow = true;
        GameCanvas.pointerDown = true;
        view.Update();
        GameCanvas.pointerPressedNow = false;
        GameCanvas.pointerDown = false;
        GameCanvas.pointerReleasedNow = true;
        view.Update();
        GameCanvas.pointerReleasedNow = false;
    }

    // The first point of the screen, row by row, where hit holds; hit reads
    // the pointer as held there.
    static bool FindPoint(Func<bool> hit, out int x, out int y)
    {
        bool down = GameCanvas.pointerDown;
        GameCanvas.pointerDown = true;
        try
        {
            for (y = 1; y < GameCanvas.canvasHeight; y += 2)
                for (x = 1; x < GameCanvas.canvasWidth; x += 2)
                {
                    GameCanvas.pointerX = x;
                    GameCanvas.pointerY = y;
                    if (hit())
                        return true;
                }
            x = y = 0;
            return false;
        }
        finally
        {
            GameCanvas.pointerDown = down;
        }
    }

    static void TapWhere(ViewRoot view, string what, Func<bool> hit)
    {
        int x, y;
        if (!FindPoint(hit, out x, out y))
        {
            Debug.LogError("GameTourCheck: no " + what + " to tap on " + view.GetType().Name);
            return;
        }
        TapAt(view, x, y);
    }

    // The players near, listed by the stop before, closed with the list's
    // close button.
    static void LeavePlayerList()
    {
        PlayerListView list = PlayerListView.Existing();
        if (list == null || GameCanvas.currentScreen != list)
            return;
        int s = ViewRoot.Scale;
        TapAt(list, GameCanvas.canvasWidth - 25 * s, 35 * s);
    }

    // The top bar's chat button.
    static void OpenChat()
    {
        var profile = GameCanvas.scene as DisplayProfile;
        if (profile == null)
            return;
        TapWhere(Map, "chat button", () => profile.TopBarButtonAtPointer() == DisplayProfile.MenuButton);
    }

    static bool ChatShown() { return GameCanvas.currentScreen == ChatLogView.Existing() && Quiet(); }

    // Typed key by key, then sent with the chat's send key.
    static void TypeAndSendLine()
    {
        ChatLogView chat = ChatLogView.GetInstance();
        foreach (char c in ChatLine)
            chat.KeyPressed(c);
        if (chat.textField.GetText() != ChatLine)
            Debug.LogError("GameTourCheck: the chat line typed reads \"" + chat.textField.GetText() + "\"");
        TourFeatureStops.PressSoftKey(chat, ViewRoot.MiddleKey, 0);
    }

    // The own line and the neighbour's answer are in the chat; the
    // neighbour stands on the map.
    static bool BothLinesShown()
    {
        ChatLogView chat = ChatLogView.GetInstance();
        return Neighbour != null && chat.publicLines.Size() >= 2 && ChatShown();
    }

    // The chat's close button.
    static void CloseChat()
    {
        ChatLogView chat = ChatLogView.GetInstance();
        TapWhere(chat, "close button", chat.CloseRect);
    }

    // A tap just above the neighbour's feet, where the map draws it.
    static void TapNeighbour()
    {
        PlayerCharacter bo = Neighbour;
        if (bo == null)
        {
            Debug.LogError("GameTourCheck: the neighbour is not on the map");
            return;
        }
        int s = ViewRoot.Scale;
        float z = ViewRoot.Zoom > 0f ? ViewRoot.Zoom : 1f;
        int x = (int)((bo.X * s - MapCamera.X) * z);
        int y = (int)((bo.Y * s - MapCamera.Y + GameCanvas.viewTop) * z) - 8 * s;
        TapAt(Map, x, y);
        // Beside a place the tap offers the place too: the neighbour is
        // chosen from the tap's list.
        if (GameCanvas.currentScreen == Map && FullScreenViewA.shown != null)
        {
            int index = FullScreenViewA.shown.FindIndex(c => c is ActorCommand && ((ActorCommand)c).target == bo);
            if (!FullScreenViewA.Choose(index))
                Debug.LogError("GameTourCheck: the tap did not offer the neighbour");
        }
    }

    static bool FanOpen()
    {
        ActionMenuView menu = ActionMenuView.Existing();
        return menu != null && GameCanvas.currentScreen == menu && !menu.ringMode && menu.targetMenuShown &&
               menu.fanRadius >= menu.fanRadiusMax && Quiet();
    }

    static void TapFanButton(sbyte id)
    {
        ActionMenuView menu = ActionMenuView.GetInstance();
        int index = -1;
        for (int i = 0; i < menu.items.Size(); i++)
            if (((Command)menu.items.ElementAt(i)).id == id)
                index = i;
        TapWhere(menu, "menu button " + id,
                 () => index >= 0 && menu.FanHitAt(GameCanvas.pointerX, GameCanvas.pointerY) == index);
    }

    // The card (a single page) or the shop's list, over the map.
    static bool ListShown(bool card)
    {
        ListScreen list = ListScreen.Existing();
        return list != null && GameCanvas.currentScreen == list && (ListScreen.TabTitles == MapScreen.CardTabTitles) == card &&
               Quiet();
    }

    static void ClosePanel()
    {
        WidgetPanel panel = WidgetPanel.GetInstance();
        TapWhere(ListScreen.GetInstance(), "panel close button", panel.InCloseSquare);
    }

    // The first entry selected, then taken with the list's key.
    static void ChooseFirstEntry()
    {
        ListScreen list = ListScreen.GetInstance();
        list.SelectItem(0, false);
        list.OnCommandId(ListScreen.ActivateId);
    }

    static bool CostChoiceShown()
    {
        return GameCanvas.activeDialog == GameCanvas.popup && ServerConnection.sender.Waiting == 0;
    }

    static void PayFirstPrice() { TourFeatureStops.PressSoftKey(GameCanvas.popup, ViewRoot.LeftKey, 0); }

    // Paid, and handed over: the player stands beside the neighbour.
    static bool GiftGiven()
    {
        return GameSetup.player.Amounts[0] == AmountAfterGift && GameSetup.player.InteractionKind == 0 &&
               GameCanvas.currentScreen == Map && Quiet();
    }
}
