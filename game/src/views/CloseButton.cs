// A window's close button followed from press to release: the press on it
// is consumed and arms it, sliding off disarms it, and the release (always
// consumed while followed) closes only when it is still armed. State is the
// picture's state: 5 armed, 0 not (the frame drawn is State / 3).
public class CloseButton
{
    public const sbyte Armed = 5;

    public sbyte State;
    public bool Tracking;

    // One frame, with whether the pointer is on the button; true when the
    // window is to close.
    public bool Step(bool onButton)
    {
        if (GameCanvas.pointerPressedNow && onButton)
        {
            GameCanvas.pointerPressedNow = false;
            State = Armed;
            Tracking = true;
        }
        if (!Tracking)
            return false;
        if (GameCanvas.pointerDown && !onButton)
            State = 0;
        if (!GameCanvas.pointerReleasedNow)
            return false;
        GameCanvas.pointerReleasedNow = false;
        Tracking = false;
        bool close = State == Armed;
        State = 0;
        return close;
    }
}
