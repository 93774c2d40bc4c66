// The base of every screen, dialog and overlay: the three soft-key commands,
// the views' virtual operations with do-nothing defaults, and the standard
// soft-key behaviour through the display profile: a key runs when the
// pointer is released over it after going down on it.
public class ViewRoot
{
    public const int LeftKey = 0, MiddleKey = 1, RightKey = 2;
    public const sbyte Armed = 4;
    public const int ClickSound = 7;

    // 1 for a screen of at most 640 x 480 pixels, 2 above.
    public static int Scale = 1;
    public static float Zoom = 1f;
    public static int Margin;
    public static int SoftKeyBarOffset;
    public static int SoftKeyHeight;
    public static sbyte FontHeightA, FontHeightB, FontHeightC, FontHeightD;
    // Per soft key (left, middle, right): Armed while the pointer that went
    // down on it has not left it.
    public static readonly sbyte[] SoftKeyPressed = new sbyte[3];

    public Command leftCommand;
    public Command middleCommand;
    public Command rightCommand;
    public bool dragging;

    public virtual void HandleCommand(Command command)
    {
        if (command == null)
            return;
        if (command.action != null)
            command.action.Run();
        else if (command.listener != null)
            command.listener.OnListenerCommand(command.id, command.subId);
        else
            OnCommandId(command.id);
    }

    public virtual void Update()
    {
        SceneContract scene = GameCanvas.scene;
        if (scene != null && !GuideInFront())
        {
            scene.TrackSoftKeyPress(leftCommand, middleCommand, rightCommand);
            if (GameCanvas.currentScreen == null || GameCanvas.currentScreen != ChatLogView.Existing())
                scene.UpdateTopBar();
        }
        if (!GameCanvas.pointerReleasedNow)
            return;
        int key = scene != null ? scene.HitSoftKey(leftCommand, middleCommand, rightCommand) : -1;
        Command hit = key == LeftKey ? leftCommand : key == MiddleKey ? middleCommand : key == RightKey ? rightCommand : null;
        if (hit != null && SoftKeyPressed[key] == Armed)
            RunCommand(hit);
        ClearSoftKeys();
    }

    // The guide overlay is in front of the current view, with no popup open.
    static bool GuideInFront()
    {
        var guide = GameCanvas.overlayView as GuideOverlay;
        return GameCanvas.activeDialog == null && guide != null && GuideOverlay.Active &&
               GuideOverlay.GuidedView == GameCanvas.currentScreen;
    }

    public virtual void OnBannerChanged() {}
    public virtual void OnPanelClosed() {}
    public virtual void OnCommandId(sbyte id) {}
    public virtual void OnListenerCommand(sbyte id, sbyte subId) {}
    public virtual void OnSecondaryCommandId(sbyte id) {}

    // Subclasses paint their content and call this last: the soft keys lie on top.
    public virtual void Paint(Graphics2D g)
    {
        GameCanvas.ResetClipToScreen(g);
        if (GameCanvas.scene != null)
            GameCanvas.scene.PaintSoftKeys(g, leftCommand, middleCommand, rightCommand);
    }

    public virtual void KeyPressed(int key) {}

    // What the canvas's resize asks of the views that lay themselves out.
    public virtual void SetHeight(int height) {}
    public virtual void Layout() {}

    // A tapped soft key's command, with the click; nothing for none.
    public void RunCommand(Command command)
    {
        if (command == null)
            return;
        GameCanvas.pointerPressedNow = false;
        GameCanvas.pointerReleasedNow = false;
        GameCanvas.EndWaiting();
        HandleCommand(command);
        SoundBank.Play(ClickSound);
        ClearSoftKeys();
    }

    public static void ClearSoftKeys()
    {
        SoftKeyPressed[LeftKey] = SoftKeyPressed[MiddleKey] = SoftKeyPressed[RightKey] = 0;
    }
}

// A position on the map or in a list: x, y, a third value and a tag (-1).
public class MapPoint
{
    public int x;
    public int y;
    public int z;
    public short tag = -1;

    public MapPoint() {}

    public MapPoint(int x, int y)
    {
        this.x = x;
        this.y = y;
    }

    public MapPoint(int x, int y, int z)
    {
        this.x = x;
        this.y = y;
        this.z = z;
    }

    // Inclusive: a difference equal to the distance is within.
    public bool IsWithin(MapPoint other, int distance)
    {
        return GameMath.Abs(other.x - x) <= distance && GameMath.Abs(other.y - y) <= distance;
    }

    public bool IsWithinX(int value, int distance)
    {
        return GameMath.Abs(value - x) <= distance;
    }

    public bool IsWithinY(int value, int distance)
    {
        return GameMath.Abs(value - y) <= distance;
    }
}
