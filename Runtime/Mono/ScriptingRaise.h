#pragma once
// Raising managed exceptions from native code. A raise throws a C++
// exception carrying the managed exception; the internal-call boundary
// catches it, hands the managed exception to the runtime as pending and
// returns, so every native frame in between unwinds with its destructors.
#include <type_traits>
#include <utility>

#include "Runtime/Mono/MonoTypes.h"

class ScriptingPendingException
{
public:
    explicit ScriptingPendingException(MonoException* exception);
    ScriptingPendingException(ScriptingPendingException&& other) noexcept : m_Handle(other.m_Handle)
    {
        other.m_Handle = 0;
    }
    ScriptingPendingException(const ScriptingPendingException& other);
    ScriptingPendingException& operator=(const ScriptingPendingException&) = delete;
    ~ScriptingPendingException();

    MonoException* GetException() const;
    // Makes the exception pending on the calling thread; it is thrown when
    // the internal call returns to managed code.
    void SetPending();

private:
    uint32_t m_Handle;
};

// Runs an internal-call body; a raise inside it becomes the managed
// exception of the call, and the call answers a value-initialised result.
template<class F>
inline auto ScriptingInternalCall(F&& body) noexcept -> decltype(body())
{
    using R = decltype(body());
    try
    {
        return body();
    }
    catch (ScriptingPendingException& pending)
    {
        pending.SetPending();
    }
    if constexpr (!std::is_void_v<R>)
        return R{};
}
