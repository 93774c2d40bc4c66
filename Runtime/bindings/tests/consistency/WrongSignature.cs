using System.Runtime.CompilerServices;

// A registered name declared with other parameters than its body takes.
namespace KavraEngine
{
    public class Texture2D
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Apply(int mipLevel);
    }
}
