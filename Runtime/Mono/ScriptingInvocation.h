#pragma once
// The only way native code calls managed code: a method handle, an argument
// list of up to ten typed values, and an invocation that checks the call,
// runs it and reports a managed exception.
#include "Runtime/Mono/ScriptingUtility.h"

enum ScriptArgumentType
{
    kScriptArgBoolean = 0,
    kScriptArgInt = 1,
    kScriptArgFloat = 2,
    kScriptArgString = 3,
    kScriptArgObject = 4,
    kScriptArgStruct = 5,
    kScriptArgArray = 6,
    kScriptArgInt64 = 8
};

// Lives on the caller's stack; adding never allocates (strings are made by
// the runtime).
class ScriptCallArguments
{
public:
    static const int kMaxArgs = 10;

    ScriptCallArguments() { Clear(); }
    // Copies re-point the value arguments at their own slots.
    ScriptCallArguments(const ScriptCallArguments& other) { *this = other; }
    ScriptCallArguments& operator=(const ScriptCallArguments& other);

    void Clear();
    void AddBoolean(bool value);
    void AddInt(int value);
    void AddFloat(float value);
    void AddInt64(SInt64 value);
    void AddString(const char* utf8);
    void AddObject(MonoObject* object);
    void AddStruct(void* data);
    void AddArray(MonoArray* array);

    void* GetArgument(int position) const { return m_ArgumentPointers[position]; }
    int GetType(int position) const { return m_Types[position]; }
    void** GetArgumentPointers() { return m_ArgumentPointers; }
    int GetCount() const { return m_Count; }

    void AdjustArgumentCount(MonoMethod* method);
    bool CheckArguments(MonoMethod* method) const;
    bool CheckArguments(MonoMethodSignature* signature) const;

private:
    void AddValue(const void* value, size_t size, int type);
    void AddPointer(void* pointer, int type);

    alignas(8) unsigned char m_Values[kMaxArgs][8];
    void* m_ArgumentPointers[kMaxArgs];
    int m_Types[kMaxArgs];
    int m_Count;
};

class ScriptingInvocationNoArgs
{
public:
    ScriptingInvocationNoArgs() = default;
    explicit ScriptingInvocationNoArgs(const ScriptingMethod& m) : method(m) {}
    ScriptingInvocationNoArgs(const ScriptingInvocationNoArgs&) = default;
    ScriptingInvocationNoArgs& operator=(const ScriptingInvocationNoArgs&) = default;

    virtual MonoObject* Invoke(MonoObject** exceptionOut);
    virtual bool Check();

    MonoObject* Invoke();
    MonoObject* InvokeChecked();
    bool InvokeBool();
    bool InvokeBool(MonoObject** exceptionOut);

    ScriptingMethod method;
    MonoObject* object = nullptr;
    int logContextInstanceID = 0;
    bool logException = true;
    MonoObject* exception = nullptr;

protected:
    bool CheckMethod(MonoMethodSignature*& signature);
    MonoObject* InvokeWith(void** arguments, MonoObject** exceptionOut);
};

class ScriptingInvocation final : public ScriptingInvocationNoArgs
{
public:
    ScriptingInvocation() = default;
    explicit ScriptingInvocation(const ScriptingMethod& m) : ScriptingInvocationNoArgs(m) {}
    // Class by the scripting manager's lookup; method by name among that
    // class's own methods, any parameter count.
    ScriptingInvocation(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName);
    // The first method of that name among the class's own methods (generic
    // method definitions skipped).
    ScriptingInvocation(MonoClass* klass, const char* methodName);

    MonoObject* Invoke(MonoObject** exceptionOut) override;
    bool Check() override;
    using ScriptingInvocationNoArgs::Invoke;

    void AdjustArgumentCount() { arguments.AdjustArgumentCount(method.method); }

    ScriptCallArguments arguments;
};

// Static calls outside an invocation object.
MonoObject* CallStaticMethod(MonoClass* klass, const char* methodName, void** parameters);
MonoObject* CallStaticMethodByClassName(const char* className, const char* methodName, void** parameters);
// A static method by class name, looked up in every loaded image, with int
// arguments; false (and nothing logged) when the runtime or method is missing.
bool InvokeStaticMethodWithInts(const char* className, const char* methodName, const int* arguments, int count);
// The same with one array argument (int[] or IntPtr[]) made from the values;
// false when the method takes no such array.
bool InvokeStaticMethodWithIntArray(const char* className, const char* methodName, const int* values, int count);
MonoObject* InvokeStaticRaw(MonoMethod* method, void** parameters, MonoObject** exceptionOut);
