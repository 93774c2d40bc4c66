using System;
using System.Diagnostics;
using System.Reflection;
using System.Text;

namespace KavraEngine
{
    // Formats managed exceptions and stack traces for the engine's log.
    public static class StackTraceUtility
    {
        static string projectFolder = "";

        internal static void SetProjectFolder(string folder)
        {
            projectFolder = folder == null ? "" : folder.Replace('\\', '/');
        }

        public static string ExtractStackTrace()
        {
            return ExtractFormattedStackTrace(new StackTrace(1, true));
        }

        public static string ExtractStringFromException(object exception)
        {
            string message, stackTrace;
            ExtractStringFromExceptionInternal(exception, out message, out stackTrace);
            return message + "\n" + stackTrace;
        }

        internal static void ExtractStringFromExceptionInternal(object exceptiono, out string message, out string stackTrace)
        {
            if (exceptiono == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with null exception");
            Exception exception = exceptiono as Exception;
            if (exception == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with an exception that was not of type System.Exception");

            // The innermost exception is the message; its trace comes first,
            // each outer exception's after a line that introduces it.
            string trace = "";
            message = "";
            for (Exception e = exception; e != null; e = e.InnerException)
            {
                string own = ExtractFormattedStackTrace(new StackTrace(e, true));
                trace = trace.Length == 0 ? own : own + "\n" + trace;
                string name = Describe(e);
                message = name;
                if (e.InnerException != null)
                    trace = "Rethrow as " + name + "\n" + trace;
            }
            StringBuilder sb = new StringBuilder(trace.Length * 2 + 2);
            sb.Append(trace);
            sb.Append("\n");
            sb.Append(ExtractFormattedStackTrace(new StackTrace(1, true)));
            stackTrace = sb.ToString();
        }

        static string Describe(Exception exception)
        {
            string typeName = exception.GetType().Name;
            string text = exception.Message == null ? "" : exception.Message.Trim();
            return text.Length != 0 ? typeName + ": " + text : typeName;
        }

        // With strip set, frames of the engine's own reporting code are removed
        // so the first frame shown is the script's.
        internal static string PostprocessStacktrace(string oldString, bool stripEngineInternalInformation)
        {
            if (oldString == null)
                return string.Empty;
            string[] lines = oldString.Split('\n');
            StringBuilder sb = new StringBuilder(oldString.Length);
            foreach (string raw in lines)
            {
                string line = raw.Trim();
                if (line.Length == 0 || line.StartsWith("(wrapper"))
                    continue;
                line = FromRuntimeForm(line);
                if (stripEngineInternalInformation &&
                    (line.StartsWith("KavraEngine.StackTraceUtility:") || line.StartsWith("KavraEngine.Debug:")))
                    continue;
                sb.Append(line);
                sb.Append('\n');
            }
            return sb.ToString();
        }

        // A line as the runtime writes it, "at T.M () [0x00001] in F:12",
        // becomes "T.M () (at F:12)"; lines already in the engine's form pass.
        static string FromRuntimeForm(string line)
        {
            if (!line.StartsWith("at "))
                return line;
            line = line.Substring(3);
            int open = line.IndexOf('[');
            int close = open == -1 ? -1 : line.IndexOf(']', open);
            if (close != -1)
                line = line.Remove(open, close - open + 1);
            line = line.Replace("<filename unknown>", "").Replace('\\', '/');
            int fileAt = line.LastIndexOf(" in ");
            if (fileAt != -1)
                line = line.Remove(fileAt, 4).Insert(fileAt, " (at ") + ")";
            return line.Replace("  ", " ").TrimEnd();
        }

        internal static string ExtractFormattedStackTrace(StackTrace stackTrace)
        {
            StringBuilder sb = new StringBuilder(255);
            for (int i = 0; i < stackTrace.FrameCount; i++)
            {
                StackFrame frame = stackTrace.GetFrame(i);
                MethodBase method = frame.GetMethod();
                if (method == null)
                    continue;
                Type type = method.DeclaringType;
                if (type == null)
                    continue;
                if (type.Namespace != null && type.Namespace.Length != 0)
                {
                    sb.Append(type.Namespace);
                    sb.Append(".");
                }
                sb.Append(type.Name);
                sb.Append(":");
                sb.Append(method.Name);
                sb.Append("(");
                ParameterInfo[] parameters = method.GetParameters();
                for (int j = 0; j < parameters.Length; j++)
                {
                    if (j != 0)
                        sb.Append(", ");
                    sb.Append(parameters[j].ParameterType.Name);
                }
                sb.Append(")");
                string file = frame.GetFileName();
                if (file != null && file.Length != 0)
                {
                    file = file.Replace('\\', '/');
                    if (projectFolder.Length != 0 && file.StartsWith(projectFolder))
                        file = file.Substring(projectFolder.Length);
                    sb.Append(" (at ");
                    sb.Append(file);
                    sb.Append(":");
                    sb.Append(frame.GetFileLineNumber().ToString());
                    sb.Append(")");
                }
                sb.Append("\n");
            }
            return sb.ToString();
        }
    }

    // Exceptions that no script caught: the exception chain is logged as
    // errors, then the native handler ends the process when this is the main
    // thread (other threads go on).
    internal static class UnhandledExceptionHandler
    {
        static bool registered;

        internal static void RegisterUECatcher()
        {
            if (registered)
                return;
            registered = true;
            AppDomain.CurrentDomain.UnhandledException += HandleUnhandledException;
        }

        static void HandleUnhandledException(object sender, UnhandledExceptionEventArgs args)
        {
            Exception e = args.ExceptionObject as Exception;
            if (e != null)
                PrintException("Unhandled Exception: ", e);
            NativeUnhandledExceptionHandler();
        }

        static void PrintException(string title, Exception e)
        {
            Debug.LogError(title + e.ToString());
            if (e.InnerException != null)
                PrintException("Inner Exception: ", e.InnerException);
        }

        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        extern static void NativeUnhandledExceptionHandler();
    }
}
