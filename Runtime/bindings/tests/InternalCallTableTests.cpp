// A registration table of test bodies called from a fixture assembly built
// by mcs, as scripts call them: structure results by value, strings, the
// exception boundary, wrapper resolution and record arrays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/tests/MonoManagerTestSupport.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/TextAsset.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/persistence/SerializedFileWriter.h"

namespace
{
// Filled in by the environment's SetUp and read by CallManaged to find the script image, so no
// managed call can be made before SetUp has run.
MonoManager* s_Manager = nullptr;
// Texts that scripts passed to CallTable_Record, in call order. The tests share it, so each use
// clears it first.
std::vector<std::string> s_Recorded;

Vector3f CallTable_MakeVector3(float x, float y, float z)
{
    return Vector3f(x, y, z);
}

Rectf CallTable_MakeRect(float x, float y, float width, float height)
{
    return Rectf(x, y, width, height);
}

// Fills the sixteen floats in storage order with first, first + 1 and so on, so a lost or swapped
// element shows up: 0.5 must give 0.5 to 15.5.
Matrix4x4f CallTable_MakeMatrix(float first)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.GetPtr()[i] = first + float(i);
    return m;
}

// The conversion also takes a null string and gives an empty text, which the string test relies
// on.
void CallTable_Record(MonoString* text)
{
    s_Recorded.push_back(ScriptingStringToCpp(text).c_str());
}

void CallTable_RaiseNullReference()
{
    RaiseNullReference();
}

// The value is dropped, since the test is after the raise: both a holder without a record and a
// null holder must end in a NullReferenceException with the text "GetRef".
void CallTable_ReadRecord(MonoObject* holder)
{
    GetNativeRecordOrRaise<int>(holder);
}

void CallTable_RaiseLong(int length)
{
    // The text goes in as a "%s" argument, so its length is tested without its characters being
    // read as a format.
    const std::string text(size_t(length), 'x');
    RaiseKavraException("%s", text.c_str());
}

// Two UTF-8 bytes per character, so a cut at an odd byte count would split one.
void CallTable_RaiseLongUmlauts(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "\xc3\xa4";
    RaiseKavraException("%s", text.c_str());
}

int CallTable_InstanceIDOf(MonoObject* target)
{
    return ManagedObjectRef<Object>::GetReference(target).GetInstanceID();
}

// Returns 1 where CallTable_OtherAnswer returns 2, so a script's result tells which body its name
// is bound to.
int CallTable_Answer()
{
    return 1;
}

int CallTable_OtherAnswer()
{
    return 2;
}

typedef std::pair<std::string, std::string> TextPair;

// Takes pairs from managed to native and back. Null and empty strings fall together: a null half
// becomes "" on the way in, and an empty half becomes null on the way out.
MonoArray* CallTable_CopyPairs(MonoArray* pairs)
{
    std::vector<TextPair> native;
    // The lambda gets both string fields of one element as plain objects, hence the casts. It sees
    // no null elements: those raise an exception that names their index.
    ManagedArrayToNativeVector(pairs, native, [](MonoObject* first, MonoObject* second, TextPair& out) {
        out.first = first ? ScriptingStringToCpp(reinterpret_cast<MonoString*>(first)).c_str() : "";
        out.second = second ? ScriptingStringToCpp(reinterpret_cast<MonoString*>(second)).c_str() : "";
    });
    // The result takes its element class from the array passed in, so the script's record type
    // need not be looked up by name here.
    MonoClass* element = mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(pairs)));
    return NativeVectorToManagedArray(native, element, [](const TextPair& in, MonoObject*& first, MonoObject*& second) {
        first = in.first.empty() ? nullptr : reinterpret_cast<MonoObject*>(NewManagedString(in.first.c_str()));
        second = in.second.empty() ? nullptr : reinterpret_cast<MonoObject*>(NewManagedString(in.second.c_str()));
    });
}

