// Array conversions the catalogues and resource readers use.
public static class ArrayUtil
{
    public static sbyte[] ToSigned(byte[] bytes)
    {
        return SystemUtil.ToSignedBytes(bytes);
    }

    public static byte[] CopyBytes(sbyte[] bytes)
    {
        return SystemUtil.ToUnsignedBytes(bytes);
    }

    // Each byte sign-extended: 0x80..0xFF become 0xFF80..0xFFFF.
    public static char[] ToChars(sbyte[] bytes)
    {
        if (bytes == null)
            return null;
        var result = new char[bytes.Length];
        for (int i = 0; i < bytes.Length; i++)
            result[i] = (char)(short)bytes[i];
        return result;
    }
}
