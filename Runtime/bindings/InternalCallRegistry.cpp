#include "Runtime/bindings/InternalCall.h"

#include <string>
#include <unordered_map>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/StringUtils.h"

namespace
{
struct Registered
{
    const InternalCallEntry* entry;
    const char* group;
};

// Registration runs once, on the main thread, before any managed code of the
// engine API; the tables are only read afterwards.
std::unordered_map<std::string_view, Registered>& Registry()
{
    static std::unordered_map<std::string_view, Registered> registry;
    return registry;
}

std::vector<const InternalCallEntry*>& Ordered()
{
    static std::vector<const InternalCallEntry*> ordered;
    return ordered;
}
} // namespace

int RegisterInternalCallTable(const InternalCallTable& table)
{
    if (!IsMonoInitialized())
    {
        ErrorString(FormatString("The internal calls of %s cannot be registered before the scripting runtime starts.",
                                 table.group));
        return 0;
    }
    int added = 0;
    for (size_t i = 0; i < table.count; ++i)
    {
        const InternalCallEntry& entry = table.entries[i];
        if (entry.name == nullptr || entry.function == nullptr)
            continue;
        auto [it, inserted] = Registry().emplace(std::string_view(entry.name), Registered{&entry, table.group});
        if (!inserted)
        {
            if (it->second.entry != &entry)
                ErrorString(FormatString("The internal call '%s' of %s is already registered by %s; the second "
                                         "registration is refused.",
                                         entry.name, table.group, it->second.group));
            continue;
        }
        // Bodies work on managed objects through raw pointers, so they run in
        // the runtime's GC-unsafe mode, as managed code does. Registered
        // "foreign", a runtime that suspends threads cooperatively would
        // switch to GC-safe mode around each call (a collection could then
        // move objects under the body), at ten times the cost of the call.
        mono_dangerous_add_raw_internal_call(entry.name, entry.function);
        Ordered().push_back(&entry);
        ++added;
    }
    return added;
}

const std::vector<const InternalCallEntry*>& GetRegisteredInternalCalls()
{
    return Ordered();
}

const InternalCallEntry* FindRegisteredInternalCall(std::string_view name)
{
    auto it = Registry().find(name);
    return it != Registry().end() ? it->second.entry : nullptr;
}

const char* FindInternalCallGroup(std::string_view name)
{
    auto it = Registry().find(name);
    return it != Registry().end() ? it->second.group : nullptr;
}

namespace icall_detail
{
void SetPendingFromNativeException(const std::exception* exception, bool outOfMemory) noexcept
{
    MonoException* managed = nullptr;
    if (outOfMemory)
    {
        managed = mono_get_exception_out_of_memory();
    }
    else
    {
        // Not a raise of the body: an engine fault, reported and handed to
        // the script as an engine exception instead of ending the process.
        const char* what = exception ? exception->what() : "";
        ErrorString(FormatString("An internal call failed: %s", what));
        MonoImage* engine = GetEngineAssemblyImage();
        if (engine && mono_class_from_name(engine, "KavraEngine", "KavraException"))
            managed = mono_exception_from_name_msg(engine, "KavraEngine", "KavraException", what);
        else
            managed = mono_exception_from_name_msg(mono_get_corlib(), "System", "Exception", what);
    }
    if (managed)
        mono_runtime_set_pending_exception(managed, false);
}
} // namespace icall_detail
