// A full view the canvas shows above the current screen (its covering
// overlay slot, GameCanvas.fullScreenView): it is updated instead of the
// screen, painted after it and gets every key. The soft keys run and are
// painted only while no popup is open.
public class OverlayScreen : ViewRoot
{
    public virtual void OnClose(int value) {}

    public override void Update()
    {
        if (GameCanvas.activeDialog == null)
            base.Update();
    }

    public override void Paint(Graphics2D g)
    {
        if (GameCanvas.activeDialog == null)
            base.Paint(g);
    }

    public void Open()
    {
        GameCanvas.fullScreenView = this;
    }

    public static void CloseAll()
    {
        GameCanvas.fullScreenView = null;
    }
}
