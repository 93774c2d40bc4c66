#pragma once
// What background loading and unloading unused assets need of the scripting
// runtime: attaching the loading thread, the managed reachability walk, and
// coroutines waiting on asynchronous operations. Call once at start-up.
void InstallAssetLifecycleScriptingHooks();

// Fills the asynchronous-operation entries of a coroutine wait table; the
// caller passes the table to SetCoroutineWaitHooks.
struct CoroutineWaitHooks;
void InstallAsyncOperationCoroutineHooks(CoroutineWaitHooks& hooks);
