/*
 * Calls managed methods from native code, with collected arguments, checks and logging of
 * exceptions. ScriptCallArguments gathers the parameters as the pointer array the runtime expects.
 * An invocation object pairs a method with an optional instance; its Check methods compare both
 * with the method's signature, and Invoke then takes either a prepared direct call or
 * mono_runtime_invoke. Invoke does not run the checks itself, so callers use InvokeChecked or call
 * Check first where the method is not known to fit. The static helpers at the end find a method by
 * class and name and run it without an instance.
 */
#include "Runtime/Mono/ScriptingInvocation.h"

#include <cstring>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/foundation/LogReport.h"

// --- ScriptCallArguments ----------------------------------------------------------

ScriptCallArguments& ScriptCallArguments::operator=(const ScriptCallArguments& other)
{
    // Pointers of value arguments aim into the object's own m_Values, so a plain member copy would
    // leave this object reading the other one's storage. The loop below aims them at the local
    // copy and takes over reference and struct pointers as they are.
    if (this == &other)
        return *this;
    std::memcpy(m_Values, other.m_Values, sizeof(m_Values));
    std::memcpy(m_Types, other.m_Types, sizeof(m_Types));
    m_Count = other.m_Count;
    for (int i = 0; i < kMaxArgs; ++i)
    {
        void* p = other.m_ArgumentPointers[i];
        // The count is tested first because Clear leaves old entries in m_Types, so a type past
        // the count says nothing about its pointer.
        bool isValue = i < m_Count && (m_Types[i] == kScriptArgBoolean || m_Types[i] == kScriptArgInt ||
                                       m_Types[i] == kScriptArgFloat || m_Types[i] == kScriptArgInt64);
        m_ArgumentPointers[i] = isValue ? static_cast<void*>(m_Values[i]) : p;
    }
    return *this;
}

void ScriptCallArguments::Clear()
{
    // Values and types are written as arguments are added; only the
    // pointers past the count are read (as nulls) by the runtime.
    std::memset(m_ArgumentPointers, 0, sizeof(m_ArgumentPointers));
    m_Count = 0;
}

void ScriptCallArguments::AddValue(const void* value, size_t size, int type)
{
    // The value is copied into the slot of its index and the pointer aims at that copy, so the
    // caller's variable may go out of scope before the call.
    std::memcpy(m_Values[m_Count], value, size);
    m_ArgumentPointers[m_Count] = m_Values[m_Count];
    m_Types[m_Count] = type;
    ++m_Count;
}

void ScriptCallArguments::AddPointer(void* pointer, int type)
{
    // The pointer itself is stored and nothing is copied. For objects, strings and arrays that is
    // the form the runtime takes; data given to AddStruct must stay valid until the invocation is
    // done.
    m_ArgumentPointers[m_Count] = pointer;
    m_Types[m_Count] = type;
    ++m_Count;
}

void ScriptCallArguments::AddBoolean(bool value)
{
    // The runtime reads a managed bool as one byte.
    mono_bool b = value ? 1 : 0;
    AddValue(&b, sizeof(b), kScriptArgBoolean);
}

void ScriptCallArguments::AddInt(int value)
{
    AddValue(&value, sizeof(value), kScriptArgInt);
}
void ScriptCallArguments::AddFloat(float value)
{
    AddValue(&value, sizeof(value), kScriptArgFloat);
}
void ScriptCallArguments::AddInt64(SInt64 value)
{
    AddValue(&value, sizeof(value), kScriptArgInt64);
}
void ScriptCallArguments::AddString(const char* utf8)
{
    AddPointer(NewManagedString(utf8), kScriptArgString);
}
void ScriptCallArguments::AddObject(MonoObject* object)
{
    AddPointer(object, kScriptArgObject);
}
void ScriptCallArguments::AddStruct(void* data)
{
    AddPointer(data, kScriptArgStruct);
}
void ScriptCallArguments::AddArray(MonoArray* array)
{
    AddPointer(array, kScriptArgArray);
}

void ScriptCallArguments::AdjustArgumentCount(MonoMethod* method)
{
    // Drops surplus trailing arguments so that a method may declare fewer parameters than the
    // caller offers: three arguments for a one-parameter method leave just the first. The count is
    // never raised, so too few arguments still fail CheckArguments.
    if (method == nullptr || m_Count == 0)
        return;
    int count = GetMethodParamCount(method);
    if (count >= 0 && count < m_Count)
        m_Count = count;
}

bool ScriptCallArguments::CheckArguments(MonoMethod* method) const
{
    // A null method becomes a null signature, which the overload below refuses.
    return CheckArguments(method ? mono_method_signature(method) : nullptr);
}

