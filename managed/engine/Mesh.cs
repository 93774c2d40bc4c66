using System;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    public sealed partial class Mesh : Object {}
}
