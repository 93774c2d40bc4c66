// Engine key codes of GUI key events to the game's phone-style key codes:
// printable keys keep their character codes, navigation, fire, clear and
// the two soft keys have fixed negative codes; everything else is 0.
using System.Collections.Generic;

public static class KeyMap
{
    public const int Up = -1;
    public const int Down = -2;
    public const int Left = -3;
    public const int Right = -4;
    public const int Fire = -5;
    public const int Clear = -8;
    public const int LeftSoftKey = -21;
    public const int RightSoftKey = -22;

    static readonly Dictionary<int, int> table = Build();

    static Dictionary<int, int> Build()
    {
        var map = new Dictionary<int, int>(47);
        for (int c = 'a'; c <= 'z'; c++)
            map[c] = c;
        for (int c = '0'; c <= '9'; c++)
            map[c] = c;
        map[' '] = ' ';
        map['.'] = '.';
        map['@'] = '@';
        map[273] = Up;
        map[274] = Down;
        map[276] = Left;
        map[275] = Right;
        map[13] = Fire;
        map[8] = Clear;
        map[282] = LeftSoftKey;
        map[283] = RightSoftKey;
        return map;
    }

    public static int Count { get { return table.Count; } }

    // The game key code of an engine key code, or 0 when it has none.
    public static int Lookup(int engineKeyCode)
    {
        int game;
        return table.TryGetValue(engineKeyCode, out game) ? game : 0;
    }
}
