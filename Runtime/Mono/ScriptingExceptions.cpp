/*
 * Turns a managed exception into a log entry. LogScriptingException relies on
 * ExtractExceptionInfo, which lets a managed helper split the exception into message and raw
 * trace, sends the raw trace through PostprocessStacktrace and reads file and line from the
 * processed text. The helpers come from the common scripting classes; when extraction is not
 * possible the info keeps its defaults and an entry is still dispatched.
 */
#include "Runtime/Mono/ScriptingExceptions.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/foundation/LogReport.h"

void PostprocessStacktrace(const char* text, EngineString& out)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesOrNull();
    if (common == nullptr || common->postprocessStacktrace.method == nullptr)
        return;

    MonoObject* result = nullptr;
    if (!IsCurrentThreadAttached())
    {
        LogReport("Thread is not attached to scripting runtime", 0, "", 0, kLogModeScriptingError, 0, 0);
    }
    else
    {
        // mono_runtime_invoke takes a reference argument as the object itself and a value type as
        // a pointer to its data, hence the string directly but the address of `strip`.
        mono_bool strip = 1;
        void* args[2] = {NewManagedString(text), &strip};
        MonoObject* exception = nullptr;
        result = mono_runtime_invoke(common->postprocessStacktrace.method, nullptr, args, &exception);
        if (exception)
        {
            ConsolePrintf("Failed to postprocess stacktrace\n");
            return;
        }
    }
    out = ScriptingStringToCpp(reinterpret_cast<MonoString*>(result));
}

void ExtractExceptionInfo(MonoObject* exception, ManagedExceptionInfo& out)
{
    // Reset first, so an early return leaves empty texts and line -1 instead of data from an
    // earlier exception.
    out = ManagedExceptionInfo();
    const CommonScriptingClasses* common = GetCommonScriptingClassesOrNull();
    if (exception == nullptr || common == nullptr || common->extractStringFromExceptionInternal.method == nullptr)
        return;

    MonoString* message = nullptr;
    MonoString* stackTrace = nullptr;
    // The message and trace are by-reference parameters: the managed method stores its two strings
    // through these addresses.
    void* args[3] = {exception, &message, &stackTrace};
    MonoObject* thrown = nullptr;
    mono_runtime_invoke(common->extractStringFromExceptionInternal.method, nullptr, args, &thrown);
    if (thrown)
    {
        // Logged as plain text, because handing `thrown` to LogScriptingException would lead
        // straight back into this function.
        EngineString text("Couldn't extract exception string from exception (another exception of class '");
        text += mono_class_get_name(mono_object_get_class(thrown));
        text += "' was thrown while processing the stack trace)";
        LogReport(text, 0, "", 0, kLogModeError, 0, 0);
        return;
    }

    out.message = ScriptingStringToCpp(message);
    if (stackTrace != nullptr)
    {
        out.rawStackTrace = ScriptingStringToCpp(stackTrace);
        if (!out.rawStackTrace.empty())
        {
            PostprocessStacktrace(out.rawStackTrace.c_str(), out.stackTrace);
            ParseStackTraceLocation(out.stackTrace, out.line, out.file);
        }
    }
}

void ParseStackTraceLocation(std::string_view trace, int& line, EngineString& file)
{
    size_t at = trace.find("(at ");
    if (at == std::string_view::npos)
        return;
    // Skips the four characters of the marker. In "(at Assets/A.cs:12)" the path runs from here to
    // the colon and the number starts behind it.
    size_t begin = at + 4;
    size_t colon = trace.find(':', begin);
    if (colon == std::string_view::npos)
        return;
    // A drive-letter path ("C:\..." or "C:/...") keeps its drive: the line
    // number follows the next colon.
    if (colon == begin + 1 && colon + 1 < trace.size() && (trace[colon + 1] == '\\' || trace[colon + 1] == '/'))
    {
        size_t next = trace.find(':', colon + 1);
        if (next != std::string_view::npos)
            colon = next;
    }

    EngineString path(trace.substr(begin, colon - begin));
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }
    // The number reads like a C conversion: leading digits, 0 when none.
    EngineString digits;
    // A sign counts only as the first character, and the number ends at the first character that
    // does not fit, so "12)" gives 12.
    for (size_t i = colon + 1; i < trace.size() && digits.size() < 10; ++i)
    {
        char c = trace[i];
        if (!(c >= '0' && c <= '9') && !(digits.empty() && (c == '-' || c == '+')))
            break;
        digits += c;
    }
    file = path;
    line = std::atoi(digits.c_str());
}

void LogScriptingException(MonoObject* exception, int contextInstanceID, std::string_view extraText)
{
    ManagedExceptionInfo info;
    ExtractExceptionInfo(exception, info);
    if (!extraText.empty())
    {
        EngineString message(extraText);
        message += info.message;
        info.message = message;
    }
    // When the trace had no location, the file is empty and the line is -1.
    DispatchLogEntry(info.message, info.stackTrace, info.rawStackTrace, info.errorNum, info.file.c_str(), info.line,
                     kLogModeException, contextInstanceID, 0);
}
