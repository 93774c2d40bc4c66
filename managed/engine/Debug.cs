using System;
using System.IO;
using System.Runtime.CompilerServices;
using System.Text;

namespace KavraEngine
{
    // Script log lines: every one becomes one line of the engine's log
    // reporter, tied to an optional context object.
    public sealed class Debug
    {
        const string NullMessage = "Null";

        public static void Log(object message) { Internal_Log(0, message != null ? message.ToString() : NullMessage, null); }
        public static void Log(object message, Object context)
        {
            Internal_Log(0, message != null ? message.ToString() : NullMessage, context);
        }
        public static void LogError(object message) { Internal_Log(2, message != null ? message.ToString() : NullMessage, null); }
        // These three forms take the message's text without a null test.
        public static void LogError(object message, Object context) { Internal_Log(2, message.ToString(), context); }
        public static void LogWarning(object message) { Internal_Log(1, message.ToString(), null); }
        public static void LogWarning(object message, Object context) { Internal_Log(1, message.ToString(), context); }

        public static void LogException(Exception exception) { Internal_LogException(exception, null); }
        public static void LogException(Exception exception, Object context) { Internal_LogException(exception, context); }

        // Level 0 log, 1 warning, anything else error.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Log(int level, string msg, Object obj);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_LogException(Exception exception, Object obj);

        public static extern bool isDebugBuild { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool developerConsoleVisible
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Break();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DebugBreak();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ClearDeveloperConsole();
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void OpenConsoleFile();

        // Debug lines draw nothing in this player; the arguments still pass.
        public static void DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest)
        {
            INTERNAL_CALL_DrawLine(ref start, ref end, ref color, duration, depthTest);
        }
        public static void DrawLine(Vector3 start, Vector3 end, Color color, float duration) { DrawLine(start, end, color, duration, true); }
        public static void DrawLine(Vector3 start, Vector3 end, Color color) { DrawLine(start, end, color, 0.0f, true); }
        public static void DrawLine(Vector3 start, Vector3 end) { DrawLine(start, end, White, 0.0f, true); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_DrawLine(ref Vector3 start, ref Vector3 end, ref Color color, float duration, bool depthTest);

        public static void DrawRay(Vector3 start, Vector3 dir, Color color, float duration, bool depthTest)
        {
            DrawLine(start, Sum(start, dir), color, duration, depthTest);
        }
        public static void DrawRay(Vector3 start, Vector3 dir, Color color, float duration) { DrawRay(start, dir, color, duration, true); }
        public static void DrawRay(Vector3 start, Vector3 dir, Color color) { DrawRay(start, dir, color, 0.0f, true); }
        public static void DrawRay(Vector3 start, Vector3 dir) { DrawRay(start, dir, White, 0.0f, true); }

        static Color White { get { Color c; c.r = 1.0f; c.g = 1.0f; c.b = 1.0f; c.a = 1.0f; return c; } }
        static Vector3 Sum(Vector3 a, Vector3 b)
        {
            Vector3 v;
            v.x = a.x + b.x;
            v.y = a.y + b.y;
            v.z = a.z + b.z;
            return v;
        }
    }

    // The class library's console output, routed to the device log.
    public sealed class KavraLogWriter : TextWriter
    {
        public static void Init() { Console.SetOut(new KavraLogWriter()); }

        public override Encoding Encoding { get { return Encoding.UTF8; } }
        public override void Write(string value) { WriteStringToKavraLog(value); }
        public override void Write(char value) { WriteStringToKavraLog(value.ToString()); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void WriteStringToKavraLog(string value);
    }

    // The one text-formatting helper of the value types' text forms.
    public sealed class EngineString
    {
        public static string Format(string fmt, params object[] args) { return String.Format(fmt, args); }
    }
}
