using System.Runtime.CompilerServices;

// An internal call that no native table registers.
namespace KavraEngine.Fixtures
{
    public static class Undeclared
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int NoSuchBody(string text);
    }
}
