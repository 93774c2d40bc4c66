#pragma once
// What the managed benchmark programs share: a bare runtime on a folder that
// holds the engine assembly and one bench assembly, and the timing of one
// static loop method of it.
#include <chrono>
#include <string>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/foundation/LogReport.h"

// The bench class of `folder`/`assembly`, or null when the runtime or the
// assemblies did not load.
inline MonoClass* StartBenchRuntime(const std::string& folder, const std::string& assembly, const char* className)
{
    LogCapture quiet;
    if (!InitializeMono({folder}, folder))
        return nullptr;
    if (!mono_domain_assembly_open(mono_domain_get(), (folder + "/KavraEngine.dll").c_str()))
        return nullptr;
    MonoAssembly* loaded = mono_domain_assembly_open(mono_domain_get(), (folder + "/" + assembly).c_str());
    MonoImage* image = loaded ? mono_assembly_get_image(loaded) : nullptr;
    return image ? mono_class_from_name(image, "", className) : nullptr;
}

// Seconds for one call of a static loop method taking the round count; its
// unboxed result of type T goes to `result` (T() when it raised).
template<class T>
double TimeManagedLoop(MonoMethod* loop, int rounds, T& result)
{
    void* arguments[] = {&rounds};
    MonoObject* exception = nullptr;
    const auto start = std::chrono::steady_clock::now();
    MonoObject* boxed = mono_runtime_invoke(loop, nullptr, arguments, &exception);
    const auto end = std::chrono::steady_clock::now();
    result = boxed && !exception ? *static_cast<T*>(mono_object_unbox(boxed)) : T();
    return std::chrono::duration<double>(end - start).count();
}
