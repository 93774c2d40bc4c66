#pragma once
// Platform objects that scripts hold by handle (errors and notifications).
// Scripts only ever see opaque handles from a typed table with generation
// counters: an unknown, released or wrong-kind handle gives 0, "" or nothing,
// never a dereference.
#include <cstdint>
#include <string>

typedef uintptr_t PlatformHandle;

enum PlatformObjectKind
{
    kPlatformError = 1,
    kPlatformNotificationObject = 2,
};

// New objects with one reference.
PlatformHandle CreatePlatformError(int64_t code, const std::string& description, const std::string& reason);
PlatformHandle CreatePlatformNotificationObject(const std::string& name);
bool IsLivePlatformHandle(PlatformHandle handle);
// The references an object holds (0 once released or for an unknown handle).
int PlatformObjectReferences(PlatformHandle handle);

extern "C"
{
    // The script-facing helpers. Every returned text is a fresh malloc copy that
    // the caller frees.
    __attribute__((visibility("default"))) void* KavraNSObject_RetainObject(void* handle);
    __attribute__((visibility("default"))) void KavraNSObject_ReleaseObject(void* handle);
    __attribute__((visibility("default"))) int64_t KavraNSError_Code(void* handle);
    __attribute__((visibility("default"))) char* KavraNSError_Description(void* handle);
    __attribute__((visibility("default"))) char* KavraNSError_Reason(void* handle);
    __attribute__((visibility("default"))) char* KavraNSNotification_Name(void* handle);
}
