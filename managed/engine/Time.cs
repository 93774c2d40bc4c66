using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // The frame clock. Only the frame step so far; the rest of the time
    // manager's values join here.
    public sealed partial class Time
    {
        // Seconds of the current frame step.
        public static extern float deltaTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
