// The small base of the popups and dialogs the canvas keeps in its popup
// slot: a layout for a new canvas height and a step the owner runs.
public abstract class DialogViewBase : ViewRoot
{
    // The canvas calls it on its dialog and overlay views when its size changes.
    public virtual void Layout(int canvasHeight) {}
    // What the canvas's resize asks of its popup: the layout for the new height.
    public override void SetHeight(int height)
    {
        Layout(height);
    }
    public abstract void Step();
}
