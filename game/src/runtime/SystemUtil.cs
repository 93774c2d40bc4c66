// Conversions between the engine's unsigned byte arrays and the game's signed
// ones; every bit pattern is kept (a signed v below 0 stands for v + 256).
using System;

public static class SystemUtil
{
    public static sbyte[] ToSignedBytes(byte[] bytes)
    {
        if (bytes == null)
            return null;
        var result = new sbyte[bytes.Length];
        Buffer.BlockCopy(bytes, 0, result, 0, bytes.Length);
        return result;
    }

    public static byte[] ToUnsignedBytes(sbyte[] bytes)
    {
        if (bytes == null)
            return null;
        var result = new byte[bytes.Length];
        Buffer.BlockCopy(bytes, 0, result, 0, bytes.Length);
        return result;
    }
}
