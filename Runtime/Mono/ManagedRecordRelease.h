#pragma once
// Native records that managed wrappers own (events, styles, curves, ...).
// Finalizers run on the runtime's finalizer thread, where engine data must
// not be touched: there a release is queued, and the main thread runs it at
// its next frame. On the main thread a release runs at once.
#include <cstddef>

typedef void (*ManagedRecordReleaseFn)(void* record);

void ReleaseManagedRecordOnMainThread(ManagedRecordReleaseFn release, void* record);
// The same for what a finalizer lets go of that is not counted as a record
// (a reference it held on a shared engine object).
void ReleaseOnMainThread(ManagedRecordReleaseFn release, void* object);
// The main thread's frame step (and shutdown): runs every queued release.
void ProcessQueuedManagedRecordReleases();
size_t GetQueuedManagedRecordReleaseCount();

// Records made for managed wrappers and not yet released (queued ones count
// as live), for leak checks.
void NoteManagedRecordMade();
size_t GetLiveManagedRecordCount();
