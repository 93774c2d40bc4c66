#pragma once
// The process command line, kept for "-name [value]" queries.
#include <string_view>

#include "Runtime/foundation/StringUtils.h"

void ParseCommandLine(int argc, const char* const* argv);
void FreeCommandLine();
// "-name" is present.
bool HasCommandLineOption(std::string_view name);
// The argument after "-name", or "" when absent.
EngineString GetCommandLineValue(std::string_view name);
int GetCommandLineArgumentCount();
EngineString GetCommandLineArgument(int index);
// "-batchmode" and "-automated".
bool IsBatchmode();
bool IsAutomated();
