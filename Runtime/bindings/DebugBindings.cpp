// KavraEngine.Debug and KavraLogWriter: script log lines and the class
// library's console output.
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/player/BuildSettings.h"

namespace
{
// 0x4000 marks a line from scripts; 0x400, 0x200 and 0x100 are its log,
// warning and error bits.
int ScriptLogMode(int level)
{
    return level == 0 ? 0x4400 : level == 1 ? 0x4200 : 0x4100;
}

// A null or destroyed context is reported as no context.
int ContextInstanceID(MonoObject* context)
{
    Object* object = ManagedObjectRef<Object>::GetPtr(context);
    return object ? object->GetInstanceID() : 0;
}

void Debug_Internal_Log(int level, MonoString* message, MonoObject* context)
{
    const EngineString text = ScriptingStringToCpp(message);
    LogReport(text.view(), 0, __FILE__, __LINE__, ScriptLogMode(level), ContextInstanceID(context), 0);
}

void Debug_Internal_LogException(MonoObject* exception, MonoObject* context)
{
    LogScriptingException(exception, ContextInstanceID(context));
}

MonoBoolean Debug_get_isDebugBuild()
{
    const BuildSettings* settings = GetBuildSettingsOrNull();
    return settings != nullptr && settings->isDebugBuild;
}

// No debugger, developer console or debug lines in this player.
void Debug_Break()
{
}

void Debug_DebugBreak()
{
}

void Debug_ClearDeveloperConsole()
{
}

MonoBoolean Debug_get_developerConsoleVisible()
{
    return 0;
}

void Debug_set_developerConsoleVisible(MonoBoolean)
{
}

void Debug_OpenConsoleFile()
{
    ErrorString("Opening Console File is not supported on this platform.");
}

void Debug_INTERNAL_CALL_DrawLine(const Vector3f*, const Vector3f*, const ColorRGBAf*, float, MonoBoolean)
{
}

// Console output of scripts, straight to the device log.
void KavraLogWriter_WriteStringToKavraLog(MonoString* text)
{
    if (GetScriptingStringLength(text) == 0)
        return;
    ConsolePrintf("%s", ScriptingStringToCpp(text).c_str());
}

const InternalCallEntry kCalls[] = {
    InternalCall<&Debug_INTERNAL_CALL_DrawLine>("KavraEngine.Debug::INTERNAL_CALL_DrawLine"),
    InternalCall<&Debug_Break>("KavraEngine.Debug::Break"),
    InternalCall<&Debug_DebugBreak>("KavraEngine.Debug::DebugBreak"),
    InternalCall<&Debug_Internal_Log>("KavraEngine.Debug::Internal_Log"),
    InternalCall<&Debug_Internal_LogException>("KavraEngine.Debug::Internal_LogException"),
    InternalCall<&Debug_ClearDeveloperConsole>("KavraEngine.Debug::ClearDeveloperConsole"),
    InternalCall<&Debug_get_developerConsoleVisible>("KavraEngine.Debug::get_developerConsoleVisible"),
    InternalCall<&Debug_set_developerConsoleVisible>("KavraEngine.Debug::set_developerConsoleVisible"),
    InternalCall<&Debug_get_isDebugBuild>("KavraEngine.Debug::get_isDebugBuild"),
    InternalCall<&Debug_OpenConsoleFile>("KavraEngine.Debug::OpenConsoleFile"),
    InternalCall<&KavraLogWriter_WriteStringToKavraLog>("KavraEngine.KavraLogWriter::WriteStringToKavraLog"),
};
} // namespace

KAVRA_INTERNAL_CALL_TABLE(Debug, kCalls);
