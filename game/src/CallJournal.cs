// The record of calls into the classes that stand in for screens and
// services not built yet: each of their members appends one entry, so tests
// can see what the game asked of them and in which order.
using System.Collections.Generic;
using System.Text;

public static class CallJournal
{
    static readonly List<string> entries = new List<string>();
    static readonly object guard = new object();
    // Stand-ins run every frame in the player: the journal keeps the newest
    // entries only, so a long run does not grow it without end.
    public const int MaxEntries = 10000;
    // With this set in the environment, every call but the per-frame ones is
    // also written to the log: what a run through the player did.
    public const string EchoVariable = "KAVRA_GAME_JOURNAL";
    public static bool echo = System.Environment.GetEnvironmentVariable(EchoVariable) != null;
    static readonly HashSet<string> PerFrame = new HashSet<string> {
        "Update", "Paint", "Tick", "Step", "StepA", "StepB", "PaintSecondary", "Layout", "SetHeight"
    };

    // Appends "Class.Member(arg, arg, ...)"; arguments are written as
    // JournalText does.
    public static void Record(string call, params object[] arguments)
    {
        var line = new StringBuilder(call);
        line.Append('(');
        for (int i = 0; arguments != null && i < arguments.Length; i++)
        {
            if (i > 0)
                line.Append(", ");
            line.Append(JournalText(arguments[i]));
        }
        line.Append(')');
        if (echo && !PerFrame.Contains(Member(call)))
            KavraEngine.Debug.Log("journal: " + line);
        lock (guard)
        {
            if (entries.Count >= MaxEntries)
                entries.RemoveRange(0, entries.Count - MaxEntries + 1);
            entries.Add(line.ToString());
        }
    }

    static string Member(string call)
    {
        return call.Substring(call.LastIndexOf('.') + 1);
    }

    public static string[] Entries()
    {
        lock (guard)
            return entries.ToArray();
    }

    public static void Clear()
    {
        lock (guard)
            entries.Clear();
    }

    // null is "none", a text is quoted, a list is its element count in brackets.
    static string JournalText(object value)
    {
        if (value == null)
            return "none";
        if (value is string)
            return "\"" + value + "\"";
        var list = value as System.Collections.ICollection;
        if (list != null)
            return "[" + list.Count + "]";
        return System.Convert.ToString(value, System.Globalization.CultureInfo.InvariantCulture);
    }
}