// The order matters: the last test expects "CallTable::Answer" at index 9, so add new entries at
// the end or adjust that index.
const InternalCallEntry kCalls[] = {
    InternalCall<&CallTable_MakeVector3>("CallTable::MakeVector3"),
    InternalCall<&CallTable_MakeRect>("CallTable::MakeRect"),
    InternalCall<&CallTable_MakeMatrix>("CallTable::MakeMatrix"),
    InternalCall<&CallTable_Record>("CallTable::Record"),
    InternalCall<&CallTable_RaiseNullReference>("CallTable::RaiseNullReference"),
    InternalCall<&CallTable_ReadRecord>("CallTable::ReadRecord"),
    InternalCall<&CallTable_RaiseLong>("CallTable::RaiseLong"),
    InternalCall<&CallTable_RaiseLongUmlauts>("CallTable::RaiseLongUmlauts"),
    InternalCall<&CallTable_InstanceIDOf>("CallTable::InstanceIDOf"),
    InternalCall<&CallTable_Answer>("CallTable::Answer"),
    InternalCall<&CallTable_CopyPairs>("CallTable::CopyPairs"),
};
// Defines kCallTableTestInternalCalls, which SetUp registers. The first argument is also the table
// name that a refusal prints in the log.
KAVRA_INTERNAL_CALL_TABLE(CallTableTest, kCalls);

// Reuses a name from kCalls with another body. SetUp leaves this table out, so that the last test
// can see it refused.
const InternalCallEntry kDuplicateCalls[] = {
    InternalCall<&CallTable_OtherAnswer>("CallTable::Answer"),
};
KAVRA_INTERNAL_CALL_TABLE(CallTableDuplicate, kDuplicateCalls);

// Starts the scripting runtime once for the whole test program, so the tests share its domain, its
// loaded assemblies and the registered calls.
class CallTableEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SetDataFolder(KAVRA_CALL_TABLE_TEST_DATA);
        RegisterScriptingTestClasses();
        InitManagerSlots();
        CreatePersistentManager(KAVRA_CALL_TABLE_TEST_DATA);

        const std::string managed = std::string(KAVRA_CALL_TABLE_TEST_DATA) + "/Managed";
        ASSERT_TRUE(InitializeMono({managed}, managed));
        ASSERT_TRUE(RegisterAllInternalCalls());
        // The return value counts newly registered names. Equality with the table size proves that
        // no name was taken before.
        ASSERT_EQ(int(kCallTableTestInternalCalls.count), RegisterInternalCallTable(kCallTableTestInternalCalls));
        // Started after both registrations, so script code finds its native bodies from its first
        // call on.
        ASSERT_EQ(0, StartTestMonoManager(s_Manager));
    }

    void TearDown() override
    {
        // Takes things down in the reverse order of SetUp, the script manager before the
        // persistent manager. The tests made no scripts, so the list is empty.
        std::vector<MonoScript*> none;
        StopTestMonoManager(s_Manager, none);
        DeletePersistentManager();
    }
};

// The initialiser runs before main, which is how the environment gets known in time. The test
// framework owns the object and deletes it.
[[maybe_unused]] ::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new CallTableEnvironment);

// Calls a static method of the fixture's CallTable class.
MonoObject* CallManaged(const char* method, std::vector<void*> arguments = {})
{
    // A missing image or class falls through to a null method, so one check reports all three
    // cases under the method's name.
    MonoImage* image = s_Manager->GetScriptImage(kScriptAssemblies);
    MonoClass* klass = image ? mono_class_from_name(image, "", "CallTable") : nullptr;
    // Overloads are told apart by argument count alone, so the fixture needs a different name for
    // methods with equally many parameters.
    MonoMethod* m = klass ? mono_class_get_method_from_name(klass, method, int(arguments.size())) : nullptr;
    EXPECT_NE(nullptr, m) << method;
    if (m == nullptr)
        return nullptr;
    MonoObject* exception = nullptr;
    // Each argument slot holds a pointer to the value for value types, such as &length, but the
    // object pointer itself for strings and wrappers.
    MonoObject* result = mono_runtime_invoke(m, nullptr, arguments.data(), &exception);
    EXPECT_EQ(nullptr, exception) << method;
    return result;
}

std::string CallManagedText(const char* method, std::vector<void*> arguments = {})
{
    MonoObject* result = CallManaged(method, std::move(arguments));
    // "(null)" keeps a null result apart from an empty string in the comparisons.
    return result ? ScriptingStringToCpp(reinterpret_cast<MonoString*>(result)).c_str() : "(null)";
}

