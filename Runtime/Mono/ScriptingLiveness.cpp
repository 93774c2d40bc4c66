/*
 * Runs a reachability walk by calling the methods of a managed walker object and handing the
 * objects they return to a native callback. LivenessBegin resolves the methods, creates the walker
 * and keeps it behind a GC handle. Each later walk fetches the walker from that handle, and Report
 * splits the returned array into batches. LivenessFinish ends the sequence: it frees the handle
 * and the state, so the pointer must not be used after it.
 */
#include "Runtime/Mono/ScriptingLiveness.h"

#include <algorithm>
#include <vector>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"

struct LivenessState
{
    // A handle and not a plain pointer, because the collector does not look for references in
    // memory made with new.
    ScriptingGCHandle walker = 0;
    int maxCount = 1;
    LivenessReportFn report = nullptr;
    void* userData = nullptr;
    MonoMethod* fromRoot = nullptr;
    MonoMethod* fromStatics = nullptr;
    MonoMethod* finish = nullptr;
};

namespace
{
MonoClass* WalkerClass()
{
    MonoImage* engine = GetEngineAssemblyImage();
    return engine ? mono_class_from_name(engine, "KavraEngine", "LivenessWalker") : nullptr;
}

// A managed exception is logged here and turned into null, so callers see a null result and not
// the exception.
MonoObject* Call(MonoMethod* method, MonoObject* self, void** args)
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, self, args, &exception);
    if (exception)
    {
        LogScriptingException(exception, 0);
        return nullptr;
    }
    return result;
}

void Report(LivenessState* state, MonoObject* foundArray)
{
    MonoArray* found = reinterpret_cast<MonoArray*>(foundArray);
    int count = ManagedArrayLength(found);
    if (count == 0 || state->report == nullptr)
        return;
    // The managed array keeps the objects alive while they are reported.
    std::vector<MonoObject*> batch;
    // With 5 objects and a maxCount of 2, the callback gets batches of 2, 2 and 1; the test for
    // the last index flushes the short one.
    batch.reserve(size_t(std::min(count, state->maxCount)));
    for (int i = 0; i < count; ++i)
    {
        batch.push_back(GetManagedArrayElementRef(found, i));
        if (int(batch.size()) == state->maxCount || i == count - 1)
        {
            state->report(batch.data(), int(batch.size()), state->userData);
            batch.clear();
        }
    }
}
} // namespace

LivenessState* LivenessBegin(MonoClass* filter, int maxCount, LivenessReportFn report, void* userData)
{
    MonoClass* walkerClass = WalkerClass();
    if (walkerClass == nullptr)
        return nullptr;
    MonoMethod* begin = mono_class_get_method_from_name(walkerClass, "Begin", 1);
    LivenessState* state = new LivenessState();
    state->fromRoot = mono_class_get_method_from_name(walkerClass, "FromRoot", 1);
    state->fromStatics = mono_class_get_method_from_name(walkerClass, "FromStatics", 1);
    state->finish = mono_class_get_method_from_name(walkerClass, "Finish", 0);
    // A walker class lacking one of the four methods is refused before any managed code has run.
    if (!begin || !state->fromRoot || !state->fromStatics || !state->finish)
    {
        delete state;
        return nullptr;
    }
    // Report depends on at least 1: a negative count would turn into a huge reserve, and zero
    // would never equal the size of a filled batch.
    state->maxCount = std::max(1, maxCount);
    state->report = report;
    state->userData = userData;
    void* args[1] = {filter ? SystemTypeOfClass(filter) : nullptr};
    MonoObject* walker = Call(begin, nullptr, args);
    if (walker == nullptr)
    {
        delete state;
        return nullptr;
    }
    state->walker = NewGCHandle(walker, false);
    return state;
}

void LivenessFromRoot(MonoObject* root, LivenessState* state)
{
    if (state == nullptr || root == nullptr)
        return;
    void* args[1] = {root};
    Report(state, Call(state->fromRoot, GetGCHandleTarget(state->walker), args));
}

void LivenessFromStatics(LivenessState* state)
{
    if (state == nullptr)
        return;
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* assemblyClass = mono_class_from_name(mono_get_corlib(), "System.Reflection", "Assembly");
    std::vector<MonoImage*> images;
    if (manager)
    {
        for (int i = 0; i < manager->GetScriptImageCount(); ++i)
        {
            if (MonoImage* image = manager->GetScriptImage(i))
                images.push_back(image);
        }
    }
    // Sized after the images that are not loaded were skipped, so the array has no gaps.
    MonoArray* assemblies = NewManagedArray(assemblyClass, int(sizeof(void*)), int(images.size()));
    for (size_t i = 0; i < images.size(); ++i)
    {
        MonoReflectionAssembly* object =
            mono_assembly_get_object(mono_domain_get(), mono_image_get_assembly(images[i]));
        SetManagedArrayElementRef(assemblies, int(i), reinterpret_cast<MonoObject*>(object));
    }
    void* args[1] = {assemblies};
    Report(state, Call(state->fromStatics, GetGCHandleTarget(state->walker), args));
}

void LivenessFinish(LivenessState* state)
{
    if (state == nullptr)
        return;
    // The managed call comes first, since its target is read from the handle that the next line
    // frees.
    Call(state->finish, GetGCHandleTarget(state->walker), nullptr);
    FreeGCHandle(state->walker);
    delete state;
}
