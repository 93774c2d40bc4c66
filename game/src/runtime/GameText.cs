// The one UTF-8 encoding of the game's texts: malformed input is replaced,
// never an error, and nothing writes a byte-order mark.
using System.Text;

public static class GameText
{
    public static readonly Encoding Utf8 = new UTF8Encoding(false, false);

    // The longest text a short byte count can carry.
    public const int MaxTextBytes = 32767;
}