// Three, four and sixteen floats are returned, since calling conventions may hand back small and
// large structures in different ways. Each unboxed pointer leads into the boxed object, so the
// value is copied out at once.
TEST(InternalCallTable, StructuresReturnByValueWhole)
{
    const Vector3f v = *static_cast<Vector3f*>(mono_object_unbox(CallManaged("Vector3Result")));
    EXPECT_EQ(Vector3f(1.5f, -2.0f, 3.25f), v);

    const Rectf r = *static_cast<Rectf*>(mono_object_unbox(CallManaged("RectResult")));
    EXPECT_EQ(10.0f, r.x);
    EXPECT_EQ(20.0f, r.y);
    EXPECT_EQ(30.0f, r.width);
    EXPECT_EQ(40.0f, r.height);

    const Matrix4x4f m = *static_cast<Matrix4x4f*>(mono_object_unbox(CallManaged("MatrixResult")));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0.5f + float(i), m.GetPtr()[i]) << i;
}

TEST(InternalCallTable, StringsOnBothSidesOfTheShortPathGiveTheSameUtf8)
{
    const std::u16string eAcute = u"\u00e9";
    // The cases lie around 256 both in UTF-16 units and in UTF-8 bytes: 255 letters and one
    // accented letter are 256 units but 257 bytes, while 128 accented letters are 128 units but
    // 256 bytes.
    const struct
    {
        std::u16string text;
        std::string utf8;
    } cases[] = {
        {std::u16string(256, u'a'), std::string(256, 'a')},
        {std::u16string(257, u'a'), std::string(257, 'a')},
        {std::u16string(255, u'a') + eAcute, std::string(255, 'a') + "\xc3\xa9"},
        {std::u16string(256, u'a') + eAcute, std::string(256, 'a') + "\xc3\xa9"},
        {std::u16string(128, u'\u00e9'),
         [] {
             std::string s;
             for (int i = 0; i < 128; ++i)
                 s += "\xc3\xa9";
             return s;
         }()},
    };
    for (const auto& c : cases)
    {
        s_Recorded.clear();
        MonoString* text = mono_string_new_utf16(
            mono_domain_get(), reinterpret_cast<const mono_unichar2*>(c.text.data()), int32_t(c.text.size()));
        CallManaged("RecordText", {text});
        ASSERT_EQ(1u, s_Recorded.size());
        EXPECT_EQ(c.utf8, s_Recorded[0]) << c.text.size() << " units";
    }

    // A null string must still reach the native body and arrive there as empty text.
    s_Recorded.clear();
    CallManaged("RecordText", {nullptr});
    ASSERT_EQ(1u, s_Recorded.size());
    EXPECT_EQ("", s_Recorded[0]);
}

TEST(InternalCallTable, RaisesBecomeTheManagedExceptionOfTheCall)
{
    // The fixture catches the exception itself and returns "type|message". If one escaped,
    // CallManaged would report a failure.
    EXPECT_EQ("System.NullReferenceException|", CallManagedText("NullReferenceOutcome"));
    // A pointer-holding wrapper without its record, and none at all.
    EXPECT_EQ("System.NullReferenceException|GetRef", CallManagedText("EmptyRecordOutcome"));
    EXPECT_EQ("System.NullReferenceException|GetRef", CallManagedText("NullRecordOutcome"));

    // One length that just fits, one that is a single byte too long and one far beyond: each must
    // give exactly 5119 characters.
    for (int length : {5119, 5120, 9000})
    {
        const std::string outcome = CallManagedText("LongMessageOutcome", {&length});
        const std::string prefix = "KavraEngine.KavraException|";
        // Must stop the test on a mismatch, because the substr below throws when the text is
        // shorter than the prefix.
        ASSERT_EQ(0u, outcome.find(prefix)) << outcome.substr(0, 80);
        EXPECT_EQ(std::string(5119, 'x'), outcome.substr(prefix.size())) << length;
    }
    // Cut where a character ends: 2559 two-byte characters (5118 bytes).
    int umlauts = 3000;
    // 3000 characters make 6000 bytes. The limit of 5119 is odd and would fall inside the 2560th
    // character, so that one has to go as a whole.
    const std::string outcome = CallManagedText("LongUmlautOutcome", {&umlauts});
    std::string expected = "KavraEngine.KavraException|";
    for (int i = 0; i < 2559; ++i)
        expected += "\xc3\xa4";
    EXPECT_EQ(expected, outcome);
}

TEST(InternalCallTable, UnboundWrapperRaisesNullReference)
{
    EXPECT_EQ("System.NullReferenceException|", CallManagedText("UnboundOutcome"));
}

