#pragma once
// Start-up and shutdown hooks, registered from static initialisers.
typedef void (*InitCallback)();
typedef void (*CleanupCallback)();

// Inits run in ascending order (registration order for equal orders);
// cleanups in the reverse of that.
void RegisterInitAndCleanup(int order, InitCallback init, CleanupCallback cleanup);
void RunInitCallbacks();
void RunCleanupCallbacks();
int GetRegisteredInitCount();

// Records the main thread, gives it its 512 KB temp stack, parses the command
// line (when given), runs the inits and registers RuntimeCleanup with atexit.
// A second call does nothing.
void RuntimeInitialize(int argc = 0, const char* const* argv = nullptr);
// Runs the cleanups in reverse order; once.
void RuntimeCleanup();
bool IsRuntimeInitialized();

// For a namespace-scope static: registers at static initialisation.
struct RegisterRuntimeInitializeAndCleanup
{
    RegisterRuntimeInitializeAndCleanup(InitCallback init, CleanupCallback cleanup, int order = 0)
    {
        RegisterInitAndCleanup(order, init, cleanup);
    }
};
