using System;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // Single-precision math helpers.
    //
    // Arithmetic of every math value type: operands are widened to double, each
    // formula is evaluated in double as written, and the value is rounded to
    // float only where it is stored (a field, a local, an argument, a result).
    // The runtime would otherwise evaluate float expressions in single
    // precision and round after every operation, which changes results.
    public static class Mathf
    {
        public const float PI = 3.14159274f;
        public const float Infinity = float.PositiveInfinity;
        public const float NegativeInfinity = float.NegativeInfinity;
        public const float Deg2Rad = 0.0174532924f;
        public const float Rad2Deg = 57.29578f;
        public static readonly float Epsilon = float.Epsilon;

        public static float Sin(float f) { return (float)Math.Sin(f); }
        public static float Cos(float f) { return (float)Math.Cos(f); }
        public static float Tan(float f) { return (float)Math.Tan(f); }
        public static float Asin(float f) { return (float)Math.Asin(f); }
        public static float Acos(float f) { return (float)Math.Acos(f); }
        public static float Atan(float f) { return (float)Math.Atan(f); }
        public static float Atan2(float y, float x) { return (float)Math.Atan2(y, x); }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float Sqrt(float f) { return (float)Math.Sqrt(f); }
        public static float Pow(float f, float p) { return (float)Math.Pow(f, p); }
        public static float Exp(float power) { return (float)Math.Exp(power); }
        public static float Log(float f, float p) { return (float)Math.Log(f, p); }
        public static float Log(float f) { return (float)Math.Log(f); }
        public static float Log10(float f) { return (float)Math.Log10(f); }

        // Negative zero and NaN come back unchanged (the class library's form
        // here clears the sign of -0).
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float Abs(float f) { return f < 0f ? -f : f; }
        // int.MinValue raises OverflowException.
        public static int Abs(int value) { return Math.Abs(value); }

        public static float Ceil(float f) { return (float)Ceiling(f); }
        public static float Floor(float f) { return (float)Math.Floor(f); }
        public static float Round(float f) { return (float)RoundHalfEven(f); }
        public static int CeilToInt(float f) { return SaturateToInt(Ceiling(f)); }
        public static int FloorToInt(float f) { return SaturateToInt(Math.Floor(f)); }
        public static int RoundToInt(float f) { return SaturateToInt(RoundHalfEven(f)); }

        // The floor plus 1 when the floor differs from the value: -0.5 gives +0.
        static double Ceiling(double d)
        {
            double floor = Math.Floor(d);
            return floor != d ? floor + 1.0 : floor;
        }

        // Halves go to the even neighbour. Written out because the JIT folds
        // Math.Round of a constant argument away from zero.
        static double RoundHalfEven(double d)
        {
            double floor = Math.Floor(d);
            double fraction = d - floor;
            double rounded;
            if (fraction > 0.5)
                rounded = floor + 1.0;
            else if (fraction < 0.5)
                rounded = floor;
            else
                rounded = Math.Floor(floor * 0.5) == floor * 0.5 ? floor : floor + 1.0;
            // -0.4 rounds to -0, as the class library's rounding does.
            if (rounded == 0.0 && d < 0.0)
                rounded = -rounded;
            return rounded;
        }

        // The nearest int limit beyond the range, 0 for NaN (a plain
        // conversion gives int.MinValue for all of them).
        static int SaturateToInt(double d)
        {
            if (d >= 2147483647.0)
                return int.MaxValue;
            if (d <= -2147483648.0)
                return int.MinValue;
            if (double.IsNaN(d))
                return 0;
            return (int)d;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float Min(float a, float b) { return a < b ? a : b; }
        public static int Min(int a, int b) { return a < b ? a : b; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float Max(float a, float b) { return a > b ? a : b; }
        public static int Max(int a, int b) { return a > b ? a : b; }

        public static float Min(params float[] values)
        {
            int count = values.Length;
            if (count == 0)
                return 0f;
            float min = values[0];
            for (int i = 1; i < count; i++)
                if (values[i] < min)
                    min = values[i];
            return min;
        }

        public static int Min(params int[] values)
        {
            int count = values.Length;
            if (count == 0)
                return 0;
            int min = values[0];
            for (int i = 1; i < count; i++)
                if (values[i] < min)
                    min = values[i];
            return min;
        }

        public static float Max(params float[] values)
        {
            int count = values.Length;
            if (count == 0)
                return 0f;
            float max = values[0];
            for (int i = 1; i < count; i++)
                if (values[i] > max)
                    max = values[i];
            return max;
        }

        public static int Max(params int[] values)
        {
            int count = values.Length;
            if (count == 0)
                return 0;
            int max = values[0];
            for (int i = 1; i < count; i++)
                if (values[i] > max)
                    max = values[i];
            return max;
        }

        // min is tested first, so with min > max a value below min gives min.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float Clamp(float value, float min, float max)
        {
            if (value < min)
                return min;
            if (value > max)
                return max;
            return value;
        }

        public static int Clamp(int value, int min, int max)
        {
            if (value < min)
                return min;
            if (value > max)
                return max;
            return value;
        }

        // NaN passes through.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float Clamp01(float value)
        {
            if (value < 0f)
                return 0f;
            if (value > 1f)
                return 1f;
            return value;
        }

        // 1 for zero of either sign, -1 for NaN.
        public static float Sign(float f) { return f >= 0f ? 1f : -1f; }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float Lerp(float from, float to, float t)
        {
            float clamped = Clamp01(t);
            return (float)(from + ((double)to - from) * clamped);
        }

        public static float LerpAngle(float a, float b, float t)
        {
            float delta = Repeat((float)((double)b - a), 360f);
            if (delta > 180f)
                delta = (float)((double)delta - 360.0);
            float clamped = Clamp01(t);
            return (float)(a + (double)delta * clamped);
        }

        public static float InverseLerp(float from, float to, float value)
        {
            if (from < to)
            {
                if (value < from)
                    return 0f;
                if (value > to)
                    return 1f;
                float v = (float)((double)value - from);
                return (float)(v / ((double)to - from));
            }
            if (from > to)
            {
                if (value < to)
                    return 1f;
                if (value > from)
                    return 0f;
                return (float)(1.0 - ((double)value - to) / ((double)from - to));
            }
            return 0f;
        }

        public static float SmoothStep(float from, float to, float t)
        {
            t = Clamp01(t);
            t = (float)(-2.0 * t * t * t + 3.0 * t * t);
            return (float)((double)to * t + (double)from * (1.0 - t));
        }

        public static float MoveTowards(float current, float target, float maxDelta)
        {
            if (Abs((float)((double)target - current)) <= maxDelta)
                return target;
            float sign = Sign((float)((double)target - current));
            return (float)(current + (double)sign * maxDelta);
        }

        public static float MoveTowardsAngle(float current, float target, float maxDelta)
        {
            float delta = DeltaAngle(current, target);
            return MoveTowards(current, (float)((double)current + delta), maxDelta);
        }

        public static float Repeat(float t, float length)
        {
            float steps = Floor((float)((double)t / length));
            return (float)(t - (double)steps * length);
        }

        public static float PingPong(float t, float length)
        {
            t = Repeat(t, (float)((double)length * 2.0));
            return (float)(length - (double)Abs((float)((double)t - length)));
        }

        // In (-180, 180] for finite input.
        public static float DeltaAngle(float current, float target)
        {
            float delta = Repeat((float)((double)target - current), 360f);
            if (delta > 180f)
                delta = (float)((double)delta - 360.0);
            return delta;
        }

        public static float Gamma(float value, float absmax, float gamma)
        {
            bool negative = value < 0f;
            float absval = Abs(value);
            if (absval > absmax)
                return negative ? -absval : absval;
            float result = (float)((double)Pow((float)((double)absval / absmax), gamma) * absmax);
            return negative ? -result : result;
        }

        public static bool Approximately(float a, float b)
        {
            float scale = Max(Abs(a), Abs(b));
            float tolerance = Max((float)((double)1E-06f * scale), 9.403955E-38f);
            return Abs((float)((double)b - a)) < tolerance;
        }

        public static float SmoothDamp(float current, float target, ref float currentVelocity, float smoothTime,
                                       float maxSpeed, float deltaTime)
        {
            smoothTime = Max(0.0001f, smoothTime);
            float omega = (float)(2.0 / smoothTime);
            float x = (float)((double)omega * deltaTime);
            float k = (float)(1.0 / (1.0 + x + (double)0.48f * x * x + (double)0.235f * x * x * x));
            float change = (float)((double)current - target);
            float requestedTarget = target;
            float maxChange = (float)((double)maxSpeed * smoothTime);
            change = Clamp(change, -maxChange, maxChange);
            target = (float)((double)current - change);
            float temp = (float)(((double)currentVelocity + (double)omega * change) * deltaTime);
            currentVelocity = (float)(((double)currentVelocity - (double)omega * temp) * k);
            float output = (float)(target + ((double)change + temp) * k);
            // Moving up and at or past the target, or moving down and at or
            // below it: the step passed the target.
            if ((0.0 < (double)requestedTarget - current) == (output > requestedTarget))
            {
                output = requestedTarget;
                currentVelocity = (float)(((double)output - requestedTarget) / deltaTime);
            }
            return output;
        }

        public static float SmoothDamp(float current, float target, ref float currentVelocity, float smoothTime,
                                       float maxSpeed)
        {
            return SmoothDamp(current, target, ref currentVelocity, smoothTime, maxSpeed, Time.deltaTime);
        }

        public static float SmoothDamp(float current, float target, ref float currentVelocity, float smoothTime)
        {
            return SmoothDamp(current, target, ref currentVelocity, smoothTime, Infinity, Time.deltaTime);
        }

        public static float SmoothDampAngle(float current, float target, ref float currentVelocity, float smoothTime,
                                            float maxSpeed, float deltaTime)
        {
            target = (float)((double)current + DeltaAngle(current, target));
            return SmoothDamp(current, target, ref currentVelocity, smoothTime, maxSpeed, deltaTime);
        }

        public static float SmoothDampAngle(float current, float target, ref float currentVelocity, float smoothTime,
                                            float maxSpeed)
        {
            return SmoothDampAngle(current, target, ref currentVelocity, smoothTime, maxSpeed, Time.deltaTime);
        }

        public static float SmoothDampAngle(float current, float target, ref float currentVelocity, float smoothTime)
        {
            return SmoothDampAngle(current, target, ref currentVelocity, smoothTime, Infinity, Time.deltaTime);
        }

        // Computed by the engine, on the value taken as unsigned.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ClosestPowerOfTwo(int value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsPowerOfTwo(int value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int NextPowerOfTwo(int value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GammaToLinearSpace(float value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float LinearToGammaSpace(float value);
        // About 0..1; symmetric: (x, y) and (-x, -y) give the same value.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float PerlinNoise(float x, float y);
    }
}
