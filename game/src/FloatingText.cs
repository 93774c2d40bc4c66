// A text or amount floating over the map: it waits out its delay, rises
// fast for two frames, then moves by its step each frame, and removes
// itself from the canvas's list 41 frames after its delay.
public class FloatingText
{
    public const byte KindNumeric = 0;
    public const byte KindText = 1;
    public const int LifeFrames = 40;

    public byte kind;
    public string text;
    public int x, y;
    public sbyte step;
    public GameImage icon;
    public byte style = 255;
    public int delay;
    public int age;
    public int valueA = -1, valueB = -1;

    public static FloatingText Numeric(int amount, int x, int y, sbyte step, GameImage icon, int delay, int valueA,
                                       int valueB)
    {
        return new FloatingText {
            kind = KindNumeric, text = GameCanvas.OverlayAmountText(amount), x = x, y = y, step = step, icon = icon,
            delay = delay, valueA = valueA, valueB = valueB
        };
    }

    public static FloatingText Timed(string text, int x, int y, sbyte step, byte style, int delay)
    {
        return new FloatingText { kind = KindText, text = text, x = x, y = y, step = step, style = style, delay = delay };
    }

    public void Step()
    {
        if (delay > 0)
        {
            delay -= 1;
            return;
        }
        age += 1;
        if (age > LifeFrames)
        {
            icon = null;
            GameCanvas.overlayEntries.Remove(this);
        }
        y += age < 3 ? -2 * step : step;
    }

    public void Paint(Graphics2D g)
    {
        if (delay > 0 || GameCanvas.fontGold == null)
            return;
        if (icon != null)
            g.DrawImage(icon, x, y, Graphics2D.AnchorRight | Graphics2D.AnchorCenterY);
        GameCanvas.fontGold.DrawString(g, text, x, y, 0);
    }
}
