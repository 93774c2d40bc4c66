using System;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // A device buffer for compute shaders and procedural draws.
    public sealed partial class ComputeBuffer
    {
        internal IntPtr m_Ptr;
    }
}
