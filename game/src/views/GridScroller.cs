// Touch scrolling and cell picking for a screen that shows a grid of equal
// cells in a window (the list screen's item grid and the grids of other
// screens). The canvas keeps the one instance (GameCanvas.worldAgent) and,
// while Active, calls Settle before the current view's update and Update
// after it. The scroll offsets are one set for the whole game (class
// statics); each axis runs the shared FlingScroller model.
public class GridScroller
{
    // A pick is reported only this many frames into a press.
    public const int PickFrames = 20;
    // A fling needs a speed sample younger than this many frames.
    public const int FlingFrames = 20;
    // A page turns after a swipe of more than this (times the view scale)...
    public const int PageSwipe = 20;

    public static readonly FlingScroller Vertical = new FlingScroller();
    public static readonly FlingScroller Horizontal = new FlingScroller();

    public static float ScrollY { get { return Vertical.Offset; } set { Vertical.Offset = value; } }
    public static float TargetScrollY { get { return Vertical.Target; } set { Vertical.Target = value; } }
    public static float ScrollX { get { return Horizontal.Offset; } set { Horizontal.Offset = value; } }
    public static float TargetScrollX { get { return Horizontal.Target; } set { Horizontal.Target = value; } }

    public int MaxScrollY { get { return Vertical.Max; } }
    public int MaxScrollX { get { return Horizontal.Max; } }
    public float VelocityY { get { return Vertical.Velocity; } set { Vertical.Velocity = value; } }
    public float VelocityX { get { return Horizontal.Velocity; } set { Horizontal.Velocity = value; } }

    public int ContentHeight, ContentWidth;
    public int ViewHeight, ViewWidth;
    public int Columns, Rows;
    public int CellWidth, CellHeight;
    public int OriginX, OriginY;
    public int Count;
    public int Selected;
    public bool Active;
    public bool PageSnap;
    public long PressTick;
    public long Ticks;
    // Frames until a short tap is reported; 0: none.
    public float TapCountdown;
    public bool Tracking;
    public bool WasMoving;
    public int LastX, LastY;

    public static void ResetStatics()
    {
        Vertical.Reset();
        Horizontal.Reset();
        Vertical.Max = Horizontal.Max = 0;
    }

    public void Setup(int x, int y, int cellWidth, int cellHeight, int contentWidth, int contentHeight, int viewWidth,
                      int viewHeight, int count)
    {
        PageSnap = false;
        OriginX = x;
        OriginY = y + GameCanvas.viewTop;
        // A cell of no size would divide by zero: it counts as one pixel.
        CellWidth = cellWidth > 0 ? cellWidth : 1;
        CellHeight = cellHeight > 0 ? cellHeight : 1;
        Rows = contentHeight / CellHeight;
        Columns = contentWidth / CellWidth;
        ContentWidth = contentWidth;
        ContentHeight = contentHeight;
        ViewWidth = viewWidth;
        ViewHeight = viewHeight;
        Count = count;
        Selected = 0;
        Vertical.Reset();
        Horizontal.Reset();
        Vertical.SetRange(contentHeight, viewHeight);
        Horizontal.SetRange(contentWidth, viewWidth);
        TapCountdown = 0;
        Tracking = WasMoving = false;
        Active = true;
        Ticks = 0;
    }

    public void SelectAndScroll(int index)
    {
        Selected = index;
        ScrollToSelected();
    }

    // Scroll targets that centre the selected cell, limited to the range;
    // nothing while the finger is down.
    public void ScrollToSelected()
    {
        if (GameCanvas.pointerDown || Columns <= 0)
            return;
        int row = Selected / Columns;
        int column = Selected % Columns;
        Vertical.Target = Vertical.Clamp(row * CellHeight - ViewHeight / 2 + CellHeight / 2);
        if (row == 0 || row > Rows - 1)
            Vertical.Offset = Vertical.Target;
        Horizontal.Target = Horizontal.Clamp(column * CellWidth - ViewWidth / 2 + CellWidth / 2);
        if (column == 0)
            Horizontal.Offset = Horizontal.Target;
    }

    public void Deactivate()
    {
        Active = false;
    }

    static bool PopupShown()
    {
        return GameCanvas.secondaryView != null || GameCanvas.activeDialog != null;
    }

    static ViewBase View { get { return GameCanvas.currentScreen; } }

    static bool ViewIsListScreen()
    {
        return View != null && View == ListScreen.Existing();
    }

