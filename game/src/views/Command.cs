// What a soft key, a popup button or a list entry runs: an action when it
// has one, else its ids to a listener view, else its id to the view in
// front. Icon commands add what they show and draw it in DrawIcon.
public class Command
{
    public string caption;
    public ActionCallback action;
    public ViewRoot listener;
    public sbyte id;
    public sbyte subId;
    // Picks the pictures of a picture button (the image list window); a
    // touch bar button's pressed state (0 up, 1 held).
    public sbyte position;
    // A custom place of its soft key (horizontal centre, top); -1: the standard place.
    public int x = -1;
    public int y = -1;
    // Set on a command shown as a toggle.
    public sbyte toggle;

    public Command() {}

    public Command(string caption, ActionCallback action)
    {
        this.caption = caption;
        this.action = action;
    }

    public Command(string caption, sbyte id)
    {
        this.caption = caption;
        this.id = id;
    }

    public Command(string caption, sbyte id, ViewRoot listener)
    {
        this.caption = caption;
        this.id = id;
        this.listener = listener;
    }

    public Command(string caption, sbyte id, sbyte subId)
    {
        this.caption = caption;
        this.id = id;
        this.subId = subId;
    }

    public Command(string caption, sbyte id, sbyte subId, ViewRoot listener)
    {
        this.caption = caption;
        this.id = id;
        this.subId = subId;
        this.listener = listener;
    }

    public Command(string caption, sbyte id, int x, int y)
    {
        this.caption = caption;
        this.id = id;
        this.x = x;
        this.y = y;
    }

    public Command(string caption, ActionCallback action, int x, int y)
    {
        this.caption = caption;
        this.action = action;
        this.x = x;
        this.y = y;
    }

    public virtual void DrawIcon(Graphics2D g, int x, int y) {}

    // Each frame on the entries of a list's current tab.
    public virtual void Hook() {}

    // Outside a view's soft keys (popups, lists, text input): the bare id
    // goes to the popup when one is open, else to the current screen.
    public void Execute()
    {
        if (action != null)
            action.Run();
        else if (listener != null)
            listener.OnListenerCommand(id, subId);
        else if (GameCanvas.activeDialog != null)
            GameCanvas.activeDialog.OnCommandId(id);
        else if (GameCanvas.currentScreen != null)
            GameCanvas.currentScreen.OnCommandId(id);
    }
}

// Sends its code to the server (the rich message overlay's buttons).
public class ServerCodeAction : ActionCallback
{
    public sbyte code;

    public ServerCodeAction(sbyte code)
    {
        this.code = code;
    }

    public void Run()
    {
        RequestService.GetInstance().RequestMinus58(code);
    }
}
