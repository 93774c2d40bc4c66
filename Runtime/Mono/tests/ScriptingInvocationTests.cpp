/*
 * Calls managed test methods from native code and checks what a call returns, what it leaves in
 * its exception field and what it logs. Most tests look up a method of a test class, fill in
 * arguments or an object, run InvokeChecked, Invoke or InvokeBool, then unbox the result or read
 * the entries of an EntryCapture. The capture has to exist before the calls it watches, because
 * the assertions count entries exactly. Some exception tests replace a string extraction method
 * shared through the Mono manager and put it back afterwards. The last tests cover exceptions
 * raised by native code under a managed caller, and exceptions on managed threads.
 */
#include <gtest/gtest.h>

#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/tests/MonoTestEnvironment.h"

namespace
{
MonoClass* Thrower()
{
    return GetTestClass("Thrower");
}

// Reads the bytes inside the box as T without checking the managed type, so T must match what the
// method returns: int for Add, SInt64 for TakeLong. The object must not be null. The value is
// copied out, so it no longer depends on the object.
template<class T>
T Unbox(MonoObject* o)
{
    return *static_cast<T*>(mono_object_unbox(o));
}

// One exception entry for the "boom" throw: its mode, context, message, the
// throwing frame first, and the location from the assembly's symbol file.
void ExpectBoomReported(const EntryCapture& capture, const char* frame)
{
    // A failed ASSERT leaves only this helper, before Entries()[0] is read from an empty list; the
    // calling test carries on.
    ASSERT_EQ(capture.Entries().size(), 1u);
    const CapturedEntry e = capture.Entries()[0];
    EXPECT_EQ(e.mode, 0x20104);
    EXPECT_EQ(e.contextInstanceID, 12);
    EXPECT_EQ(e.message, "InvalidOperationException: boom");
    // Position 0, not just any match: the trace has to begin with the throwing frame.
    EXPECT_EQ(e.stackTrace.find(frame), 0u) << e.stackTrace;
    // Only part of the path and a positive line number are compared, so the check depends neither
    // on the build directory nor on where the throw sits in the script.
    EXPECT_NE(e.file.find("TestScripts.cs"), std::string::npos) << e.stackTrace;
    EXPECT_GT(e.line, 0);
}

TEST(ScriptingInvocation, TypedArgumentsReachTheMethod)
{
    ScriptingInvocation add(Thrower(), "Add");
    add.arguments.AddInt(40);
    add.arguments.AddInt(2);
    MonoObject* result = add.InvokeChecked();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(Unbox<int>(result), 42);

    ScriptingInvocation twice(Thrower(), "TakeLong");
    // 1 << 40 has no bits in its low 32, so an argument cut to an int would arrive as 0 and could
    // not come back doubled as 1 << 41.
    twice.arguments.AddInt64(SInt64(1) << 40);
    EXPECT_EQ(Unbox<SInt64>(twice.InvokeChecked()), SInt64(1) << 41);

    ScriptingInvocation floats(Thrower(), "TakeFloat");
    floats.arguments.AddFloat(1.25f);
    EXPECT_FLOAT_EQ(Unbox<float>(floats.InvokeChecked()), 2.5f);

    // This constructor finds the method from names instead of a class pointer. Three parameters of
    // different types show order and conversion at once: "x", true and 3 join to "xTrue3", with
    // the capital T that .NET gives a Boolean as text.
    ScriptingInvocation concat("Assembly-CSharp.dll", "", "Thrower", "Concat");
    concat.arguments.AddString("x");
    concat.arguments.AddBoolean(true);
    concat.arguments.AddInt(3);
    EXPECT_EQ(std::string(ScriptingStringToCpp(reinterpret_cast<MonoString*>(concat.InvokeChecked()))), "xTrue3");
    EXPECT_EQ(concat.arguments.GetType(0), kScriptArgString);
    EXPECT_EQ(concat.arguments.GetType(1), kScriptArgBoolean);

    // A copy keeps its own value slots.
    ScriptCallArguments copy = add.arguments;
    // Both argument sets would read 40 even if the copy still pointed into the source's slots.
    // Comparing the addresses is what tells the two cases apart.
    EXPECT_EQ(*static_cast<int*>(copy.GetArgument(0)), 40);
    EXPECT_NE(copy.GetArgument(0), add.arguments.GetArgument(0));
}

// Three calls that are refused before any managed code runs: no method, an instance method without
// an object, and a static method with one. Each returns null and logs one entry, and the entries
// are then checked in that order.
TEST(ScriptingInvocation, ChecksReportTheMisuse)
{
    EntryCapture capture;
    ScriptingInvocation none;
    none.logContextInstanceID = 77;
    EXPECT_EQ(none.InvokeChecked(), nullptr);

    ScriptingInvocation instance(Thrower(), "Instance");
    EXPECT_EQ(instance.InvokeChecked(), nullptr);

    ScriptingInvocation statik(Thrower(), "ReturnTrue");
    // The expected message depends only on an object being present, so the empty string serves as
    // a convenient non-null one.
    statik.object = reinterpret_cast<MonoObject*>(mono_string_empty(mono_domain_get()));
    EXPECT_EQ(statik.InvokeChecked(), nullptr);

    const auto& entries = capture.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].message, "Failed to call function because it was null");
    EXPECT_EQ(entries[0].contextInstanceID, 77);
    EXPECT_EQ(entries[1].message, "Failed to call instance function Instance because the no object was provided");
    EXPECT_EQ(entries[2].message, "Failed to call static function ReturnTrue because an object was provided");
    // A refused call is not a managed exception, so the field stays null although an entry was
    // logged.
    EXPECT_EQ(instance.exception, nullptr);
}

