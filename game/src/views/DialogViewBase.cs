// The small base of the popups and dialogs the canvas keeps in its popup
// slot: a layout for a new canvas height and a step the owner runs.
public abstract class DialogViewBase : ViewRoot
{
    // The canvas calls it on its dialog and overlay views when its size changes.
    public virtual void Layout(int canvasHeight) {}
    public abstract void Step();
}
