using System;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // A colour key of a gradient: time in 0..1.
    public struct GradientColorKey
    {
        public Color color;
        public float time;

        public GradientColorKey(Color col, float time)
        {
            color = col;
            this.time = time;
        }
    }

    // An alpha key of a gradient: time in 0..1.
    public struct GradientAlphaKey
    {
        public float alpha;
        public float time;

        public GradientAlphaKey(float alpha, float time)
        {
            this.alpha = alpha;
            this.time = time;
        }
    }

    // Two to eight colour keys and two to eight alpha keys over 0..1, stored
    // natively as 16-bit times and byte channels. Keys are kept in time
    // order; one key makes a uniform gradient. A new gradient is opaque white.
    public partial class Gradient
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color Evaluate(float time);

        // Colour keys read back with alpha 1: alpha lives in the alpha keys.
        // More than eight keys, or null, is logged and changes nothing.
        public extern GradientColorKey[] colorKeys { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern GradientAlphaKey[] alphaKeys { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // Both lists, or neither when either array is refused.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetKeys(GradientColorKey[] colorKeys, GradientAlphaKey[] alphaKeys);
    }
}