bool ScriptCallArguments::CheckArguments(MonoMethodSignature* signature) const
{
    // The count has to match exactly. Beyond that only object arguments are compared with their
    // parameter type; numbers, strings, structs and arrays pass unexamined, so their types are the
    // caller's responsibility.
    if (signature == nullptr || int(mono_signature_get_param_count(signature)) != m_Count)
        return false;
    void* iter = nullptr;
    for (int i = 0; i < m_Count; ++i)
    {
        // Fetched before the type filter because each call advances the iterator. Skipping it for
        // a non-object argument would compare later arguments with the wrong parameter.
        MonoType* parameterType = mono_signature_get_params(signature, &iter);
        if (m_Types[i] != kScriptArgObject)
            continue;
        MonoObject* argument = static_cast<MonoObject*>(m_ArgumentPointers[i]);
        // A null reference fits any reference parameter.
        if (argument == nullptr)
            continue;
        // The argument's actual class must be the parameter's class or derive from it. The final
        // false keeps interfaces out of that test.
        MonoClass* parameterClass = mono_class_from_mono_type(parameterType);
        if (parameterClass == nullptr ||
            !mono_class_is_subclass_of(mono_object_get_class(argument), parameterClass, false))
            return false;
    }
    return true;
}

// --- ScriptingInvocationNoArgs --------------------------------------------------

MonoObject* ScriptingInvocationNoArgs::InvokeWith(void** arguments, MonoObject** exceptionOut)
{
    *exceptionOut = nullptr;
    // For a reference-type instance the object itself is passed; a static method runs with a null
    // object.
    MonoObject* result = mono_runtime_invoke(method.method, object, arguments, exceptionOut);
    // Kept in the invocation as well, so callers of the overloads without an exception slot can
    // still see what was thrown.
    exception = *exceptionOut;
    if (*exceptionOut)
    {
        if (logException)
            LogScriptingException(*exceptionOut, logContextInstanceID);
        // Null is also what a void method returns, so only the exception tells failure from
        // success.
        return nullptr;
    }
    return result;
}

MonoObject* ScriptingInvocationNoArgs::Invoke(MonoObject** exceptionOut)
{
    // The direct route needs an instance and skips methods that answer a bool, because their entry
    // takes an additional answer slot; InvokeBool handles those. If a condition or the entry
    // itself is missing, the call falls through to mono_runtime_invoke.
    if (method.directCall != nullptr && !method.directAnswersBool && object != nullptr)
    {
        const CommonScriptingClasses* common = GetCommonScriptingClassesOrNull();
        if (common != nullptr && common->directCallEntry != nullptr)
        {
            // The made method catches what the script throws and returns it;
            // the entry's own slot only sees a failure of the call itself.
            typedef MonoObject* (*DirectCallEntry)(MonoObject * self, void* entry, MonoException** failure);
            MonoException* failure = nullptr;
            MonoObject* thrown =
                reinterpret_cast<DirectCallEntry>(common->directCallEntry)(object, method.directCall, &failure);
            // A failure of the call itself replaces whatever the entry returned, so a single
            // exception is reported either way.
            if (failure != nullptr)
                thrown = reinterpret_cast<MonoObject*>(failure);
            *exceptionOut = thrown;
            exception = thrown;
            if (thrown != nullptr && logException)
                LogScriptingException(thrown, logContextInstanceID);
            // The direct route delivers no result object, so null here does not mean that the call
            // failed.
            return nullptr;
        }
    }
    // A method without parameters never reads the array.
    void* none[ScriptCallArguments::kMaxArgs] = {};
    return InvokeWith(none, exceptionOut);
}

bool ScriptingInvocationNoArgs::Check()
{
    // A directly callable method was checked when it was prepared: an
    // instance method without parameters.
    if (method.method != nullptr && method.directCall != nullptr && object != nullptr)
        return true;
    MonoMethodSignature* signature = nullptr;
    return CheckMethod(signature);
}

bool ScriptingInvocationNoArgs::CheckMethod(MonoMethodSignature*& signature)
{
    // Enforces that an object is given exactly when the method is an instance method. The
    // signature is handed back so that a caller can go on to check the arguments without fetching
    // it again.
    if (method.method == nullptr)
    {
        LogReport("Failed to call function because it was null", 0, "", 0, kLogModeError, logContextInstanceID, 0);
        return false;
    }
    signature = mono_method_signature(method.method);
    // A missing signature counts as static here, so it is refused only when an object was given.
    bool isInstance = signature && mono_signature_is_instance(signature);
    if (isInstance && object == nullptr)
    {
        LogReport(FormatString("Failed to call instance function %s because the no object was provided",
                               mono_method_get_name(method.method)),
                  0, "", 0, kLogModeError, logContextInstanceID, 0);
        return false;
    }
    if (!isInstance && object != nullptr)
    {
        LogReport(FormatString("Failed to call static function %s because an object was provided",
                               mono_method_get_name(method.method)),
                  0, "", 0, kLogModeError, logContextInstanceID, 0);
        return false;
    }
    return true;
}

