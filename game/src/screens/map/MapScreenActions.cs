// What the map screen's menus, popups and lists run when the user chooses
// an entry. Each action keeps the values it was made with and reads nothing
// else until it runs; most send one request.

// A map menu entry: its index goes to the server.
public class MenuEntryAction : ActionCallback
{
    public readonly object entry;
    public readonly int index;
    public readonly bool flag;

    public MenuEntryAction(object entry, int index, bool flag)
    {
        this.entry = entry;
        this.index = index;
        this.flag = flag;
    }

    public void Run() { RequestService.GetInstance().RequestMinus61(index); }
}

// An extra entry aimed at the selected player (-1 when none is selected).
public class ExtraEntryAction : ActionCallback
{
    public readonly short value;

    public ExtraEntryAction(short value) { this.value = value; }

    public void Run()
    {
        Actor target = MapScreen.selectedPlayer;
        RequestService.GetInstance().RequestMinus83(value, target == null ? -1 : target.Id);
    }
}

// The icon list's entries: the same request as an extra entry.
public class EntryTargetAction : ExtraEntryAction
{
    public EntryTargetAction(short value) : base(value) {}
}

// Accepts another player's follow-up offer.
public class FollowUpAcceptAction : ActionCallback
{
    public readonly int playerId;

    public FollowUpAcceptAction(int playerId) { this.playerId = playerId; }

    public void Run()
    {
        RequestService.GetInstance().RequestMinus68(1, playerId);
        GameCanvas.ShowWaitingDefault();
    }
}

// Buys a catalogue entry for the selected player with payment option 1 or 2.
public class TargetPurchaseAction : ActionCallback
{
    public readonly ObjectTemplate entry;
    public readonly int option;

    public TargetPurchaseAction(ObjectTemplate entry, int option)
    {
        this.entry = entry;
        this.option = option;
    }

    public void Run()
    {
        Actor target = MapScreen.selectedPlayer;
        if (target == null || entry == null)
            return;
        RequestService.GetInstance().Request58(target.Id, entry.id, (sbyte)option);
    }
}

// Buys a catalogue entry for oneself with payment option 1 or 2.
public class PurchaseAction : ActionCallback
{
    public readonly short entryId;
    public readonly sbyte option;

    public PurchaseAction(short entryId, sbyte option)
    {
        this.entryId = entryId;
        this.option = option;
    }

    public void Run() { RequestService.GetInstance().RequestMinus24(entryId, option); }
}

// A priced list's entry: asks which payment option to use.
public class PriceChoiceAction : ActionCallback
{
    public readonly short entryId;

    public PriceChoiceAction(short entryId) { this.entryId = entryId; }

    public void Run() { MapScreen.OfferPurchaseById(entryId); }
}

// Asks whether to accept another player's request.
public class PlayerRequestPromptAction : ActionCallback
{
    public readonly PlayerCharacter request;
    public readonly string question;

    public PlayerRequestPromptAction(PlayerCharacter request, string question)
    {
        this.request = request;
        this.question = question;
    }

    public void Run()
    {
        GameCanvas.popup.ShowTwo(question, new Command(TextTables.offerAcceptCaption, new PlayerRequestAcceptAction(request)),
                                 new Command(TextTables.offerDeclineCaption, new PlayerRequestDeclineAction(request)));
    }
}

// Accepts another player's request; the contact list is fetched again when next opened.
public class PlayerRequestAcceptAction : ActionCallback
{
    public const string AcceptedText = "You are now contacts with ";
    public const string AcceptedClosing = ".";

    public readonly PlayerCharacter request;

    public PlayerRequestAcceptAction(PlayerCharacter request) { this.request = request; }

    public void Run()
    {
        if (PlayerListView.contacts != null)
            PlayerListView.InvalidateContacts();
        RequestService.GetInstance().RequestMinus19(request.id, true);
        GameCanvas.ShowMessage(AcceptedText + request.name + AcceptedClosing);
    }
}

// Turns another player's request down.
public class PlayerRequestDeclineAction : ActionCallback
{
    public readonly PlayerCharacter request;

    public PlayerRequestDeclineAction(PlayerCharacter request) { this.request = request; }

    public void Run() { RequestService.GetInstance().RequestMinus19(request.id, false); }
}

// Asks whether to leave an offer's group.
public class LeavePromptAction : ActionCallback
{
    public readonly OfferRecord offer;

    public LeavePromptAction(OfferRecord offer) { this.offer = offer; }

    public void Run() { MapScreen.GetInstance().ShowLeaveConfirm(offer.id); }
}

// Leaves an offer's group once confirmed.
public class LeaveConfirmAction : ActionCallback
{
    public readonly short offerId;

    public LeaveConfirmAction(short offerId) { this.offerId = offerId; }

    public void Run()
    {
        RequestService.GetInstance().RequestMinus38(offerId);
        GameCanvas.ShowWaitingDefault();
    }
}

