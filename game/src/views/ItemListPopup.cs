// A modal list of items the server sent: each row a catalogue icon and a
// line of text. No soft keys and nothing sent: the player drags, flings or
// uses the up and down keys, and closes it with the window's close button.
public class ItemListPopup : DialogViewBase
{
    public short[] itemIds;
    public string[] names;
    public int width, height, rowHeight;
    public int frame;
    public readonly CloseButton close = new CloseButton();
    // The list's scroll, in whole pixels (the popups' variant of the shared model).
    public readonly FlingScroller scroll = new FlingScroller { WholePixels = true };
    public bool dragActive;

    public int scrollTarget { get { return (int)scroll.Target; } }
    public int scrollPosition { get { return (int)scroll.Offset; } }
    public int scrollLimit { get { return scroll.Max; } }
    public int velocity { get { return (int)scroll.Velocity; } }

    // Ids and texts of equal length; extra entries of the longer array are ignored.
    public ItemListPopup(short[] ids, string[] texts)
    {
        int s = ViewRoot.Scale;
        int n = System.Math.Min(ids == null ? 0 : ids.Length, texts == null ? 0 : texts.Length);
        itemIds = new short[n];
        names = new string[n];
        for (int i = 0; i < n; i++)
        {
            itemIds[i] = ids[i];
            names[i] = texts[i] ?? "";
        }
        height = 140 * s;
        width = 0;
        GameFont font = GameCanvas.fontLarge;
        foreach (string text in names)
        {
            int w = (font == null ? 0 : font.StringWidth(text)) + 40 * s;
            if (w > width)
                width = w + 10 * s;
        }
        rowHeight = ViewRoot.FontHeightB + 5 * s;
        scroll.Reset();
        scroll.Max = System.Math.Max(0, n * rowHeight - (height - 10 * s));
    }

    public int ListX { get { return (GameCanvas.canvasWidth - width) / 2; } }
    public int ListY { get { return (GameCanvas.canvasHeight - height) / 2; } }

    public override void Step() {}

    public override void Update()
    {
        int s = ViewRoot.Scale;
        frame += 1;
        int lx = ListX, ly = ListY;
        if (close.Step(GameCanvas.IsPointerInRect(lx + width - 8 * s, ly - 24 * s, 40 * s, 40 * s)) &&
            GameCanvas.activeDialog == this)
            GameCanvas.activeDialog = null;
        // The drag area is placed with the view height, the drawn list with the canvas height.
        if (GameCanvas.pointerPressedNow &&
            GameCanvas.IsPointerInRectActive(lx, (GameCanvas.viewHeight - height) / 2, width, height))
        {
            GameCanvas.pointerPressedNow = false;
            if (!dragActive)
            {
                scroll.BeginDrag(scroll.Offset);
                dragActive = true;
            }
        }
        if (dragActive)
        {
            int d = GameCanvas.pressY - GameCanvas.pointerY;
            if (GameCanvas.pointerDown)
            {
                if (GameCanvas.frameCounter % 3 == 0)
                    scroll.TakeSample(GameCanvas.pointerY, frame);
                scroll.FollowFromPress(d);
            }
            if (GameCanvas.pointerReleasedNow)
            {
                dragActive = false;
                scroll.Release(GameCanvas.pointerY, frame, 10);
                if (System.Math.Abs(d) < 10)
                    scroll.Target = scroll.Anchor + d;
            }
        }
        if (GameCanvas.keyPressed[2])
            scroll.StepTarget(-ViewRoot.FontHeightB);
        else if (GameCanvas.keyPressed[8])
            scroll.StepTarget(ViewRoot.FontHeightB);
        scroll.SettleElastic(height / 2, height / 2, false);
        scroll.Ease();
        base.Update();
    }

    public override void Paint(Graphics2D g)
    {
        int s = ViewRoot.Scale;
        GameCanvas.ResetClipToView(g);
        if (GameCanvas.scene != null)
            GameCanvas.scene.DrawWindow(g, (GameCanvas.canvasWidth - (width + 10 * s)) / 2,
                                        (GameCanvas.canvasHeight - (height + 10 * s)) / 2, width + 20 * s,
                                        height + 20 * s, close.State / 3, false);
        g.Translate(ListX, ListY);
        g.SetClip(0, 7 * s, width, height - 10 * s);
        g.Translate(0, -scrollPosition);
        GameFont font = GameCanvas.fontLarge;
        for (int i = 0; i < itemIds.Length; i++)
        {
            int y = 15 * s + i * rowHeight;
            CatalogueManagerA.DrawIcon(g, itemIds[i], 15 * s, y, 3);
            if (font != null)
                font.DrawString(g, names[i], 30 * s, y - ViewRoot.FontHeightB / 2, 0);
        }
        base.Paint(g);
    }
}