MonoObject* ScriptingInvocationNoArgs::Invoke()
{
    MonoObject* local = nullptr;
    // The caller gets no exception slot, but the exception remains readable in the `exception`
    // member.
    return Invoke(&local);
}

MonoObject* ScriptingInvocationNoArgs::InvokeChecked()
{
    if (!Check())
        return nullptr;
    return Invoke();
}

bool ScriptingInvocationNoArgs::InvokeBool(MonoObject** exceptionOut)
{
    // Answers false for a false result, for an exception and for a missing result alike; a caller
    // that must tell them apart looks at the exception slot.
    if (method.directAnswersBool && object != nullptr)
    {
        const CommonScriptingClasses* common = GetCommonScriptingClassesOrNull();
        if (common != nullptr && common->directCallBoolEntry != nullptr)
        {
            // As Invoke's direct call; the answer comes back through `answer`.
            typedef MonoObject* (*DirectCallBoolEntry)(MonoObject * self, void* entry, MonoBoolean* answer,
                                                       MonoException** failure);
            MonoException* failure = nullptr;
            MonoBoolean answer = 0;
            MonoObject* thrown = reinterpret_cast<DirectCallBoolEntry>(common->directCallBoolEntry)(
                object, method.directCall, &answer, &failure);
            if (failure != nullptr)
                thrown = reinterpret_cast<MonoObject*>(failure);
            *exceptionOut = thrown;
            exception = thrown;
            if (thrown != nullptr)
            {
                if (logException)
                    LogScriptingException(thrown, logContextInstanceID);
                // An exception overrides `answer`, whatever the entry may have stored there.
                return false;
            }
            return answer != 0;
        }
    }
    // Without the direct entry the bool arrives as a boxed object. Invoke has already dealt with
    // logging, so an exception is not logged again here.
    MonoObject* result = Invoke(exceptionOut);
    if (*exceptionOut != nullptr || result == nullptr)
        return false;
    // Unboxing yields the address of the value inside the object, and a managed bool is read there
    // as one byte.
    return *static_cast<unsigned char*>(mono_object_unbox(result)) != 0;
}

bool ScriptingInvocationNoArgs::InvokeBool()
{
    MonoObject* local = nullptr;
    return InvokeBool(&local);
}

// --- ScriptingInvocation -----------------------------------------------------------

ScriptingInvocation::ScriptingInvocation(const char* assemblyName, const char* nameSpace, const char* className,
                                         const char* methodName)
{
    // When the class is not found the lookup is skipped, and the invocation is built without a
    // method from here.
    MonoClass* klass = GetScriptingClass(assemblyName, nameSpace, className);
    if (klass)
        method = FindMethodInClass(klass, methodName, -1, 0);
}

ScriptingInvocation::ScriptingInvocation(MonoClass* klass, const char* methodName)
{
    if (klass)
        method = FindMethodInClass(klass, methodName, -1, 0);
}

MonoObject* ScriptingInvocation::Invoke(MonoObject** exceptionOut)
{
    // Only a call without arguments can use the direct route, since the direct entries have no
    // parameter for an argument array.
    if (arguments.GetCount() == 0)
        return ScriptingInvocationNoArgs::Invoke(exceptionOut);
    return InvokeWith(arguments.GetArgumentPointers(), exceptionOut);
}

bool ScriptingInvocation::Check()
{
    // The shortcut holds only with no arguments: a directly callable method takes no parameters,
    // so any argument has to go through the full check and fail there on the count.
    if (method.method != nullptr && method.directCall != nullptr && object != nullptr && arguments.GetCount() == 0)
        return true;
    // The signature is read once for both checks.
    MonoMethodSignature* signature = nullptr;
    if (!CheckMethod(signature))
        return false;
    return arguments.CheckArguments(signature);
}

// --- Static calls ------------------------------------------------------------------

