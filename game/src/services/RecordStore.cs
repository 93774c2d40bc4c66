// The game's named byte records, kept between runs in the engine's player
// preferences: one string preference per record, its key the record's name
// and its value the bytes as upper-case hexadecimal. Only the main thread
// touches the engine; other threads hand their request over and wait.
using System;
using System.Text;
using KavraEngine;

public static class RecordStore
{
    public const int SaveRequest = 2;
    public const int LoadRequest = 3;
    // 500 waits of 5 ms: 2.5 s.
    public const int WaitSteps = 500;

    static readonly MainThreadSlot slot = new MainThreadSlot();
    static sbyte[] slotData;
    static string slotName;

    public static int State
    {
        get { return slot.State; }
    }

    public static void SaveRecord(string name, sbyte[] bytes)
    {
        if (bytes == null)
            throw new ArgumentNullException("bytes");
        if (GameHost.IsMainThread())
        {
            SaveNow(name, bytes);
            return;
        }
        Request(SaveRequest, name, bytes);
    }

    // The record's bytes, or null when there is none (or it cannot be read).
    public static sbyte[] LoadRecord(string name)
    {
        if (GameHost.IsMainThread())
            return LoadNow(name);
        return Request(LoadRequest, name, null);
    }

    static sbyte[] Request(int request, string name, sbyte[] bytes)
    {
        if (!slot.TryClaim())
        {
            Debug.LogError("RecordStore: the request for \"" + name + "\" is dropped; \"" + slotName +
                           "\" is still pending.");
            return null;
        }
        slotName = name;
        slotData = bytes;
        slot.Post(request);
        if (slot.WaitIdle(WaitSteps) < 0)
            Debug.LogError("RecordStore: the main thread did not serve \"" + name + "\" within 2.5 s.");
        return request == LoadRequest ? slotData : null;
    }

    // Once a frame on the main thread: serves a pending request.
    public static void Pump()
    {
        int request = slot.Take();
        if (request == SaveRequest)
            SaveNow(slotName, slotData);
        else if (request == LoadRequest)
            slotData = LoadNow(slotName);
        if (request != 0)
            slot.Finish();
    }

    public static void SaveNow(string name, sbyte[] bytes)
    {
        PlayerPrefs.SetString(name, EncodeHex(ArrayUtil.CopyBytes(bytes)));
    }

    public static sbyte[] LoadNow(string name)
    {
        string text = PlayerPrefs.GetString(name, "");
        try
        {
            byte[] bytes = DecodeHex(text);
            return bytes.Length == 0 ? null : ArrayUtil.ToSigned(bytes);
        }
        catch (Exception e)
        {
            Debug.LogError("RecordStore: the record \"" + name + "\" cannot be read: " + e.Message + "\n" + e.StackTrace);
            return null;
        }
    }

    // Every record and every other player preference of the game.
    public static void DeleteAll()
    {
        Debug.LogWarning("RecordStore: deleting every stored record.");
        PlayerPrefs.DeleteAll();
    }

    const string HexDigits = "0123456789ABCDEF";

    public static string EncodeHex(byte[] bytes)
    {
        var text = new StringBuilder(bytes.Length * 2);
        foreach (byte b in bytes)
        {
            text.Append(HexDigits[b >> 4]);
            text.Append(HexDigits[b & 15]);
        }
        return text.ToString();
    }

    // Two hexadecimal digits per byte, either case; an odd length or any
    // other character is a FormatException.
    public static byte[] DecodeHex(string text)
    {
        if (text.Length % 2 != 0)
            throw new FormatException("A record's text has an odd number of digits (" + text.Length + ").");
        var bytes = new byte[text.Length / 2];
        for (int i = 0; i < text.Length; i += 2)
            bytes[i / 2] = (byte)(HexValue(text[i]) << 4 | HexValue(text[i + 1]));
        return bytes;
    }

    static int HexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        throw new FormatException("A record's text holds a character that is no hexadecimal digit.");
    }

    // Tests: an idle slot.
    public static void ResetSlot()
    {
        slot.Reset();
        slotData = null;
        slotName = null;
    }
}
