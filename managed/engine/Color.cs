using System;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // A colour of four float channels, laid out as the engine's ColorRGBAf.
    // Channels are not clamped. Formulas follow the arithmetic rule of Mathf.
    public struct Color
    {
        public float r;
        public float g;
        public float b;
        public float a;

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public Color(float r, float g, float b, float a)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = a;
        }

        public Color(float r, float g, float b)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            a = 1f;
        }

        // Index errors share the 3-float vector's message.
        public float this[int index]
        {
            get
            {
                switch (index)
                {
                    case 0: return r;
                    case 1: return g;
                    case 2: return b;
                    case 3: return a;
                    default: throw new IndexOutOfRangeException("Invalid Vector3 index!");
                }
            }
            set
            {
                switch (index)
                {
                    case 0: r = value; break;
                    case 1: g = value; break;
                    case 2: b = value; break;
                    case 3: a = value; break;
                    default: throw new IndexOutOfRangeException("Invalid Vector3 index!");
                }
            }
        }

        public static Color red { get { return new Color(1f, 0f, 0f, 1f); } }
        public static Color green { get { return new Color(0f, 1f, 0f, 1f); } }
        public static Color blue { get { return new Color(0f, 0f, 1f, 1f); } }
        public static Color white { get { return new Color(1f, 1f, 1f, 1f); } }
        public static Color black { get { return new Color(0f, 0f, 0f, 1f); } }
        // 235/255 and 4/255.
        public static Color yellow { get { return new Color(1f, 0.921568632f, 0.0156862754f, 1f); } }
        public static Color cyan { get { return new Color(0f, 1f, 1f, 1f); } }
        public static Color magenta { get { return new Color(1f, 0f, 1f, 1f); } }
        public static Color gray { get { return new Color(0.5f, 0.5f, 0.5f, 1f); } }
        public static Color grey { get { return new Color(0.5f, 0.5f, 0.5f, 1f); } }
        public static Color clear { get { return new Color(0f, 0f, 0f, 0f); } }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Color operator +(Color a, Color b)
        {
            return new Color((float)((double)a.r + b.r), (float)((double)a.g + b.g), (float)((double)a.b + b.b),
                             (float)((double)a.a + b.a));
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Color operator -(Color a, Color b)
        {
            return new Color((float)((double)a.r - b.r), (float)((double)a.g - b.g), (float)((double)a.b - b.b),
                             (float)((double)a.a - b.a));
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Color operator *(Color a, Color b)
        {
            return new Color((float)((double)a.r * b.r), (float)((double)a.g * b.g), (float)((double)a.b * b.b),
                             (float)((double)a.a * b.a));
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Color operator *(Color a, float s)
        {
            return new Color((float)((double)a.r * s), (float)((double)a.g * s), (float)((double)a.b * s),
                             (float)((double)a.a * s));
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Color operator *(float s, Color a)
        {
            return new Color((float)((double)a.r * s), (float)((double)a.g * s), (float)((double)a.b * s),
                             (float)((double)a.a * s));
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Color operator /(Color a, float s)
        {
            return new Color((float)((double)a.r / s), (float)((double)a.g / s), (float)((double)a.b / s),
                             (float)((double)a.a / s));
        }

        // Compared as 4-float vectors: approximate, NaN makes both false.
        public static bool operator ==(Color lhs, Color rhs) { return (Vector4)lhs == (Vector4)rhs; }
        public static bool operator !=(Color lhs, Color rhs) { return (Vector4)lhs != (Vector4)rhs; }

        public static implicit operator Vector4(Color c) { return new Vector4(c.r, c.g, c.b, c.a); }
        public static implicit operator Color(Vector4 v) { return new Color(v.x, v.y, v.z, v.w); }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Color Lerp(Color a, Color b, float t)
        {
            t = Mathf.Clamp01(t);
            return new Color((float)(a.r + ((double)b.r - a.r) * t), (float)(a.g + ((double)b.g - a.g) * t),
                             (float)(a.b + ((double)b.b - a.b) * t), (float)(a.a + ((double)b.a - a.a) * t));
        }

        // Alpha unchanged.
        public Color MultipliedRGB(float s)
        {
            return new Color((float)((double)r * s), (float)((double)g * s), (float)((double)b * s), a);
        }

        public Color MultipliedAlpha(float s) { return new Color(r, g, b, (float)((double)a * s)); }

        // Alpha unchanged; c's alpha is ignored.
        public Color MultipliedRGB(Color c)
        {
            return new Color((float)((double)r * c.r), (float)((double)g * c.g), (float)((double)b * c.b), a);
        }

        public float grayscale
        {
            get { return (float)((double)0.299f * r + (double)0.587f * g + (double)0.114f * b); }
        }

        public Color linear
        {
            get
            {
                return new Color(Mathf.GammaToLinearSpace(r), Mathf.GammaToLinearSpace(g),
                                 Mathf.GammaToLinearSpace(b), a);
            }
        }

        public Color gamma
        {
            get
            {
                return new Color(Mathf.LinearToGammaSpace(r), Mathf.LinearToGammaSpace(g),
                                 Mathf.LinearToGammaSpace(b), a);
            }
        }

        public override bool Equals(object other)
        {
            if (!(other is Color))
                return false;
            Color c = (Color)other;
            return r.Equals(c.r) && g.Equals(c.g) && b.Equals(c.b) && a.Equals(c.a);
        }

        public override int GetHashCode() { return ((Vector4)this).GetHashCode(); }

        internal const string kFormattedText = "RGBA({0}, {1}, {2}, {3})";

        public override string ToString()
        {
            return EngineString.Format("RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})", r, g, b, a);
        }

        public string ToString(string format)
        {
            return EngineString.Format(kFormattedText, r.ToString(format), g.ToString(format), b.ToString(format),
                                       a.ToString(format));
        }
    }

    // A colour of four bytes, laid out as the engine's 32-bit colour (r the
    // lowest byte of the little-endian word). Equality and hash are the class
    // library's defaults for value types.
    public struct Color32
    {
        public byte r;
        public byte g;
        public byte b;
        public byte a;

        public Color32(byte r, byte g, byte b, byte a)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = a;
        }

        // Clamped to 0..1, then the whole part of channel * 255: 1 gives 255,
        // 0.5 gives 127, NaN gives 0.
        public static implicit operator Color32(Color c)
        {
            return new Color32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
        }

        static byte ToByte(float channel)
        {
            float clamped = Mathf.Clamp01(channel);
            if (float.IsNaN(clamped))
                return 0;
            return (byte)(int)((double)clamped * 255.0);
        }

        public static implicit operator Color(Color32 c)
        {
            return new Color((float)(c.r / 255.0), (float)(c.g / 255.0), (float)(c.b / 255.0), (float)(c.a / 255.0));
        }

        // Per channel the whole part of a + (b - a) * t with t clamped to 0..1.
        public static Color32 Lerp(Color32 a, Color32 b, float t)
        {
            t = Mathf.Clamp01(t);
            return new Color32(LerpByte(a.r, b.r, t), LerpByte(a.g, b.g, t), LerpByte(a.b, b.b, t),
                               LerpByte(a.a, b.a, t));
        }

        static byte LerpByte(byte from, byte to, float t)
        {
            double value = from + (double)(to - from) * t;
            // A NaN t has no whole part; it gives 0.
            if (double.IsNaN(value))
                return 0;
            return (byte)(int)value;
        }

        public override string ToString()
        {
            return EngineString.Format(Color.kFormattedText, r, g, b, a);
        }

        public string ToString(string format)
        {
            return EngineString.Format(Color.kFormattedText, r.ToString(format), g.ToString(format),
                                       b.ToString(format), a.ToString(format));
        }
    }
}