TEST(ScriptingInvocation, ArgumentCountAndClasses)
{
    EntryCapture capture;
    ScriptingInvocation add(Thrower(), "Add");
    add.arguments.AddInt(1);
    add.arguments.AddInt(2);
    add.arguments.AddInt(3);
    // Add takes two arguments and three were supplied, so the check fails until the count is
    // adjusted.
    EXPECT_FALSE(add.Check());
    add.AdjustArgumentCount();
    EXPECT_EQ(add.arguments.GetCount(), 2);
    // The surplus argument is dropped from the end: 1 + 2 gives 3, whereas losing the first one
    // would give 2 + 3 = 5.
    EXPECT_EQ(Unbox<int>(add.InvokeChecked()), 3);
    add.AdjustArgumentCount(); // never raises the count
    EXPECT_EQ(add.arguments.GetCount(), 2);

    // An object argument must be of the parameter's class or derive from it.
    MonoObject* derived = NewManagedObject(GetTestClass("DerivedScript"));
    // Used for both refusals below: once as an object of an unrelated class, once as an object
    // that reaches the parameter type only through an interface.
    MonoObject* implementer = NewManagedObject(GetTestClass("Implementer"));
    ScriptingInvocation takeBase(Thrower(), "TakeBase");
    takeBase.arguments.AddObject(derived);
    EXPECT_TRUE(takeBase.Check());
    ScriptingInvocation wrongBase(Thrower(), "TakeBase");
    wrongBase.arguments.AddObject(implementer);
    EXPECT_FALSE(wrongBase.Check());
    // Interfaces are not considered.
    ScriptingInvocation takeInterface(Thrower(), "TakeInterface");
    takeInterface.arguments.AddObject(implementer);
    EXPECT_FALSE(takeInterface.Check());
    // A failed argument check logs nothing by itself.
    EXPECT_TRUE(capture.Entries().empty());
}

TEST(ScriptingInvocation, ExceptionsAreReportedOnceOrReturned)
{
    {
        // The inner scopes end one capture before the next begins, so the entry of the first throw
        // cannot be counted in the second part.
        EntryCapture capture;
        ScriptingInvocationNoArgs invocation(FindMethodInClass(Thrower(), "Throw"));
        invocation.logContextInstanceID = 12;
        MonoObject* exception = nullptr;
        // Asking for the exception through the out parameter does not silence the report: the
        // caller receives it, the field holds the same object and one entry is still logged.
        EXPECT_EQ(invocation.Invoke(&exception), nullptr);
        EXPECT_NE(exception, nullptr);
        EXPECT_EQ(invocation.exception, exception);
        ExpectBoomReported(capture, "Thrower:Throw()");
    }
    {
        EntryCapture capture;
        ScriptingInvocation invocation(Thrower(), "ThrowBool");
        // With logging off, the field is the only sign of the throw. InvokeBool answers false both
        // for a method that returned false and for one that threw, so callers who care must look
        // at the exception.
        invocation.logException = false;
        EXPECT_FALSE(invocation.InvokeBool());
        EXPECT_NE(invocation.exception, nullptr);
        EXPECT_TRUE(capture.Entries().empty());
    }
    ScriptingInvocation yes(Thrower(), "ReturnTrue");
    EXPECT_TRUE(yes.InvokeBool());
}

