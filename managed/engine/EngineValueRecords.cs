using System;
using System.Runtime.CompilerServices;

// The engine value classes that script fields may hold wrap a native record:
// the parameterless constructor makes it, the finalizer frees it.
namespace KavraEngine
{
    public partial class AnimationCurve
    {
        public AnimationCurve() { Init(); }
        ~AnimationCurve() { Cleanup(); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Cleanup();
    }

    public partial class Gradient
    {
        public Gradient() { Init(); }
        ~Gradient() { Cleanup(); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Cleanup();
    }

}