// A shop entry's confirmed choice.
public class EntryChoiceConfirmAction : ActionCallback
{
    public readonly int value, kind, extra;

    public EntryChoiceConfirmAction(int value, int kind, int extra)
    {
        this.value = value;
        this.kind = kind;
        this.extra = extra;
    }

    public void Run() { RequestService.GetInstance().RequestMinus78(value, (sbyte)kind, (short)extra); }
}

public partial class MapScreen
{
    // The two payment options of a catalogue entry, each buying it for oneself.
    public static void OfferPurchase(ObjectTemplate entry)
    {
        if (!Priced(entry))
            return;
        GameCanvas.ShowCostChoice(entry.values[0], entry.values[1], new PurchaseAction(entry.id, 1),
                                  new PurchaseAction(entry.id, 2), null);
    }

    // A placeholder still being fetched (id -1) has no prices yet.
    static bool Priced(ObjectTemplate entry)
    {
        return entry != null && entry.id != -1 && entry.values != null && entry.values.Length >= 2;
    }

    public static void OfferPurchaseById(short id) { OfferPurchase(ObjectTemplate.Find(id)); }

    // The same choice, buying for the selected player; nothing without one.
    public static void OfferTargetPurchase(short id)
    {
        ObjectTemplate entry = ObjectTemplate.Find(id);
        if (selectedPlayer == null || !Priced(entry))
            return;
        GameCanvas.ShowCostChoice(entry.values[0], entry.values[1], new TargetPurchaseAction(entry, 1),
                                  new TargetPurchaseAction(entry, 2), null);
    }
}

// A quick action of the map's quick menu: the local player does it unless
// it is busy with another (action state 2).
public class QuickAction : ActionCallback
{
    public const sbyte BusyState = 2;
    public readonly sbyte code;

    public QuickAction(sbyte code) { this.code = code; }

    public void Run()
    {
        if (GameSetup.player.State != BusyState)
            MapScreen.PerformAction(code);
    }
}

// A gesture: the first one is always the plain pose 4.
public class GestureAction : ActionCallback
{
    public const int FirstGesturePose = 4;
    public readonly int index;
    public readonly sbyte code;

    public GestureAction(int index, sbyte code)
    {
        this.index = index;
        this.code = code;
    }

    public void Run() { MapScreen.SetPose(index == 0 ? FirstGesturePose : code); }
}

// Sends an interaction code about the selected player (when it is not
// always sent, only while the world waits for no target) and leaves the list.
public class InteractionAction : ActionCallback
{
    public readonly int always;
    public readonly short code;

    public InteractionAction(int always, short code)
    {
        this.always = always;
        this.code = code;
    }

    public void Run()
    {
        if (always != 0 || WorldController.PendingTarget == -1)
            MapScreen.SendInteraction(code);
        ListScreen list = ListScreen.Existing();
        if (list != null && GameCanvas.currentScreen == list)
            list.Close();
    }
}

// The password dialog's command: a valid form sends the old and the new
// password and closes the dialog.
public class PasswordChangeAction : ActionCallback
{
    public readonly TextField[] fields;

    public PasswordChangeAction(TextField[] fields) { this.fields = fields; }

    public void Run()
    {
        if (!MapScreen.ValidatePasswordFields(fields))
            return;
        RequestService.GetInstance().RequestMinus62(fields[0].GetText(), fields[1].GetText());
        GameCanvas.ShowWaitingDefault();
        FormOverlay.GetInstance();
        GameCanvas.fullScreenView = null;
    }
}

// A quick action's row: its icon from the two-column action sheet.
public class QuickActionListItem : Command
{
    public readonly int frame;

    public QuickActionListItem(string caption, ActionCallback action, int frame) : base(caption, action)
    {
        this.frame = frame;
    }

    public override void DrawIcon(Graphics2D g, int x, int y)
    {
        SpriteSheet sheet = CommandMenuWindow.iconSheet;
        if (sheet == null || sheet.rows <= 0)
            return;
        int perColumn = sheet.rows;
        int column = frame >= perColumn ? 1 : 0;
        sheet.DrawFrameColumn(column, frame % perColumn, x, y, 3, g);
    }
}

// A gesture's row: the player figure with the gesture's entry over it.
public class GestureListItem : Command
{
    public readonly sbyte entryId;

    public GestureListItem(string caption, ActionCallback action, sbyte entryId) : base(caption, action)
    {
        this.entryId = entryId;
    }

    public override void DrawIcon(Graphics2D g, int x, int y)
    {
        int s = ViewRoot.Scale;
        foreach (short id in new short[] { 0, entryId })
        {
            ObjectTemplate entry = ObjectTemplate.Find(id);
            if (entry != null)
                entry.DrawImage(g, x + 2, y + 21 + (s - 1) * 20, 0);
        }
    }
}

public partial class WorldController
{
    // A target the world still waits for (-1 none); while one is pending a
    // list's interaction is sent only when it is always sent.
    public static sbyte PendingTarget = -1;
}