// Calls the throwing method `name` of Thrower through the direct call that
// `prepare` gives it: the exception is reported as through the runtime's
// invoke, and the made method stays out of the stack trace.
void ExpectDirectCallReportsLikeInvoke(MonoObject* thrower, const char* name, void (*prepare)(ScriptingMethod&),
                                       bool answersBool)
{
    // prepare sets directCall on this local method, and the invocation is built from it
    // afterwards, so it starts out with the direct call in place.
    ScriptingMethod throws = FindMethodInClass(Thrower(), name);
    prepare(throws);
    // Without this check a method that was left unprepared would go through the runtime's invoke
    // and pass everything below without testing the direct call.
    ASSERT_NE(throws.directCall, nullptr);
    EntryCapture capture;
    ScriptingInvocationNoArgs invocation(throws);
    invocation.object = thrower;
    invocation.logContextInstanceID = 12;
    MonoObject* exception = nullptr;
    // The entry point has to suit the prepared call: Invoke on a method prepared for bool answers
    // goes through the runtime instead.
    if (answersBool)
        EXPECT_FALSE(invocation.InvokeBool(&exception));
    else
        EXPECT_EQ(invocation.Invoke(&exception), nullptr);
    EXPECT_NE(exception, nullptr);
    EXPECT_EQ(invocation.exception, exception);
    // The temporary string lives until the end of the full expression, so the pointer stays valid
    // throughout the call. For "ThrowFromInstance" the expected frame is
    // "Thrower:ThrowFromInstance()".
    ExpectBoomReported(capture, (std::string("Thrower:") + name + "()").c_str());
    EXPECT_EQ(capture.Entries()[0].stackTrace.find("DirectCall"), std::string::npos);
}

// Per-frame messages take their direct call: the call lands, and an
// exception is reported exactly as through the runtime's invoke.
TEST(ScriptingInvocation, DirectCallsRunAndReportLikeInvoke)
{
    MonoObject* thrower = NewManagedObject(Thrower());
    ASSERT_NE(thrower, nullptr);
    ScriptingMethod step = FindMethodInClass(Thrower(), "Step");
    PrepareDirectCall(step);
    ASSERT_NE(step.directCall, nullptr);
    ScriptingInvocationNoArgs call(step);
    call.object = thrower;
    // One invocation may be run repeatedly. Step hands nothing back, so the evidence that both
    // calls landed is the counter in the object, which must read 2.
    call.Invoke();
    call.Invoke();
    int calls = 0;
    mono_field_get_value(thrower, mono_class_get_field_from_name(Thrower(), "calls"), &calls);
    EXPECT_EQ(calls, 2);

    // Static, parameterised or value-returning methods keep the runtime's invoke.
    for (const char* name : {"ReturnTrue", "Instance", "Throw"})
    {
        ScriptingMethod other = FindMethodInClass(Thrower(), name);
        PrepareDirectCall(other);
        EXPECT_EQ(other.directCall, nullptr) << name;
    }

    ExpectDirectCallReportsLikeInvoke(thrower, "ThrowFromInstance", PrepareDirectCall, false);
}

// Coroutine steps (instance methods answering a bool) take the same kind of
// call through InvokeBool: the answer comes back, a thrown exception is
// reported as through the invoke, and other methods are left alone.
TEST(ScriptingInvocation, DirectBoolCallsAnswerAndReportLikeInvoke)
{
    MonoObject* thrower = NewManagedObject(Thrower());
    ASSERT_NE(thrower, nullptr);
    ScriptingMethod next = FindMethodInClass(Thrower(), "NextStep");
    PrepareDirectBoolCall(next);
    ASSERT_NE(next.directCall, nullptr);
    ScriptingInvocationNoArgs call(next);
    call.object = thrower;
    // The method's progress lives in the object, so the order of these calls matters: true first,
    // then false, and false again for the boxed call that follows.
    EXPECT_TRUE(call.InvokeBool());
    EXPECT_FALSE(call.InvokeBool());
    // Invoke on the same method still goes through the runtime and boxes the answer.
    MonoObject* boxed = call.Invoke();
    ASSERT_NE(boxed, nullptr);
    // A managed bool takes one byte; reading the box as an int would pick up bytes beyond the
    // value.
    EXPECT_EQ(*static_cast<unsigned char*>(mono_object_unbox(boxed)), 0);

    // Step is the mirror case: PrepareDirectCall accepts it, but it answers no bool and is
    // therefore refused here.
    for (const char* name : {"ReturnTrue", "Instance", "Step"})
    {
        ScriptingMethod other = FindMethodInClass(Thrower(), name);
        PrepareDirectBoolCall(other);
        EXPECT_EQ(other.directCall, nullptr) << name;
    }

    ExpectDirectCallReportsLikeInvoke(thrower, "ThrowFromNextStep", PrepareDirectBoolCall, true);
}

