// A text wrapped to half the canvas width by the chat's font, with the width
// of the box it is shown in: the widest line plus a margin, never narrower
// than a minimum.
public class WrappedTextBlock
{
    public const int MarginUnits = 10;
    public const int NarrowUnits = 30;
    public const int MinimumUnits = 40;

    public ListWrapper lines;
    public bool flag;
    public short width;

    public WrappedTextBlock(string text, bool flag)
    {
        GameFont font = GameCanvas.font1;
        lines = font.WrapToList(text ?? "", GameCanvas.halfWidth);
        int widest = 0;
        for (int i = 0; i < lines.Size(); i++)
        {
            int lineWidth = font.StringWidth((string)lines.ElementAt(i));
            if (lineWidth > widest)
                widest = lineWidth;
        }
        int unit = ViewRoot.Scale;
        int boxWidth = widest + MarginUnits * unit;
        if (boxWidth < NarrowUnits * unit)
            boxWidth = MinimumUnits * unit;
        width = (short)boxWidth;
        this.flag = flag;
    }
}
