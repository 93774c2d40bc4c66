// One conversation of the chat screen: the other party, the latest text for
// the thread list, the messages in arrival order and the unread count of the
// list's badge. A notice is a thread without a party and without messages.
public class ChatThread
{
    public const int NoPeer = -1;
    public const short MaxUnread = 99;

    public string Name;
    public string Preview;
    public ListWrapper Messages;
    // When set, opening the thread runs it instead.
    public ActionCallback Action;
    public int PeerId;
    public short UnreadCount;

    public ChatThread(int peerId, string name, string text)
    {
        PeerId = peerId;
        Name = name;
        Preview = text;
        Messages = new ListWrapper();
        AddMessage(text, 0);
    }

    ChatThread(string name, string text)
    {
        PeerId = NoPeer;
        Name = name;
        Preview = text;
    }

    public static ChatThread Notice(string name, string text)
    {
        return new ChatThread(name, text);
    }

    public bool IsNotice { get { return PeerId == NoPeer && Messages == null; } }

    public void AddMessage(string text, byte style)
    {
        text = text ?? "";
        Preview = text;
        GameFont font = GameCanvas.font1;
        int limit = 2 * (GameCanvas.canvasWidth / 3);
        if (font != null && font.StringWidth(text) > limit)
        {
            ListWrapper lines = font.WrapToList(text, limit);
            if (lines.Size() > 0)
                Preview = (string)lines.ElementAt(0);
        }
        // A notice keeps no messages.
        if (text.Length > 0 && Messages != null)
            Messages.AddElement(new WrappedTextBlock(text, style != 0));
        if (UnreadCount < MaxUnread)
            UnreadCount += 1;
    }
}