TEST(InternalCallTable, ReleasedFileBackedWrapperResolvesAgainByItsID)
{
    // A serialized file with one text asset.
    TextAsset* source = NewObjectFromCode<TextAsset>();
    source->SetName("greeting");
    source->SetScriptRaw("hello");
    WriterReferenceTable table;
    // Ties the object to path "calltable.assets" and file ID 1. The object list below and the
    // later lookup by path must use the same pair.
    table.Assign(source->GetInstanceID(), "calltable.assets", 1);
    DynamicArray<UInt8> bytes;
    ASSERT_TRUE(BuildSerializedFile({{1, source}}, table, "calltable.assets", bytes));
    // With the source gone, a later "hello" can come only from the file.
    DestroySingleObject(source);
    // The process ID keeps test programs that run at the same time from writing to one file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kavra-calltable-" + std::to_string(::getpid()) + ".assets");
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before anything loads it.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    PersistentManager& pm = GetPersistentManager();
    pm.SetPathRemap("calltable.assets", file.string());

    const int id = pm.GetInstanceIDFromPathAndFileID("calltable.assets", 1);
    Object* loaded = DereferenceInstanceID(id);
    ASSERT_NE(nullptr, dynamic_cast<TextAsset*>(loaded));
    MonoObject* wrapper = GetManagedWrapper(loaded);
    ASSERT_NE(nullptr, wrapper);
    // Keeps the managed wrapper alive after its native object is gone. The wrapper is then fetched
    // from this handle again.
    const ScriptingGCHandle keep = NewGCHandle(wrapper, false);

    // Unloading releases the wrapper; its next use loads the asset again and
    // leaves the wrapper unbound.
    UnloadAssetFromScripting(loaded);
    wrapper = GetGCHandleTarget(keep);
    // Both checks are needed first: they show that neither the wrapper nor the object table still
    // holds the asset, so TextOf has to load it.
    EXPECT_EQ(nullptr, GetCachedPtrFromManaged(wrapper));
    EXPECT_EQ(nullptr, FindObjectByInstanceID(id));
    EXPECT_EQ("hello", CallManagedText("TextOf", {wrapper}));
    EXPECT_NE(nullptr, FindObjectByInstanceID(id));
    EXPECT_EQ(nullptr, GetCachedPtrFromManaged(wrapper));
    // The ID stays readable although the wrapper has no native pointer.
    EXPECT_EQ(id, *static_cast<int*>(mono_object_unbox(CallManaged("InstanceIDOfObject", {wrapper}))));

    // A wrapper whose ID names an object of another class resolves to nothing.
    EXPECT_EQ(nullptr, ManagedObjectRef<MonoManager>::GetPtr(wrapper));

    // Undoes the test's traces: the handle, the asset that TextOf loaded again, then the file.
    FreeGCHandle(keep);
    if (Object* again = FindObjectByInstanceID(id))
        UnloadAssetFromScripting(again);
    std::filesystem::remove(file);
}

TEST(InternalCallTable, RecordArraysRoundTripAndNameTheNullElement)
{
    // The call gets a pointer to this value, so its type must have the size of a managed bool.
    MonoBoolean withNull = 0;
    EXPECT_EQ("ab;-d;e-;", CallManagedText("PairsOutcome", {&withNull}));
    withNull = 1;
    EXPECT_EQ("System.NullReferenceException|Element 1 is null", CallManagedText("PairsOutcome", {&withNull}));
}

TEST(InternalCallTable, SecondBodyForARegisteredNameIsRefused)
{
    LogCapture log(true);
    EXPECT_EQ(0, RegisterInternalCallTable(kCallTableDuplicateInternalCalls));
    EXPECT_EQ(1u,
              log.CountContaining("'CallTable::Answer' of CallTableDuplicate is already registered by CallTableTest"));
    // The first body stays bound: 1 comes from CallTable_Answer, while 2 would mean that the
    // refused one had replaced it.
    EXPECT_EQ(1, *static_cast<int*>(mono_object_unbox(CallManaged("AnswerResult"))));
    EXPECT_EQ(&kCalls[9], FindRegisteredInternalCall("CallTable::Answer"));

    // The same table again changes nothing and says nothing.
    log.Clear();
    EXPECT_EQ(0, RegisterInternalCallTable(kCallTableTestInternalCalls));
    EXPECT_EQ(0u, log.Count());
}
} // namespace
