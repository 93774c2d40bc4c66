// A text wrapped to half the canvas width by the chat's font (style 15), with the width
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
        GameFont font = GameCanvas.fontE15;
        // Without the canvas's fonts (a message before start-up) a line per line feed.
        if (font != null)
        {
            lines = font.WrapToList(text ?? "", GameCanvas.halfWidth);
        }
        else
        {
            lines = new ListWrapper();
            foreach (string line in (text ?? "").Split('\n'))
                lines.AddElement(line);
        }
        int widest = 0;
        for (int i = 0; i < lines.Size() && font != null; i++)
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
