/*
 * Keeps a managed exception alive while C++ frames unwind, through a strong, unpinned GC handle
 * that each instance owns and frees.
 */
#include "Runtime/Mono/ScriptingRaise.h"

ScriptingPendingException::ScriptingPendingException(MonoException* exception)
    : m_Handle(exception ? mono_gchandle_new(reinterpret_cast<MonoObject*>(exception), false) : 0)
{
}

// A copy makes a second handle to the same exception. Sharing the number would make both
// destructors free one handle.
ScriptingPendingException::ScriptingPendingException(const ScriptingPendingException& other)
    : m_Handle(other.m_Handle ? mono_gchandle_new(mono_gchandle_get_target(other.m_Handle), false) : 0)
{
}

ScriptingPendingException::~ScriptingPendingException()
{
    if (m_Handle)
        mono_gchandle_free(m_Handle);
}

MonoException* ScriptingPendingException::GetException() const
{
    return m_Handle ? reinterpret_cast<MonoException*>(mono_gchandle_get_target(m_Handle)) : nullptr;
}

void ScriptingPendingException::SetPending()
{
    MonoException* exception = GetException();
    if (exception)
        mono_runtime_set_pending_exception(exception, false);
}
