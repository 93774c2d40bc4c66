#pragma once
// Frees every loaded object that nothing alive refers to: scene components,
// asset bundles, objects flagged 4, the global managers and (when asked)
// what managed code still reaches are the roots; the rest of what is not
// reachable from them is destroyed. File identities stay, so a later
// reference reads a destroyed asset again.
#include <cstddef>

class Object;

// What the scripting area adds. The walk reports each managed engine object
// it reaches through markInstanceID. Empty entries skip the work.
struct UnloadUnusedAssetsScriptingHooks
{
    typedef void (*MarkFn)(int instanceID, void* collector);
    // Null when the runtime is not there.
    void* (*livenessBegin)(int maxCount, MarkFn mark, void* collector) = nullptr;
    void (*livenessFromStatics)(void* state) = nullptr;
    // The behaviour's managed object and its running coroutines.
    void (*livenessFromBehaviour)(Object& behaviour, void* state) = nullptr;
    void (*livenessFinish)(void* state) = nullptr;
};
void SetUnloadUnusedAssetsScriptingHooks(const UnloadUnusedAssetsScriptingHooks& hooks);

// Returns the number of objects destroyed. Main thread; the loading thread
// must not be reading.
int CollectUnusedAssets(bool includeScripts);

// The largest positive ID served by the direct table; larger IDs go through
// the hash map.
constexpr int kUnloadDirectTableLimit = 64000;
