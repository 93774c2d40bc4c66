// The world's small action objects: the next-target key, the return
// question of the tile actions, and the two buttons of a link offer.
public class NextTargetAction : ActionCallback
{
    public void Run() { WorldController.NextTarget(); }
}

public class ReturnRequestAction : ActionCallback
{
    public const sbyte ReturnCode = 9;

    public void Run()
    {
        GameCanvas.ShowWaitingDefault();
        if (WorldController.CurrentMapId == 108)
        {
            FeatureServiceD.Request50(ReturnCode, -1);
            return;
        }
        GameCanvas.ShowWaitingDefault();
        RequestService.GetInstance().RequestMinus1(ReturnCode);
    }
}

public class DeclineLinkAction : ActionCallback
{
    public void Run() {}
}

// A link of the catalogue: a name, a web address, a message and the number
// it goes to, a request id (-1 none) and the map places that show it.
public class LinkEntry
{
    public string name, address, message, number;
    public int requestId = -1;
    public ListWrapper locations = new ListWrapper();
}

// The link offer's first button. The address and the number come from the
// server: only an absolute http or https address is opened, and a message
// goes only to a valid number, after a confirmation that shows the number
// and the text.
public class LinkEntryAction : ActionCallback
{
    public LinkEntry entry;

    public LinkEntryAction(LinkEntry entry) { this.entry = entry; }

    public void Run()
    {
        if (entry.requestId != -1)
        {
            RequestService.GetInstance().RequestMinus49(entry.requestId);
            GameCanvas.ShowWaitingDefault();
            return;
        }
        if (!string.IsNullOrEmpty(entry.address))
        {
            new OpenLinkAction(entry.address).Run();
            return;
        }
        if (!SmsSender.IsValidNumber(entry.number))
        {
            RuntimeUtil.Log("LinkEntryAction: the link's number is not a phone number; no message is sent.");
            return;
        }
        GameCanvas.ShowConfirm(SmsSender.ConfirmationText(entry.message, entry.number), new SendLinkMessageAction(entry));
    }
}

// Sends the link's message once the player has confirmed it.
public class SendLinkMessageAction : ActionCallback
{
    readonly LinkEntry entry;

    public SendLinkMessageAction(LinkEntry entry) { this.entry = entry; }

    public void Run() { GameSetup.SendSms(entry.number, entry.message, null, null); }
}