TEST(ScriptingInvocation, StaticCallsByName)
{
    EntryCapture capture;
    // Both misses return null and log an entry instead of failing hard. The wording differs
    // because a lookup by class name cannot say whether the class or the method was the missing
    // part.
    EXPECT_EQ(CallStaticMethod(Thrower(), "Missing", nullptr), nullptr);
    EXPECT_EQ(CallStaticMethodByClassName("NoClass", "Missing", nullptr), nullptr);
    EXPECT_EQ(capture.CountContaining("Couldn't call method Missing in class Thrower because it wasn't found."), 1u);
    EXPECT_EQ(
        capture.CountContaining("Couldn't call method Missing because the class NoClass or method couldn't be found."),
        1u);
    // The class is given by its bare name, with neither assembly nor namespace, and is still
    // found.
    MonoObject* trace = CallStaticMethodByClassName("StackTraceUtility", "ExtractStackTrace", nullptr);
    EXPECT_NE(trace, nullptr);
}

TEST(ScriptingExceptions, ParseStackTraceLocation)
{
    struct Case
    {
        const char* trace;
        const char* file;
        int line;
    };
    // The first "(at file:line)" in the trace wins and backslashes become slashes. The colon
    // before the number is the one that splits, so the drive colon in "C:\Work\Foo.cs:9" stays in
    // the path. Digits are read up to the first other character, so "12abc" gives 12. Without a
    // location, or without a colon in it, the result is an empty file and line -1.
    const Case cases[] = {
        {"Foo:Bar() (at Assets\\Scripts\\Foo.cs:42)\n", "Assets/Scripts/Foo.cs", 42},
        {"Foo:Bar() (at Assets/Scripts/Foo.cs:42)\nBaz:Q() (at Other.cs:7)\n", "Assets/Scripts/Foo.cs", 42},
        {"Foo:Bar() (at C:\\Work\\Foo.cs:9)", "C:/Work/Foo.cs", 9},
        {"Foo:Bar() (at Foo.cs:12abc)", "Foo.cs", 12},
        {"no location here", "", -1},
        {"Foo:Bar() (at nocolon)", "", -1},
    };
    for (const Case& c : cases)
    {
        // Fresh outputs for each case keep one result from leaking into the next. They start at
        // the values that stand for "no location".
        EngineString file;
        int line = -1;
        ParseStackTraceLocation(c.trace, line, file);
        EXPECT_EQ(std::string(file), c.file) << c.trace;
        EXPECT_EQ(line, c.line) << c.trace;
    }
}

// Replaces the manager's exception extraction method with one from Thrower for as long as the
// object lives. The method is shared by everything that logs exceptions through the manager, so it
// is restored in the destructor, which also runs when a failed ASSERT leaves the test early.
class ExtractorSwap
{
public:
    explicit ExtractorSwap(const char* name)
        : m_Saved(GetMonoManager().GetCommonClasses().extractStringFromExceptionInternal)
    {
        // m_Saved was filled in the initialiser list, before this assignment overwrites the shared
        // method.
        GetMonoManager().GetCommonClasses().extractStringFromExceptionInternal =
            FindMethodInClass(GetTestClass("Thrower"), name);
    }
    ~ExtractorSwap() { GetMonoManager().GetCommonClasses().extractStringFromExceptionInternal = m_Saved; }

private:
    ScriptingMethod m_Saved;
};

// Creates the exception without throwing it, so it carries no stack trace of its own.
MonoObject* MakeException(const char* message)
{
    return reinterpret_cast<MonoObject*>(
        mono_exception_from_name_msg(mono_get_corlib(), "System", "Exception", message));
}

TEST(ScriptingExceptions, ExtraTextPrecedesTheMessage)
{
    ExtractorSwap swap("ExtractMessageOnly");
    EntryCapture capture;
    // The exception was never thrown, so the file and line expected below can only come from the
    // substituted extractor. That extractor also yields the bare "boom", without the class name
    // that the usual one puts in front.
    LogScriptingException(MakeException("boom"), 5, "Error in callback: ");
    ASSERT_EQ(capture.Entries().size(), 1u);
    const CapturedEntry e = capture.Entries()[0];
    EXPECT_EQ(e.message, "Error in callback: boom");
    EXPECT_EQ(e.mode, 0x20104);
    EXPECT_EQ(e.contextInstanceID, 5);
    EXPECT_EQ(e.file, "Assets/Scripts/Foo.cs");
    EXPECT_EQ(e.line, 42);
}

