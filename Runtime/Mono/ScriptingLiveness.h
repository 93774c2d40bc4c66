#pragma once
// The reachability walk used when unused assets are unloaded: objects of a
// filter class reachable from a root, or from the static fields of the
// loaded engine and script assemblies. The runtime has no such walk, so it
// runs as a managed reflection walk (KavraEngine.LivenessWalker).
#include "Runtime/Mono/MonoTypes.h"

// Receives found objects in batches of at most the begin call's maximum count.
typedef void (*LivenessReportFn)(MonoObject** objects, int count, void* userData);

struct LivenessState;

// Null when the engine assembly (and with it the walker) is not loaded.
LivenessState* LivenessBegin(MonoClass* filter, int maxCount, LivenessReportFn report, void* userData);
void LivenessFromRoot(MonoObject* root, LivenessState* state);
void LivenessFromStatics(LivenessState* state);
// Forgets the visited objects and frees the state.
void LivenessFinish(LivenessState* state);
