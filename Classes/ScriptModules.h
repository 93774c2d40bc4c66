#pragma once
// The native symbols that scripts call by name. They are exported from the
// executable (exported-symbols.list) and looked up at start-up.
#include <string>
#include <vector>

// The fourteen names, in registration order.
const std::vector<std::string>& GetScriptSymbolNames();
// Looks every name up in the running process; returns the missing ones.
std::vector<std::string> FindMissingScriptSymbols();
// Registers the script modules. No ahead-of-time modules exist here (the
// scripting runtime compiles just in time). When `requireAll` is set, a
// missing symbol prints a line and the call returns false; otherwise missing
// symbols are reported as warnings.
bool RegisterScriptModules(bool requireAll);
