// One text line with its width in pixels and a sideways scroll offset: the
// list screen's detail lines and the rich message's laid-out lines.
public class MarqueeText
{
    public int X, Y;
    public string Text;
    public int Width;
    public int Speed = 1;
    // The shift to the left; negative: not shifted yet.
    public int Offset;
    // A laid-out line's alignment: 0 left, 1 right, 2 centre.
    public int Alignment;

    public MarqueeText() {}

    public MarqueeText(string text, int width)
    {
        Text = text;
        Width = width;
    }

    public MarqueeText(int x, int y, string text)
    {
        X = x;
        Y = y;
        Text = text;
    }

    // Shifts the text left until its end is limit pixels from the box's left
    // edge, then stands it unshifted for 20 steps.
    public void Step(int limit)
    {
        Offset += Speed;
        if (Offset > Width - limit)
            Offset = -20;
    }
}