TEST(ScriptingExceptions, FailingExtractionStillReportsTheEntry)
{
    ExtractorSwap swap("ExtractThrows");
    EntryCapture capture;
    // The extractor itself throws here. Its failure is logged first, as an entry of its own, and
    // the exception being reported still gets its entry. Since the message could not be read, only
    // the extra text is left, with an empty trace and line -1.
    LogScriptingException(MakeException("boom"), 0, "context: ");
    ASSERT_EQ(capture.Entries().size(), 2u);
    EXPECT_EQ(capture.Entries()[0].message, "Couldn't extract exception string from exception (another exception of "
                                            "class 'NullReferenceException' was thrown "
                                            "while processing the stack trace)");
    EXPECT_EQ(capture.Entries()[0].mode, 1);
    EXPECT_EQ(capture.Entries()[1].message, "context: ");
    EXPECT_EQ(capture.Entries()[1].mode, 0x20104);
    EXPECT_EQ(capture.Entries()[1].line, -1);
    EXPECT_TRUE(capture.Entries()[1].stackTrace.empty());
}

TEST(ScriptingExceptions, MessageTextIsNeverAFormat)
{
    EntryCapture capture;
    // Text taken as a printf format would make %s and %n use arguments that were never passed. It
    // has to come out character for character.
    LogScriptingException(MakeException("%s %n %d"), 0);
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, "Exception: %s %n %d");
}

TEST(ScriptingRaise, ExceptionCrossesTheInternalCallBoundary)
{
    // Reset first, because the flag is a global and could still be set from an earlier run in the
    // same process.
    g_NativeRaiseDestructorRan = false;
    MonoClass* nativeRaise = GetTestClass("NativeRaise");
    ScriptingInvocation caught(nativeRaise, "CatchNullReference");
    MonoObject* result = caught.InvokeChecked();
    // The script caught the exception itself, so nothing is left over for the invocation to hold.
    EXPECT_EQ(caught.exception, nullptr);
    EXPECT_EQ(std::string(ScriptingStringToCpp(reinterpret_cast<MonoString*>(result))),
              "caught NullReferenceException:");
    // The native destructor must have run by the time the managed catch has finished; an exception
    // that jumped over the native frame would leave the flag false.
    EXPECT_TRUE(g_NativeRaiseDestructorRan);

    ScriptingInvocation argument(nativeRaise, "CatchArgument");
    EXPECT_EQ(std::string(ScriptingStringToCpp(reinterpret_cast<MonoString*>(argument.InvokeChecked()))),
              "value 5 is out of range");

    ScriptingInvocation kavra(nativeRaise, "CatchKavra");
    EXPECT_EQ(std::string(ScriptingStringToCpp(reinterpret_cast<MonoString*>(kavra.InvokeChecked()))),
              "KavraEngine.KavraException:engine says no");

    // The same class with nothing raised: an ordinary result must still come back.
    ScriptingInvocation plain(nativeRaise, "CallNoRaise");
    EXPECT_EQ(Unbox<int>(plain.InvokeChecked()), 21);
}
} // namespace

namespace
{
TEST(ManagedThreads, UnhandledExceptionIsReportedAndOnlyEndsItsThread)
{
    EntryCapture capture;
    ScriptingInvocation invocation(GetTestClass("ThreadScripts"), "ThrowOnThread");
    // The log is examined as soon as this returns, so ThrowOnThread has to wait for its thread to
    // end.
    EXPECT_TRUE(invocation.InvokeBool());
    // The managed handler logs the chain as an error; off the main thread
    // the native handler returns and the process goes on.
    EXPECT_EQ(capture.CountContaining("Unhandled Exception: System.InvalidOperationException: thread boom"), 1u);

    // Shut-down (in the environment's tear-down) must not wait for this one.
    ScriptingInvocation sleeper(GetTestClass("ThreadScripts"), "StartForegroundSleeper");
    // The thread is deliberately left running. .NET normally waits for foreground threads before a
    // process ends, which is what makes it a test of shut-down.
    EXPECT_TRUE(sleeper.InvokeBool());
}
} // namespace
