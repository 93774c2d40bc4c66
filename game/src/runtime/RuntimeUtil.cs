// The game's log helpers. Texts from outside (the server, records) are only
// ever concatenated into a line, never used as a format.
using System;

public static class RuntimeUtil
{
    public const string FrameSeparator = ": ";
    public const string TraceSeparator = "\n";

    // "<frame counter>: <text>" as an ordinary log line.
    public static void Log(string text)
    {
        KavraEngine.Debug.Log(GameCanvas.frameCounter.ToString(System.Globalization.CultureInfo.InvariantCulture) +
                              FrameSeparator + text);
    }

    // A received message its handler could not read: one line with its
    // command and why; nothing of it was applied.
    public static void LogDroppedMessage(string handler, sbyte command, string reason)
    {
        Log(handler + ": command " + command.ToString(System.Globalization.CultureInfo.InvariantCulture) +
            " dropped: " + reason);
    }

    // The exception's message and stack trace as one error line.
    public static void LogException(Exception exception)
    {
        KavraEngine.Debug.LogError(ExceptionLine(exception));
    }

    public static void LogExceptionWithText(Exception exception, string text)
    {
        KavraEngine.Debug.Log(text);
        LogException(exception);
    }

    static string ExceptionLine(Exception exception)
    {
        if (exception == null)
            return "(no exception)";
        return exception.Message + TraceSeparator + exception.StackTrace;
    }
}
