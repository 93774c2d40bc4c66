// Conversions between the engine's unsigned byte arrays and the game's signed
// ones; every bit pattern is kept (a signed v below 0 stands for v + 256).
using System;

public static class SystemUtil
{
    public static sbyte[] ToSignedBytes(byte[] bytes)
    {
        return CopyBits<byte, sbyte>(bytes);
    }

    public static byte[] ToUnsignedBytes(sbyte[] bytes)
    {
        return CopyBits<sbyte, byte>(bytes);
    }

    static TTo[] CopyBits<TFrom, TTo>(TFrom[] source)
    {
        if (source == null)
            return null;
        var result = new TTo[source.Length];
        Buffer.BlockCopy(source, 0, result, 0, source.Length);
        return result;
    }
}
