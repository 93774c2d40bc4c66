// The one touch scrolling model of the game's grids and lists, for one axis:
// the content follows the finger (at half speed at or beyond an end), a quick
// release flings it, a fling past an end is braked by a fifth per frame, an
// offset beyond an end springs back, and the shown offset eases a quarter of
// the remaining gap per frame in sixteenths of a pixel, carrying the rest.
// The grid scroller drives two of these; list windows and hall lists drive
// one. Everything is in screen pixels and frames; nothing is allocated.
public class FlingScroller
{
    // A release this many pixels or less from the last speed sample flings nothing.
    public const int FlingMinDistance = 40;
    // A drag of this many design pixels (times the view scale) is no longer a tap.
    public const int TapSlop = 10;
    // A tap held this many frames or fewer is reported TapDelay frames later.
    public const int ShortTapFrames = 4;
    public const int TapDelay = 5;

    // The offset shown now, the offset it eases toward, and the largest offset.
    public float Offset;
    public float Target;
    public int Max;
    // The target carried through a drag.
    public float Anchor;
    public float Velocity;
    // Sixteenths carried by the easing (0..15) and the last easing step.
    public int Accum;
    public int Step;
    // Pointer position and frame of the last speed sample; -1: none.
    public float SamplePos;
    public long SampleTick = -1;
    // The popups' variant: offsets and speeds in whole pixels, every division truncated.
    public bool WholePixels;

    // Offsets at 0, no fling, no sample.
    public void Reset()
    {
        Offset = Target = Anchor = Velocity = SamplePos = 0f;
        Accum = Step = 0;
        SampleTick = -1;
    }

    // The largest offset of content shown in a window: never below 0.
    public void SetRange(int content, int view)
    {
        Max = content - view > 0 ? content - view : 0;
    }

    public bool TargetInside { get { return 0f < Target && Target < Max; } }
    public bool Overscrolled { get { return Offset < 0f || Offset > Max; } }

    // A press: the drag starts from the given offset and any fling stops.
    // True when a fling was running (such a press is no tap).
    public bool BeginDrag(float from)
    {
        bool moving = Velocity != 0f;
        Anchor = from;
        Velocity = 0f;
        return moving;
    }

    public void TakeSample(float pointer, long tick)
    {
        SamplePos = pointer;
        SampleTick = tick;
    }

    // The finger moved by d pixels (positive scrolls forward): the content
    // follows, at half speed while the target lies at or beyond an end. The
    // shown offset follows without easing.
    public void Follow(int d)
    {
        Target = TargetInside ? Anchor + d : Anchor + d / 2;
        Anchor = Target;
        Offset = Target;
        Velocity = 0f;
    }

    // The finger moved by d pixels: the content follows at half speed
    // wherever it is (the list windows' rule).
    public void FollowHalf(int d)
    {
        Anchor += d / 2;
        Target = Anchor;
        Offset = Anchor;
        Velocity = 0f;
    }

    // The finger lifted at the given position and frame: a fling when it
    // moved more than 40 pixels since the last sample, fewer than maxFrames
    // frames ago, and the target lies strictly inside the range. The sample
    // is used up either way. True when a fling started.
    public bool Release(float pointer, long tick, long maxFrames)
    {
        bool flung = false;
        long dt = tick - SampleTick;
        float d = SamplePos - pointer;
        if (SampleTick >= 0 && dt > 0 && dt < maxFrames && System.Math.Abs((int)d) > FlingMinDistance && TargetInside)
        {
            Velocity = WholePixels ? (int)d / (int)dt * 10 : d / dt * 10f;
            flung = true;
        }
        SampleTick = -1;
        return flung;
    }

    // The finger is d pixels from the press point: the target is the drag's
    // start plus d, or plus d / 2 when that lies beyond an end (the popups' rule).
    public void FollowFromPress(int d)
    {
        float target = Anchor + d;
        if (target < 0f || target > Max)
            target = Anchor + d / 2;
        Target = target;
        Offset = target;
        Velocity = 0f;
    }

