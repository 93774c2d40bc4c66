// An image cut into equal frames. Most callers treat it as one vertical strip
// and draw a frame by its row; a few address cells by column and row, or by
// one index that fills each column from the top before the next begins. A
// sheet on a missing image has 0 rows and draws nothing.
public class SpriteSheet
{
    public GameImage image;
    public int frameWidth;
    public int frameHeight;
    // Frames stacked vertically; a remainder at the bottom is never drawn.
    public int rows;

    public SpriteSheet() {}

    public SpriteSheet(GameImage image, int frameWidth, int frameHeight)
    {
        this.image = image;
        this.frameWidth = frameWidth;
        this.frameHeight = frameHeight;
        rows = RowsOf(image, frameHeight);
    }

    // Square frames on the image already set.
    public int frameSize
    {
        get { return frameWidth; }
        set
        {
            frameWidth = frameHeight = value;
            rows = RowsOf(image, value);
        }
    }

    static int RowsOf(GameImage image, int frameHeight)
    {
        if (image == null || frameHeight <= 0)
            return 0;
        return image.height / frameHeight;
    }

    // The named image of the shared set, or a sheet of 0 rows when it is missing.
    public static SpriteSheet FromArchive(string name, int frameWidth, int frameHeight)
    {
        return new SpriteSheet(SharedImages.Image(name), frameWidth, frameHeight);
    }

    public void DrawFrame(int row, int x, int y, int transform, int anchor, Graphics2D g)
    {
        if (row >= 0 && row < rows)
            g.DrawRegion(image, 0f, row * frameHeight, frameWidth, frameHeight, transform, x, y, anchor);
    }

    public void DrawFrameUnchecked(int row, int x, int y, int transform, Graphics2D g)
    {
        g.DrawRegion(image, 0f, row * frameHeight, frameWidth, frameHeight, transform, x, y, 0);
    }

    // The column is checked against the row count, as the callers expect.
    public void DrawFrameColumn(int column, int row, int x, int y, int anchor, Graphics2D g)
    {
        if (column >= 0 && column < rows)
            g.DrawRegion(image, column * frameWidth, row * frameHeight, frameWidth, frameHeight, 0, x, y, anchor);
    }

    // Index i is column i / rows, row i % rows.
    public void DrawIndexed(int index, int x, int y, int anchor, Graphics2D g)
    {
        if (index < 0 || rows <= 0)
            return;
        g.DrawRegion(image, (index / rows) * frameWidth, (index % rows) * frameHeight, frameWidth, frameHeight, 0, x,
                     y, anchor);
    }
}
