#pragma once
// The scripting runtime inside the data builder: started from a data
// folder's "Managed" when script components are written or reread, so their
// script fields go through the same transfer programs the player uses.
#include <string>
#include <vector>

class MonoManager;

// Starts the runtime (once per process) and loads the assemblies the manager
// names from <dataFolder>/Managed. False, with the reasons, when the runtime
// cannot start or a named assembly is missing or fails to load.
bool StartBuilderScriptRuntime(const std::string& dataFolder, MonoManager& manager, std::vector<std::string>& errors);
// Stops the runtime when this process started it.
void StopBuilderScriptRuntime();
