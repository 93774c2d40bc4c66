using System;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // The engine's generator (xorshift128, one state for all scripts). A
    // seeded sequence repeats exactly: every call takes a fixed number of
    // draws.
    public sealed class Random
    {
        // The current first state word: the seed only right after setting it.
        public static extern int seed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // Between min and max, both ends included.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float Range(float min, float max);
        // From min up to max - 1 (or down to max + 1 when min > max); equal
        // bounds give min without a draw.
        public static int Range(int min, int max) { return RandomRangeInt(min, max); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int RandomRangeInt(int min, int max);

        // 0 to 1, both ends included.
        public static extern float value { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Vector3 insideUnitSphere { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static Vector2 insideUnitCircle
        {
            get
            {
                Vector2 result;
                GetRandomUnitCircle(out result);
                return result;
            }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetRandomUnitCircle(out Vector2 output);
        public static extern Vector3 onUnitSphere { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Quaternion rotation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Quaternion rotationUniform { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [Obsolete("Use Random.Range instead")]
        public static float RandomRange(float min, float max) { return Range(min, max); }
        [Obsolete("Use Random.Range instead")]
        public static int RandomRange(int min, int max) { return Range(min, max); }
    }
}
