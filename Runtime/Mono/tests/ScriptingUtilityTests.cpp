/*
 * Checks the helpers through which native code handles managed data: strings in both directions,
 * arrays, handles, class queries, constructors, text assets, the search for reachable objects and
 * thread attachment. Values are often written through a helper and read back through Mono's own
 * functions, or the reverse, so that an error in one is not hidden by the same error in the other.
 * Objects that must survive a collection or a longer sequence of calls are held by a GC handle,
 * which the test frees when done. Where a native object is tied to a managed wrapper, the link is
 * cleared before the native object is destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/objects/TextAsset.h"
#include "Runtime/Mono/tests/MonoTestEnvironment.h"

namespace
{
// The length is passed explicitly and counts UTF-16 units, not characters: U+1F600 counts as 2.
MonoString* Utf16(const std::u16string& text)
{
    return mono_string_new_utf16(mono_domain_get(), reinterpret_cast<const mono_unichar2*>(text.data()),
                                 int32_t(text.size()));
}

TEST(ScriptingStrings, ManagedToEngineStrings)
{
    // The cast picks the overload: there is also one taking the address of a string reference,
    // used further down, and a bare nullptr would fit both.
    EXPECT_EQ(std::string(ScriptingStringToCpp(static_cast<MonoString*>(nullptr))), "");
    EXPECT_EQ(std::string(ScriptingStringToCpp(Utf16(u""))), "");

    // Neighbouring lengths around 256, filled with different letters so that text left over from
    // one conversion could not pass for the other.
    const std::string ascii256(256, 'a');
    const std::string ascii257(257, 'b');
    EXPECT_EQ(std::string(ScriptingStringToCpp(NewManagedString(ascii256.c_str()))), ascii256);
    EXPECT_EQ(std::string(ScriptingStringToCpp(NewManagedString(ascii257.c_str()))), ascii257);
    // The expected literal is split before the "e" because a hex escape takes in all hex digits
    // that follow, and \x9fe would be a single escape.
    EXPECT_EQ(std::string(ScriptingStringToCpp(Utf16(u"gr\u00fc\u00dfe \u20ac"))), "gr\xc3\xbc\xc3\x9f"
                                                                                   "e \xe2\x82\xac");
    // The character is stored as two surrogates, which must be joined into one four-byte sequence.
    // Encoding the halves separately would give six bytes.
    EXPECT_EQ(std::string(BindingStringToCpp(Utf16(u"\U0001F600"))), "\xf0\x9f\x98\x80");

    MonoString* s = Utf16(u"abc");
    EXPECT_EQ(GetScriptingStringLength(s), 3);
    EXPECT_EQ(GetScriptingStringLength(nullptr), 0);
    EXPECT_EQ(std::string(ScriptingStringToCpp(&s)), "abc");
    EXPECT_TRUE(IsNullScriptingObject(static_cast<MonoObject*>(nullptr)));
    MonoString* none = nullptr;
    // The address passed is not null; what counts is the reference stored there.
    EXPECT_TRUE(IsNullScriptingObject(&none));
    EXPECT_FALSE(IsNullScriptingObject(&s));
}

TEST(ScriptingStrings, EngineToManagedStringsAreNeverNull)
{
    struct Case
    {
        const char* text;
        int length;
    };
    // The length is in UTF-16 units. Bytes that are not valid UTF-8 give an empty string, not a
    // partial one, and so does a null pointer. The last case is five bytes but three characters.
    const Case cases[] = {{"plain", 5}, {"\xe9t\xe9", 0}, {"", 0}, {nullptr, 0}, {"\xc3\xa9t\xc3\xa9", 3}};
    for (const Case& c : cases)
    {
        MonoString* s = NewManagedString(c.text);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(mono_string_length(s), c.length);
    }
    // With an explicit length a zero is an ordinary character, so all 7 are kept. The UTF-16
    // variant below takes no length and stops at the zero, which gives 2.
    EXPECT_EQ(mono_string_length(NewManagedStringWithLength("abc\0def", 7)), 7);
    EXPECT_EQ(mono_string_length(NewManagedStringWithLength("\xff\xfe", 2)), 0);
    EXPECT_EQ(mono_string_length(NewManagedStringFromUtf16(nullptr)), 0);
    const mono_unichar2 units[] = {'h', 'i', 0};
    EXPECT_EQ(mono_string_length(NewManagedStringFromUtf16(units)), 2);
    EXPECT_TRUE(IsAsciiUtf16(units, 0));
    // The low byte of 0x100 is 0, so a test that looked at the low byte alone would wrongly accept
    // this unit as ASCII.
    const mono_unichar2 wide[] = {'a', 0x100};
    char out[2];
    EXPECT_FALSE(CopyAsciiUtf16(out, wide, 2));
}

TEST(ScriptingUtility, ArraysHandlesAndObjects)
{
    EXPECT_EQ(ManagedArrayLength(nullptr), 0);
    // The element size comes before the count: three elements of 4 bytes.
    MonoArray* ints = NewManagedArray(mono_get_int32_class(), 4, 3);
    ASSERT_EQ(ManagedArrayLength(ints), 3);
    *static_cast<int*>(ManagedArrayElementAddress(ints, 2, 4)) = 9;
    // Index 2 at 4 bytes an element is byte 8 of the data. Reading it with Mono's accessor
    // confirms that the helper's address follows the real layout.
    EXPECT_EQ(mono_array_get(ints, int, 2), 9);

    MonoArray* strings = NewManagedArray(mono_get_string_class(), sizeof(void*), 2);
    MonoObject* text = reinterpret_cast<MonoObject*>(NewManagedString("x"));
    SetManagedArrayElementRef(strings, 1, text);
    EXPECT_EQ(GetManagedArrayElementRef(strings, 1), text);
    EXPECT_EQ(GetManagedArrayElementRef(strings, 0), nullptr);

    MonoArray* grid = NewManagedArray2D(2, 3, mono_get_int32_class());
    // The length of a two-dimensional array is its total: 2 * 3 = 6.
    EXPECT_EQ(ManagedArrayLength(grid), 6);
    EXPECT_EQ(ArrayClassElementSize(GetArrayClass(mono_get_double_class(), 1)), 8);

    ScriptingGCHandle handle = NewGCHandle(text);
    EXPECT_EQ(GetGCHandleTarget(handle), text);
    FreeGCHandle(handle);

    MonoClass* base = GetTestClass("BaseScript");
    MonoClass* derived = GetTestClass("DerivedScript");
    // A class counts as a subclass of itself, and an implemented interface counts as a base. The
    // argument check of ScriptingInvocation is stricter and ignores interfaces.
    EXPECT_TRUE(IsSubclassOf(derived, derived));
    EXPECT_TRUE(IsSubclassOf(derived, base));
    EXPECT_TRUE(IsSubclassOf(GetTestClass("Implementer"), GetTestClass("IScriptThing")));
    EXPECT_FALSE(IsSubclassOf(base, derived));
    EXPECT_TRUE(IsAbstractClass(GetTestClass("AbstractScript")));
    EXPECT_TRUE(IsInterfaceOrGenericParameter(GetTestClass("IScriptThing")));
    // Metadata names of generic classes end in a backtick and the number of type parameters, and
    // the lookup needs that full name.
    EXPECT_TRUE(IsGenericScriptClass(GetTestClass("GenericScript`1")));
    EXPECT_FALSE(IsGenericScriptClass(derived));
    MonoClass* list = mono_class_from_name(mono_get_corlib(), "System.Collections.Generic", "List`1");
    EXPECT_TRUE(IsCoreLibraryList(list));
    EXPECT_FALSE(IsCoreLibraryList(base));
    EXPECT_NE(GetListItemsField(list), nullptr);
    EXPECT_NE(GetListSizeField(list), nullptr);
    EXPECT_EQ(GetListItemsField(base), nullptr);

    // Engine objects carry their instance ID and native pointer by field name.
    MonoObject* wrapper = NewObjectForClassID(49);
    ASSERT_NE(wrapper, nullptr);
    SetInstanceIDOfManaged(wrapper, -42);
    // Only the address matters: it is stored and compared, never read through.
    int native = 0;
    SetCachedPtrOfManaged(wrapper, &native);
    EXPECT_EQ(GetInstanceIDFromManaged(wrapper), -42);
    EXPECT_EQ(GetCachedPtrFromManaged(wrapper), &native);
    EXPECT_EQ(GetInstanceIDFromManaged(nullptr), 0);

    mono_bool no = 0;
    EXPECT_FALSE(IsBoxedTrue(BoxValue(mono_get_boolean_class(), &no)));
    mono_bool yes = 1;
    EXPECT_TRUE(IsBoxedTrue(BoxValue(mono_get_boolean_class(), &yes)));
    EXPECT_TRUE(IsCurrentThreadAttached());
}

// A slot past the end is the next object's header: the write is refused and
// the neighbour stays whole through a collection.
TEST(ScriptingUtility, ReferencesOutsideAnArrayAreRefused)
{
    EntryCapture capture;
    MonoArray* strings = NewManagedArray(mono_get_string_class(), sizeof(void*), 2);
    MonoString* neighbour = NewManagedString("neighbour");
    // The handles keep both objects alive through the forced collection below.
    ScriptingGCHandle keepArray = NewGCHandle(reinterpret_cast<MonoObject*>(strings), true);
    ScriptingGCHandle keepNeighbour = NewGCHandle(reinterpret_cast<MonoObject*>(neighbour), true);
    MonoObject* text = reinterpret_cast<MonoObject*>(NewManagedString("x"));
    for (int index : {-1, 2, 3})
        SetManagedArrayElementRef(strings, index, text);
    SetManagedArrayElementRef(nullptr, 0, text);
    EXPECT_EQ(GetManagedArrayElementRef(strings, 2), nullptr);
    // A full collection walks the heap, so a damaged object header would do its harm here and not
    // at the write itself.
    mono_gc_collect(mono_gc_max_generation());
    EXPECT_EQ(ScriptingStringToCpp(neighbour), "neighbour");
    // The valid slots are still empty, so a bad index was refused and not moved to the nearest
    // valid one.
    EXPECT_EQ(GetManagedArrayElementRef(strings, 0), nullptr);
    EXPECT_EQ(GetManagedArrayElementRef(strings, 1), nullptr);
    // Three bad indexes, the null array and the read at index 2 make five entries. Entry 1 belongs
    // to the write at index 2, the first slot past the end.
    ASSERT_EQ(capture.Entries().size(), 5u);
    EXPECT_EQ(capture.Entries()[1].message, "A reference at index 2 is outside the managed array of length 2.");

    // Native records larger than the managed element would overflow too.
    EXPECT_EQ(NewManagedArray(mono_get_int32_class(), 8, 4), nullptr);
    EXPECT_EQ(capture.Entries().back().message,
              "An array of Int32 cannot hold native elements of 8 bytes (the managed element has 4).");
    FreeGCHandle(keepArray);
    FreeGCHandle(keepNeighbour);
}

// Looks the field up in the object's own class. It must be an int, because Mono copies the field's
// bytes straight into the local.
int ValueField(MonoObject* object)
{
    int value = 0;
    mono_field_get_value(object, mono_class_get_field_from_name(mono_object_get_class(object), "value"), &value);
    return value;
}

TEST(ScriptingUtility, DefaultConstructorRunsOnlyTheParameterlessOne)
{
    MonoObject* withDefault = NewManagedObject(GetTestClass("Ctors"));
    MonoObject* exception = nullptr;
    // Allocation alone runs no constructor, so the 1 read below shows that the parameterless one
    // ran.
    FindAndInvokeDefaultConstructor(withDefault, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(ValueField(withDefault), 1);

    MonoObject* withoutDefault = NewManagedObject(GetTestClass("NoDefaultCtor"));
    // With no parameterless constructor nothing is run in its place, and the field keeps its zero.
    // A null object is simply accepted.
    RunDefaultConstructor(withoutDefault);
    EXPECT_EQ(ValueField(withoutDefault), 0);
    RunDefaultConstructor(nullptr);
}

TEST(TextAsset, SetScriptKeepsValidText)
{
    struct Case
    {
        std::string text;
        bool keep;
        std::string stored;
    };
    // Valid UTF-8 is stored unchanged, and so is anything when keep is set. Otherwise invalid text
    // is reduced to plain ASCII: "caf\xe9!\x7f~" loses \xe9 and \x7f but keeps "~", which is 0x7e.
    // The text with an embedded zero stays whole at 4 bytes, although an invalid byte follows the
    // zero; it needs the explicit length to be built at all.
    const Case cases[] = {
        {"plain ascii", false, "plain ascii"},
        {"gr\xc3\xbc\xc3\x9f"
         "e",
         false,
         "gr\xc3\xbc\xc3\x9f"
         "e"},
        {"caf\xe9!\x7f~", false, "caf!~"},
        {std::string("ok\0\xe9", 4), false, std::string("ok\0\xe9", 4)},
        {"caf\xe9", true, "caf\xe9"},
        {"", false, ""},
        {"\xed\xa0\x80", false, ""}, // an encoded surrogate is not valid text
    };
    // One asset serves all cases, so they also show that new text replaces the old entirely: the
    // empty case comes right after a stored one.
    TextAsset* asset = NewObjectFromCode<TextAsset>();
    for (const Case& c : cases)
    {
        EXPECT_TRUE(c.keep ? asset->SetScript(c.text, true) : asset->SetScriptDefault(c.text));
        EXPECT_EQ(asset->GetScript(), c.stored);
    }
    EXPECT_EQ(asset->GetDeclaredName(), "");

    // The managed readers answer the stored bytes through the wrapper.
    asset->SetScript(std::string("a\0b\xc3\xa9", 5), true);
    MonoObject* wrapper = NewObjectForClassID(TextAsset::kClassID);
    SetCachedPtrOfManaged(wrapper, asset);
    MonoClass* reader = GetTestClass("TextReader");
    ScriptingInvocation text(reader, "Text");
    text.arguments.AddObject(wrapper);
    EXPECT_EQ(std::string(ScriptingStringToCpp(reinterpret_cast<MonoString*>(text.InvokeChecked()))), "a");
    ScriptingInvocation bytes(reader, "ByteCount");
    bytes.arguments.AddObject(wrapper);
    EXPECT_EQ(*static_cast<int*>(mono_object_unbox(bytes.InvokeChecked())), 5);
    // A wrapper with a null native pointer is what scripts see once the native object is gone; the
    // reader must answer with its null reference text. Clearing it also means the wrapper does not
    // point at the asset when that is destroyed below.
    SetCachedPtrOfManaged(wrapper, nullptr);
    ScriptingInvocation destroyed(reader, "TextOfDestroyed");
    destroyed.arguments.AddObject(wrapper);
    EXPECT_EQ(std::string(ScriptingStringToCpp(reinterpret_cast<MonoString*>(destroyed.InvokeChecked()))),
              "null reference");
    LockInstanceIDMap();
    DestroyObjectNow(asset);
    UnlockInstanceIDMap();
}
} // namespace

#include "Runtime/Mono/ScriptingLiveness.h"

namespace
{
struct Found
{
    std::vector<MonoObject*> objects;
    int largestBatch = 0;
};

// Receives the matches in batches, possibly several per search. The pointers are copied into
// Found, which also records the largest batch so the test can check the limit.
void CollectFound(MonoObject** objects, int count, void* userData)
{
    Found* found = static_cast<Found*>(userData);
    found->largestBatch = std::max(found->largestBatch, count);
    found->objects.insert(found->objects.end(), objects, objects + count);
}

TEST(ScriptingLiveness, FindsEachReachableObjectOnce)
{
    ScriptingInvocation build(GetTestClass("LivenessNode"), "Build");
    MonoObject* root = build.InvokeChecked();
    ASSERT_NE(root, nullptr);
    // The pointers gathered in Found keep nothing alive. This handle holds the root, and through
    // it the objects the root refers to.
    ScriptingGCHandle keep = NewGCHandle(root);
    MonoClass* textAsset = GetScriptingClass("KavraEngine.dll", "KavraEngine", "TextAsset");

    Found found;
    // With a batch limit of 2, three matches arrive as 2 and 1, so the largest batch is 2.
    LivenessState* state = LivenessBegin(textAsset, 2, CollectFound, &found);
    ASSERT_NE(state, nullptr);
    LivenessFromRoot(root, state);
    // All three are counted before LivenessFinish is called, so an incomplete last batch is
    // delivered when the search from a root ends.
    EXPECT_EQ(found.objects.size(), 3u);
    EXPECT_EQ(found.largestBatch, 2);
    LivenessFromRoot(root, state); // already visited
    EXPECT_EQ(found.objects.size(), 3u);
    // The state remembers visited objects across searches, so the statics add just the one match
    // not reached from the root: 3 + 1 = 4.
    LivenessFromStatics(state);
    EXPECT_EQ(found.objects.size(), 4u);
    for (MonoObject* o : found.objects)
        EXPECT_EQ(mono_object_get_class(o), textAsset);
    LivenessFinish(state);

    // A new state must find the same three again, so no visited marks may survive LivenessFinish.
    // The limit of 100 is never reached, which tests delivery of a batch that is not full.
    Found again;
    state = LivenessBegin(textAsset, 100, CollectFound, &again);
    LivenessFromRoot(root, state);
    EXPECT_EQ(again.objects.size(), 3u);
    LivenessFinish(state);
    FreeGCHandle(keep);
}

TEST(ScriptingThreads, UnattachedThreadsAreRefused)
{
    MonoMethod* add = FindMethodInClass(GetTestClass("Thrower"), "ReturnTrue").method;
    ASSERT_NE(add, nullptr);
    EntryCapture capture;
    // Both flags start opposite to what is expected, so a worker that did nothing would fail the
    // test.
    bool called = true;
    bool attachedResult = false;
    std::thread worker([&] {
        MonoObject* exception = nullptr;
        called = InvokeStaticRaw(add, nullptr, &exception) != nullptr;
        // The same call is made before and after attaching, so attachment is the only difference
        // between being refused and succeeding. The thread detaches itself before it ends.
        MonoThread* thread = AttachThread(mono_get_root_domain());
        attachedResult = IsBoxedTrue(InvokeStaticRaw(add, nullptr, &exception));
        DetachThread(thread);
    });
    // The worker writes the flags by reference without a lock; they may be read only after the
    // join.
    worker.join();
    EXPECT_FALSE(called);
    EXPECT_TRUE(attachedResult);
    // One entry for two calls: the refused one logged, the attached one did not.
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, "Thread is not attached to scripting runtime");
    EXPECT_EQ(capture.Entries()[0].mode, 0x40001);
}
} // namespace