MonoObject* InvokeStaticRaw(MonoMethod* method, void** parameters, MonoObject** exceptionOut)
{
    *exceptionOut = nullptr;
    // Tested before entering the runtime, which managed calls require the thread to be attached
    // to. The exception slot was cleared above, so in this case the caller sees null for both
    // result and exception.
    if (!IsCurrentThreadAttached())
    {
        LogReport("Thread is not attached to scripting runtime", 0, "", 0, kLogModeScriptingError, 0, 0);
        return nullptr;
    }
    MonoObject* result = mono_runtime_invoke(method, nullptr, parameters, exceptionOut);
    if (*exceptionOut)
    {
        LogScriptingException(*exceptionOut, 0);
        return nullptr;
    }
    return result;
}

MonoObject* CallStaticMethod(MonoClass* klass, const char* methodName, void** parameters)
{
    // A parameter count of -1 accepts any number of parameters, so the name alone selects the
    // method and overloads are not told apart. A null class ends in the same error path as an
    // unknown name.
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
    if (method == nullptr)
    {
        LogReport(FormatString("Couldn't call method %s in class %s because it wasn't found.", methodName,
                               klass ? mono_class_get_name(klass) : ""),
                  0, "", 0, kLogModeError, 0, 0);
        return nullptr;
    }
    MonoObject* exception = nullptr;
    // The local exception can be dropped because InvokeStaticRaw has already logged it.
    return InvokeStaticRaw(method, parameters, &exception);
}

MonoObject* CallStaticMethodByClassName(const char* className, const char* methodName, void** parameters)
{
    MonoMethod* method = FindStaticMethodByClassName(className, methodName);
    if (method == nullptr)
    {
        LogReport(FormatString("Couldn't call method %s because the class %s or method couldn't be found.", methodName,
                               className),
                  0, "", 0, kLogModeError, 0, 0);
        return nullptr;
    }
    MonoObject* exception = nullptr;
    return InvokeStaticRaw(method, parameters, &exception);
}

bool InvokeStaticMethodWithIntArray(const char* className, const char* methodName, const int* values, int count)
{
    // Without a scripting manager there is nothing to call into, so the request is declined
    // without a message.
    if (!GetScriptingManagerPtr())
        return false;
    MonoMethod* method = FindStaticMethodByClassName(className, methodName);
    MonoMethodSignature* signature = method ? mono_method_signature(method) : nullptr;
    // The parameter's type decides how the array is built, so anything other than exactly one
    // parameter is refused before allocating.
    if (signature == nullptr || mono_signature_get_param_count(signature) != 1)
        return false;
    void* iterator = nullptr;
    MonoType* parameter = mono_signature_get_params(signature, &iterator);
    MonoClass* arrayClass = parameter ? mono_class_from_mono_type(parameter) : nullptr;
    // Only one-dimensional arrays yield an element class. For int[,], with rank 2, or a parameter
    // that is no array, `element` stays null and the next test refuses it.
    MonoClass* element =
        arrayClass && mono_class_get_rank(arrayClass) == 1 ? mono_class_get_element_class(arrayClass) : nullptr;
    // Integers or handles (pointer-sized), each value widened to its slot.
    if (element != mono_get_int32_class() && element != mono_get_intptr_class())
        return false;
    const int size = ManagedArrayElementSize(element);
    MonoArray* array = NewManagedArray(element, size, count);
    for (int i = 0; i < count; ++i)
    {
        void* slot = ManagedArrayElementAddress(array, i, size);
        // The slot width picks the store. With 8-byte pointers, -1 for an IntPtr[] is
        // sign-extended to fill 8 bytes, while an int[] takes 4. With 4-byte pointers both element
        // types take the first branch, where the widths are equal.
        if (size == int(sizeof(intptr_t)))
            *static_cast<intptr_t*>(slot) = values[i];
        else
            *static_cast<int32_t*>(slot) = values[i];
    }
    ScriptingInvocation invocation(MakeScriptingMethod(method));
    invocation.arguments.AddArray(array);
    invocation.Invoke();
    // True means that the method fitted and the call was made, even if the script threw; the
    // result is ignored.
    return true;
}

bool InvokeStaticMethodWithInts(const char* className, const char* methodName, const int* arguments, int count)
{
    if (!GetScriptingManagerPtr())
        return false;
    MonoMethod* method = FindStaticMethodByClassName(className, methodName);
    // False tells the caller that nothing was called, and unlike CallStaticMethodByClassName no
    // error is logged for a missing method.
    if (!method)
        return false;
    ScriptingInvocation invocation(MakeScriptingMethod(method));
    // Each AddInt copies its value into the invocation, so the managed side never gets the address
    // of the caller's array.
    for (int i = 0; i < count; ++i)
        invocation.arguments.AddInt(arguments[i]);
    invocation.Invoke();
    return true;
}