    // The target moved by a key, kept within the range.
    public void StepTarget(int by)
    {
        Target = Clamp(Target + by);
    }

    // One frame of the popups' and windows' elastic fling, in whole pixels:
    // beyond an end the speed loses a quarter and moves a twentieth; the
    // offset stops hard `before` pixels before the start or `after` pixels
    // after the end (a fast fling never shows a frame past it); inside it
    // moves a tenth; then the speed loses a tenth. Once there is no fling,
    // and unless held, the offset springs back into range.
    public void SettleElastic(int before, int after, bool held)
    {
        int v = (int)Velocity, p = (int)Offset, target = (int)Target;
        if (v != 0)
        {
            if (p < 0 || p > Max)
            {
                v -= v / 4;
                p += v / 20;
                if (v / 10 <= 1)
                    v = 0;
            }
            if (p < -before)
            {
                p = -before;
                v = 0;
            }
            else if (p > Max + after)
            {
                p = Max + after;
                v = 0;
            }
            else if (p >= 0 && p <= Max)
            {
                p += v / 10;
                if (p < -before || p > Max + after)
                {
                    p = p < 0 ? -before : Max + after;
                    v = 0;
                }
            }
            target = p;
            v -= v / 10;
            if (v / 10 == 0)
                v = 0;
        }
        if (v == 0 && !held)
        {
            if (p < 0)
                target = 0;
            else if (p > Max)
                target = Max;
        }
        Offset = p;
        Target = target;
        Velocity = v;
    }

    // One frame of the fling, or the spring back once it has stopped.
    public void Settle()
    {
        if (Velocity != 0f && WholePixels)
        {
            int v = (int)Velocity, p = (int)Offset;
            if (p < 0 || p > Max)
            {
                v = System.Math.Max(-500, System.Math.Min(500, v));
                v -= v / 5;
                if (System.Math.Abs(v / 10) <= 10)
                    v = 0;
            }
            p += v / 15;
            Offset = Target = p;
            Velocity = v - v / 20;
        }
        else if (Velocity != 0f)
        {
            if (Overscrolled)
            {
                if (Velocity > 500f)
                    Velocity = 500f;
                else if (Velocity < -500f)
                    Velocity = -500f;
                Velocity -= Velocity / 5f;
                if (System.Math.Abs((int)(Velocity / 10f)) <= 10)
                    Velocity = 0f;
            }
            Offset += Velocity / 15f;
            Target = Offset;
            Velocity -= Velocity / 20f;
        }
        if (Velocity != 0f)
            return;
        if (Offset < 0f)
            Target = 0f;
        else if (Offset > Max)
            Target = Max;
    }

    // One frame of easing toward the target: a quarter of the whole-pixel
    // gap, in sixteenths, the remainder carried to the next frame.
    public void Ease()
    {
        if (Offset == Target)
            return;
        Offset += EaseMove((int)(Target - Offset), ref Accum, out Step);
    }

    // The whole pixels of one easing step over a gap: a quarter of it in
    // sixteenths added to the carry, the carry keeping its low four bits.
    public static int EaseMove(int gap, ref int carry, out int step)
    {
        step = gap * 4;
        carry += step;
        int move = carry >> 4;
        carry &= 15;
        return move;
    }

    // Shows the offset at once (no easing).
    public void Jump(float offset)
    {
        Offset = Target = offset;
    }

    // The offset limited to 0..Max.
    public float Clamp(float offset)
    {
        return offset < 0f ? 0f : offset > Max ? Max : offset;
    }

    // A movement of less than 10 x scale from the press point on both axes.
    public static bool IsTap(int dx, int dy, int scale)
    {
        return System.Math.Abs(dx) < TapSlop * scale && System.Math.Abs(dy) < TapSlop * scale;
    }
}
