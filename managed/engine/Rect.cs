using System;

namespace KavraEngine
{
    // An axis-aligned rectangle: the minimum corner and a size, laid out as the
    // engine's Rectf. Width and height may be negative; only the operations
    // that take allowInverse read a negative size as swapped corners.
    public struct Rect
    {
        internal float m_XMin;
        internal float m_YMin;
        internal float m_Width;
        internal float m_Height;

        public Rect(float left, float top, float width, float height)
        {
            m_XMin = left;
            m_YMin = top;
            m_Width = width;
            m_Height = height;
        }

        public Rect(Rect source)
        {
            m_XMin = source.m_XMin;
            m_YMin = source.m_YMin;
            m_Width = source.m_Width;
            m_Height = source.m_Height;
        }

        public static Rect MinMaxRect(float left, float top, float right, float bottom)
        {
            return new Rect(left, top, (float)((double)right - left), (float)((double)bottom - top));
        }

        public void Set(float left, float top, float width, float height)
        {
            m_XMin = left;
            m_YMin = top;
            m_Width = width;
            m_Height = height;
        }

        public float x { get { return m_XMin; } set { m_XMin = value; } }
        public float y { get { return m_YMin; } set { m_YMin = value; } }
        public float width { get { return m_Width; } set { m_Width = value; } }
        public float height { get { return m_Height; } set { m_Height = value; } }

        public Vector2 position
        {
            get { return new Vector2(m_XMin, m_YMin); }
            set
            {
                m_XMin = value.x;
                m_YMin = value.y;
            }
        }

        public Vector2 size
        {
            get { return new Vector2(m_Width, m_Height); }
            set
            {
                m_Width = value.x;
                m_Height = value.y;
            }
        }

        public Vector2 center
        {
            get { return new Vector2((float)(m_XMin + (double)m_Width / 2.0), (float)(m_YMin + (double)m_Height / 2.0)); }
            set
            {
                m_XMin = (float)(value.x - (double)m_Width / 2.0);
                m_YMin = (float)(value.y - (double)m_Height / 2.0);
            }
        }

        // Each edge setter keeps the opposite edge.
        public float xMin
        {
            get { return m_XMin; }
            set
            {
                m_Width = (float)((double)m_Width + m_XMin - value);
                m_XMin = value;
            }
        }

        public float yMin
        {
            get { return m_YMin; }
            set
            {
                m_Height = (float)((double)m_Height + m_YMin - value);
                m_YMin = value;
            }
        }

        public float xMax
        {
            get { return (float)((double)m_Width + m_XMin); }
            set { m_Width = (float)((double)value - m_XMin); }
        }

        public float yMax
        {
            get { return (float)((double)m_Height + m_YMin); }
            set { m_Height = (float)((double)value - m_YMin); }
        }

        public Vector2 min
        {
            get { return new Vector2(xMin, yMin); }
            set
            {
                xMin = value.x;
                yMin = value.y;
            }
        }

        public Vector2 max
        {
            get { return new Vector2(xMax, yMax); }
            set
            {
                m_Width = (float)((double)value.x - m_XMin);
                m_Height = (float)((double)value.y - m_YMin);
            }
        }

        public float left { get { return m_XMin; } }
        public float right { get { return (float)((double)m_XMin + m_Width); } }
        public float top { get { return m_YMin; } }
        public float bottom { get { return (float)((double)m_YMin + m_Height); } }

        // Minimum edges inside, maximum edges outside; NaN anywhere gives false.
        public bool Contains(Vector2 point)
        {
            return point.x >= xMin && point.x < xMax && point.y >= yMin && point.y < yMax;
        }

        public bool Contains(Vector3 point)
        {
            return point.x >= xMin && point.x < xMax && point.y >= yMin && point.y < yMax;
        }

        // With allowInverse a negative size mirrors the test: the edge at x is
        // then inside and the edge at x + width outside.
        public bool Contains(Vector3 point, bool allowInverse)
        {
            if (!allowInverse)
                return Contains(point);
            bool xInside = (width < 0f && point.x <= xMin && point.x > xMax) ||
                           (width >= 0f && point.x >= xMin && point.x < xMax);
            return xInside && ((height < 0f && point.y <= yMin && point.y > yMax) ||
                               (height >= 0f && point.y >= yMin && point.y < yMax));
        }

        // Rectangles that only share an edge do not overlap.
        public bool Overlaps(Rect other)
        {
            return other.xMax > xMin && other.xMin < xMax && other.yMax > yMin && other.yMin < yMax;
        }

        public bool Overlaps(Rect other, bool allowInverse)
        {
            Rect self = this;
            if (allowInverse)
            {
                self = OrderMinMax(self);
                other = OrderMinMax(other);
            }
            return self.Overlaps(other);
        }

        static Rect OrderMinMax(Rect rect)
        {
            if (rect.xMin > rect.xMax)
            {
                float oldXMin = rect.xMin;
                rect.xMin = rect.xMax;
                rect.xMax = oldXMin;
            }
            if (rect.yMin > rect.yMax)
            {
                float oldYMin = rect.yMin;
                rect.yMin = rect.yMax;
                rect.yMax = oldYMin;
            }
            return rect;
        }

        public static Vector2 NormalizedToPoint(Rect rectangle, Vector2 normalizedRectCoordinates)
        {
            return new Vector2(Mathf.Lerp(rectangle.xMin, rectangle.xMax, normalizedRectCoordinates.x),
                               Mathf.Lerp(rectangle.yMin, rectangle.yMax, normalizedRectCoordinates.y));
        }

        public static Vector2 PointToNormalized(Rect rectangle, Vector2 point)
        {
            return new Vector2(Mathf.InverseLerp(rectangle.xMin, rectangle.xMax, point.x),
                               Mathf.InverseLerp(rectangle.yMin, rectangle.yMax, point.y));
        }

        // Exact IEEE comparison: a NaN field makes a rectangle unequal to itself.
        public static bool operator ==(Rect lhs, Rect rhs)
        {
            return lhs.m_XMin == rhs.m_XMin && lhs.m_YMin == rhs.m_YMin && lhs.m_Width == rhs.m_Width &&
                   lhs.m_Height == rhs.m_Height;
        }

        public static bool operator !=(Rect lhs, Rect rhs)
        {
            return lhs.m_XMin != rhs.m_XMin || lhs.m_YMin != rhs.m_YMin || lhs.m_Width != rhs.m_Width ||
                   lhs.m_Height != rhs.m_Height;
        }

        public override bool Equals(object other)
        {
            if (!(other is Rect))
                return false;
            Rect r = (Rect)other;
            return m_XMin.Equals(r.m_XMin) && m_YMin.Equals(r.m_YMin) && m_Width.Equals(r.m_Width) &&
                   m_Height.Equals(r.m_Height);
        }

        // Note the field order: x, width, y, height.
        public override int GetHashCode()
        {
            return MathHash.Bits(m_XMin) ^ (MathHash.Bits(m_Width) << 2) ^ (MathHash.Bits(m_YMin) >> 2) ^
                   (MathHash.Bits(m_Height) >> 1);
        }

        public override string ToString()
        {
            return EngineString.Format("(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})", m_XMin, m_YMin, m_Width,
                                       m_Height);
        }

        public string ToString(string format)
        {
            return EngineString.Format("(x:{0}, y:{1}, width:{2}, height:{3})", m_XMin.ToString(format),
                                       m_YMin.ToString(format), m_Width.ToString(format), m_Height.ToString(format));
        }
    }
}