    // Touch handling, once per frame.
    public void Update()
    {
        Ticks += 1;
        if (PopupShown())
            return;
        if (TapCountdown > 0)
        {
            TapCountdown -= 1;
            if (TapCountdown <= 0)
            {
                TapCountdown = 0;
                if (View != null && !ViewIsListScreen())
                    View.SelectItem(Selected, true);
            }
            return;
        }
        if (GameCanvas.pointerPressedNow && GameCanvas.IsPointerInRectActive(OriginX, OriginY, ContentWidth, ViewHeight))
        {
            LastY = GameCanvas.pressY;
            LastX = GameCanvas.pressX;
            GameCanvas.pointerPressedNow = false;
            PressTick = Ticks;
            bool movingY = Vertical.BeginDrag(Vertical.Offset);
            bool movingX = Horizontal.BeginDrag(Horizontal.Offset);
            WasMoving = movingY || movingX;
            Tracking = true;
        }
        if (!Tracking)
            return;
        long elapsed = Ticks - PressTick;
        int dy = LastY - GameCanvas.pointerY;
        int dx = LastX - GameCanvas.pointerX;
        LastY = GameCanvas.pointerY;
        LastX = GameCanvas.pointerX;
        int s = ViewRoot.Scale;
        if (GameCanvas.pointerDown)
            Drag(dx, dy, elapsed, s);
        if (GameCanvas.pointerReleasedNow)
            Release(elapsed, s);
    }

    void Drag(int dx, int dy, long elapsed, int s)
    {
        if (Ticks % 2 == 0)
        {
            Vertical.TakeSample(GameCanvas.pointerY, Ticks);
            Horizontal.TakeSample(GameCanvas.pointerX, Ticks);
        }
        Vertical.Follow(dy);
        Horizontal.Follow(dx);
        if (elapsed < PickFrames)
            Pick();
        ViewBase v = View;
        if (v == null)
            return;
        if (!FlingScroller.IsTap(GameCanvas.pressX - GameCanvas.pointerX, GameCanvas.pressY - GameCanvas.pointerY, s))
            v.SetDragging(true);
        else if (elapsed >= 4 && elapsed <= 7 && !WasMoving)
            v.SetDragging(false);
    }

    // The cell under the finger becomes the selection.
    void Pick()
    {
        int row = ((int)Vertical.Target + GameCanvas.pointerY - OriginY) / CellHeight;
        int column = (int)((Horizontal.Target + GameCanvas.pointerX - OriginX) / CellWidth);
        int last = Rows * Columns - 1;
        int index = row * Columns + column;
        Selected = index > last ? last : index;
        if (Selected < 0)
            Selected = 0;
        if (View != null)
            View.SelectItem(Selected, false);
    }

    void Release(long elapsed, int s)
    {
        WasMoving = false;
        Tracking = false;
        Vertical.Release(GameCanvas.pointerY, Ticks, FlingFrames);
        Horizontal.Release(GameCanvas.pointerX, Ticks, FlingFrames);
        if (PageSnap)
            SnapPage(GameCanvas.pressX - GameCanvas.pointerX, s);
        if (!FlingScroller.IsTap(GameCanvas.pressX - GameCanvas.pointerX, GameCanvas.pressY - GameCanvas.pointerY, s))
            return;
        ViewBase v = View;
        if (elapsed <= FlingScroller.ShortTapFrames)
        {
            TapCountdown = FlingScroller.TapDelay;
            if (v != null)
                v.SetDragging(false);
        }
        else if (v != null)
        {
            v.SelectItem(Selected, true);
            if (!ViewIsListScreen())
                v.SetDragging(true);
        }
    }

    // A horizontal swipe of more than 20 x s turns the page when it covered
    // more than a third of the view width, else returns to the page shown.
    void SnapPage(int p, int s)
    {
        int w = ViewWidth;
        if (w <= 0)
            return;
        int page = (int)Horizontal.Offset / w;
        if (p > PageSwipe * s)
        {
            Horizontal.Target = p > w / 3 ? (page + 1) * w : page * w;
            Horizontal.Velocity = 0f;
        }
        else if (p < -PageSwipe * s)
        {
            Horizontal.Target = -p > w / 3 ? page * w : (page + 1) * w;
            Horizontal.Velocity = 0f;
        }
    }

    // Fling and easing, once per frame.
    public void Settle()
    {
        if (PopupShown())
            return;
        Vertical.Settle();
        Horizontal.Settle();
        Vertical.Ease();
        Horizontal.Ease();
    }
}
