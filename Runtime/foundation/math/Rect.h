/*
 * Stores a rectangle as corner plus size and derives the far edges by addition on each call, so
 * moving x or y moves the whole rectangle. The tests treat edges as exclusive at the far side,
 * which lets adjacent rectangles tile without sharing a point. Serialization visits the fields in
 * memory order, which block moves of arrays depend on.
 */
#pragma once
#include "Runtime/foundation/math/Vector2.h"

// Axis-aligned rectangle: position of the minimum corner and size.
template<class T>
struct RectT
{
    T x, y, width, height;

    RectT() : x(0), y(0), width(0), height(0) {}
    RectT(T x_, T y_, T w, T h) : x(x_), y(y_), width(w), height(h) {}

    // Binary form equals the memory layout, so arrays may move as one block.
    static constexpr bool kAllowTransferOptimization = true;
    // Defined by the specialisations below for float and int; another T needs its own before this
    // can be called.
    static const char* GetTypeString();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferSetVersionIfSupported(transfer, 2);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }

    T GetXMax() const { return x + width; }
    T GetYMax() const { return y + height; }
    T GetRight() const { return x + width; }
    T GetBottom() const { return y + height; }
    void Set(T x_, T y_, T w, T h)
    {
        x = x_;
        y = y_;
        width = w;
        height = h;
    }
    // Corners (2, 3) and (10, 7) give width 8 and height 4. Swapped corners are not reordered: the
    // size turns negative and IsEmpty reports true.
    void SetMinMax(T xmin, T ymin, T xmax, T ymax)
    {
        x = xmin;
        y = ymin;
        width = xmax - xmin;
        height = ymax - ymin;
    }
    bool IsEmpty() const { return width <= 0 || height <= 0; }

    // Half-open: the maximum edges are outside.
    bool Contains(T px, T py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    // Strict comparisons, so rectangles that only touch do not intersect: spans 0..10 and 10..20
    // fail because 10 < 10 is false.
    bool Intersects(const RectT& r) const
    {
        return r.x < x + width && r.x + r.width > x && r.y < y + height && r.y + r.height > y;
    }

    bool operator==(const RectT& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
    bool operator!=(const RectT& r) const { return !(*this == r); }
};

typedef RectT<float> Rectf;
typedef RectT<int> RectInt;
static_assert(sizeof(Rectf) == 16, "serialized as its memory");

template<>
inline const char* RectT<float>::GetTypeString()
{
    return "Rectf";
}
template<>
inline const char* RectT<int>::GetTypeString()
{
    return "RectInt";
}

inline Vector2f GetCenter(const Rectf& r)
{
    return Vector2f(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
}
