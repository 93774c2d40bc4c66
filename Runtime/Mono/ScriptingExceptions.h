#pragma once
// Turning managed exceptions into log entries.
#include <string_view>

#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/foundation/StringUtils.h"

struct ManagedExceptionInfo
{
    EngineString message;
    EngineString stackTrace;    // after post-processing
    EngineString rawStackTrace; // as the managed side produced it
    int errorNum = 0;
    EngineString file; // '/' separators; empty when no location was found
    int line = -1;
};

void ExtractExceptionInfo(MonoObject* exception, ManagedExceptionInfo& out);

// Finds the first "(at file:line)" location of a trace. Leaves both outputs
// unchanged when there is none.
void ParseStackTraceLocation(std::string_view trace, int& line, EngineString& file);

// The one way native code reports a managed exception: one entry with mode
// 0x20104. Extra text, when given, is put directly before the message.
void LogScriptingException(MonoObject* exception, int contextInstanceID, std::string_view extraText = {});

// Runs the managed stack-trace post-processing; leaves `out` unchanged when
// it is not available or throws.
void PostprocessStacktrace(const char* text, EngineString& out);
