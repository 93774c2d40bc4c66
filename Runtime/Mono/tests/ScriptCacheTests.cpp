/*
 * Tests how script classes are turned into method tables, and how those tables and the script
 * objects are registered with the manager. The fixture installs a small table of engine messages
 * as the message source, so a cache built during a test has the fixed entries first and then one
 * slot for each row of that table. Build acquires a cache and hands out what was logged meanwhile;
 * the fixture holds the reference until it is destroyed. The tests of sharing and release acquire
 * and release by themselves, because the moment of each release matters there. The last two tests
 * work without the fixture.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/tests/MonoTestEnvironment.h"

namespace
{
// Engine messages as the message table would describe them.
const ScriptMessageDescriptor kMessages[] = {
    {"OnCollisionEnter", nullptr, kMessageCollisionParameter, kMessageSendToScripts},
    {"OnIntMessage", nullptr, kMessageIntParameter, kMessageSendToScripts},
    {"OnIntArrayMessage", nullptr, kMessageIntParameter, kMessageSendToScripts},
    {"OnFloatArrayMessage", nullptr, kMessageFloatParameter, kMessageSendToScripts},
    {"OnBoolMessage", nullptr, kMessageBoolParameter, kMessageSendToScripts},
    {"OnNothing", nullptr, kMessageNoParameter, kMessageSendToScripts},
    {"OnTwo", nullptr, kMessageIntParameter, kMessageSendToScripts},
    {"OnAnyObject", nullptr, kMessageAnyScriptingObject, kMessageSendToScripts},
    {"OnIntMessage", nullptr, kMessageIntParameter, 0}, // not delivered to scripts
};

class ScriptCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScriptMessageSource source;
        source.count = [] { return int(KAVRA_ARRAY_SIZE(kMessages)); };
        source.at = [](int i, ScriptMessageDescriptor& out) {
            // Index i is also the offset of the slot: row 4, OnBoolMessage, lands in methods at
            // kScriptMethodFixedCount + 4.
            out = kMessages[i];
            return true;
        };
        SetScriptMessageSource(source);
    }
    void TearDown() override { SetScriptMessageSource(ScriptMessageSource()); }

    // A fresh cache (not shared through the registry) and what building it reported.
    MonoScriptCache* Build(const char* className, std::vector<CapturedEntry>* reports = nullptr)
    {
        EntryCapture capture;
        MonoScriptCache* cache = AcquireScriptCache(GetTestClass(className), nullptr);
        if (reports)
            *reports = capture.Entries();
        // The reference is kept until the fixture dies, so a class built twice in one test gets
        // the same cache again. In a table of cases, a class that expects a report should
        // therefore be built for the first time in that row.
        m_Caches.push_back(cache);
        return cache;
    }
    ~ScriptCacheTest() override
    {
        for (MonoScriptCache* cache : m_Caches)
            ReleaseReference(cache);
    }

    std::vector<MonoScriptCache*> m_Caches;
};

// Names the class that declares the stored method, which tells an override from an inherited one:
// DerivedScript yields "DerivedScript" for Update but "BaseScript" for LateUpdate. An entry
// without a method gives an empty string and never reaches Mono.
const char* DeclaringClass(const ScriptingMethod& m)
{
    return m.method ? mono_class_get_name(mono_method_get_class(m.method)) : "";
}

// Each row builds one class and checks its type, at most one fixed entry, and the reports.
// CoroutineStart needs two rows: its Start leaves the plain entry empty and is stored in the
// kScriptMethodCoroutineStart entry, with no report. CoroutineAwake is refused instead, so its
// entry is empty and one report is expected.
TEST_F(ScriptCacheTest, FixedMessageTable)
{
    struct Case
    {
        const char* className;
        int scriptType;
        int entry;              // fixed entry to check, -1 none
        const char* declaredBy; // class declaring the stored method, "" for none
        const char* report;     // the one report expected, or null
    };
    const Case cases[] = {
        {"UpdateWithInt", kScriptTypeMonoBehaviour, kScriptMethodUpdate, "",
         "Script error (UpdateWithInt): Update() can not take parameters."},
        {"CoroutineStart", kScriptTypeMonoBehaviour, kScriptMethodStart, "", nullptr},
        {"CoroutineStart", kScriptTypeMonoBehaviour, kScriptMethodCoroutineStart, "CoroutineStart", nullptr},
        {"CoroutineAwake", kScriptTypeMonoBehaviour, kScriptMethodAwake, "",
         "Script error (CoroutineAwake): Awake() can not be a coroutine."},
        {"DerivedScript", kScriptTypeMonoBehaviour, kScriptMethodUpdate, "DerivedScript", nullptr},
        {"DerivedScript", kScriptTypeMonoBehaviour, kScriptMethodLateUpdate, "BaseScript", nullptr},
        {"HidingScript", kScriptTypeMonoBehaviour, kScriptMethodUpdate, "HidingScript", nullptr},
        {"RenderImageOne", kScriptTypeMonoBehaviour, kScriptMethodRenderImageFilter, "",
         "Script error (RenderImageOne): OnRenderImage.\nThe function must have exactly 2 parameters.\nThe function "
         "will be ignored."},
        {"RenderImageBase", kScriptTypeMonoBehaviour, kScriptMethodRenderImageFilter, "RenderImageBase", nullptr},
        {"ScriptableThing", kScriptTypeScriptableObject, kScriptMethodAwake, "ScriptableThing", nullptr},
        {"AbstractScript", kScriptTypeAbstractClass, -1, "", nullptr},
        {"GenericScript`1", kScriptTypeGenericClass, -1, "", nullptr},
        {"NotAScript", kScriptTypeNotDerived, -1, "", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        std::vector<CapturedEntry> reports;
        MonoScriptCache* cache = Build(c.className, &reports);
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(cache->scriptType, c.scriptType);
        // A class that cannot be used as a script has an empty method table. Its reports are not
        // compared, because continue skips the checks below.
        if (c.scriptType < 0)
        {
            EXPECT_EQ(cache->methods.size(), 0u);
            continue;
        }
        // Refused and undelivered messages keep their slots, so the size is the fixed count plus
        // all 9 rows, and the index of a message does not depend on the class.
        ASSERT_EQ(cache->methods.size(), size_t(kScriptMethodFixedCount) + KAVRA_ARRAY_SIZE(kMessages));
        if (c.entry >= 0)
        {
            EXPECT_STREQ(DeclaringClass(cache->GetMethod(c.entry)), c.declaredBy);
        }
        if (c.report)
        {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].message, c.report);
            EXPECT_EQ(reports[0].mode, 0x804);
            EXPECT_EQ(reports[0].file, "Runtime/Mono/MonoScriptCache");
            EXPECT_EQ(reports[0].identifier, GetMonoManager().GetInstanceID());
        }
        else
        {
            EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : reports[0].message);
        }
    }
}

// Rows 1 and 8 share the name OnIntMessage and the parameter kind and differ only in the last
// value. Slot 1 is filled and slot 8 is empty, which shows that the send flag decides there, not
// the method's signature.
TEST_F(ScriptCacheTest, EngineMessageParameters)
{
    std::vector<CapturedEntry> reports;
    MonoScriptCache* forms = Build("MessageForms", &reports);
    auto entry = [&](int i) { return forms->GetMethod(kScriptMethodFixedCount + i); };
    EXPECT_TRUE(entry(1).method);  // OnIntMessage(int)
    EXPECT_FALSE(entry(2).method); // int[] is refused
    EXPECT_FALSE(entry(3).method); // float[] is refused
    EXPECT_TRUE(entry(4).method);  // OnBoolMessage(bool)
    EXPECT_FALSE(entry(5).method); // takes a parameter the message has not
    EXPECT_FALSE(entry(6).method); // two parameters
    EXPECT_TRUE(entry(7).method);  // any object
    EXPECT_FALSE(entry(8).method); // not delivered to scripts

    // In the order of the message table: rows 2, 3, 5 and 6 give one report each. Row 8 stays
    // empty without one.
    const char* expected[] = {
        "Script error: OnIntArrayMessage\nThis message parameter has to be of type: \nThe message will be ignored.",
        "Script error: OnFloatArrayMessage\nThis message parameter has to be of type: \nThe message will be ignored.",
        "Script error: OnNothing\nThe message may not have any parameters.\nThe message will be ignored.",
        "Script error: OnTwo\nThe message must have 0 or 1 parameters.\nThe message will be ignored.",
    };
    // Has to stop the test on a mismatch, because the loop uses the size of reports to index
    // expected.
    ASSERT_EQ(reports.size(), KAVRA_ARRAY_SIZE(expected));
    for (size_t i = 0; i < reports.size(); ++i)
        EXPECT_EQ(reports[i].message, expected[i]);

    MonoScriptCache* collision = Build("CollisionString", &reports);
    EXPECT_FALSE(collision->GetMethod(kScriptMethodFixedCount + 0).method);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, "Script error: OnCollisionEnter\nThis message parameter has to be of type: "
                                  "Collision\nThe message will be ignored.");
}

TEST_F(ScriptCacheTest, CachesAreSharedPerClassAndReleased)
{
    ScriptingManager& manager = GetMonoManager();
    // Later counts are compared with this starting value, as other caches may already be
    // registered.
    size_t before = manager.GetScriptCacheCount();
    MonoClass* klass = GetTestClass("DerivedScript");
    MonoScriptCache* first = AcquireScriptCache(klass, nullptr);
    MonoScriptCache* second = AcquireScriptCache(klass, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->refCount.load(), 3); // the registry's and two users'
    EXPECT_EQ(manager.GetScriptCacheCount(), before + 1);
    EXPECT_EQ(first->classKey, "Assembly-CSharp::DerivedScript");

    // A class with the same name in another namespace is another identity.
    MonoScriptCache* other = AcquireScriptCache(GetTestClass("Namespaced", "Game.Scripts"), nullptr);
    EXPECT_NE(other, first);

    // first and second are one pointer holding two references. Releasing one takes the count from
    // 3 to 2 and the cache can still be found; releasing the other leaves just the registry's own,
    // and the cache is dropped from the registry.
    ReleaseReference(first);
    EXPECT_EQ(manager.FindScriptCache("Assembly-CSharp::DerivedScript"), second);
    ReleaseReference(second);
    EXPECT_EQ(manager.FindScriptCache("Assembly-CSharp::DerivedScript"), nullptr);
    ReleaseReference(other);
    EXPECT_EQ(manager.GetScriptCacheCount(), before);
}

TEST_F(ScriptCacheTest, ReleaseReachesAManagerOutOfItsSlot)
{
    // A tool that takes the manager out of its slot before tearing scripts
    // down must not leave the manager's registry pointing at a freed cache.
    ScriptingManager& manager = GetMonoManager();
    MonoScriptCache* cache = AcquireScriptCache(GetTestClass("DerivedScript"), nullptr);
    ASSERT_EQ(manager.FindScriptCache("Assembly-CSharp::DerivedScript"), cache);
    SetManagerAtIndex(kMonoManager, nullptr);
    ReleaseReference(cache);
    // Put back with no ASSERT since the slot was emptied, because an early return would leave it
    // empty for later tests.
    SetManagerAtIndex(kMonoManager, &manager);
    EXPECT_EQ(manager.FindScriptCache("Assembly-CSharp::DerivedScript"), nullptr);
}

// The missing-class text does not carry the name passed in; the abstract and generic texts do.
TEST(ScriptTypeMessage, Texts)
{
    EXPECT_EQ(std::string(GetScriptTypeMessage(kScriptTypeMissingClass, "A")),
              "The referenced script on this Behaviour is missing!");
    EXPECT_EQ(std::string(GetScriptTypeMessage(kScriptTypeAbstractClass, "")),
              "The class named 'Unknown' is abstract. The script class can't be abstract!");
    EXPECT_EQ(std::string(GetScriptTypeMessage(kScriptTypeGenericClass, "G")),
              "The class named 'G' is generic. Generic MonoBehaviours are not supported!");
    EXPECT_EQ(std::string(GetScriptTypeMessage(0, "A")), "");
    EXPECT_TRUE(IsValidScriptType(2));
    EXPECT_FALSE(IsValidScriptType(-1));
}

TEST(MonoScript, NamesClassesAndFindsThem)
{
    MonoClass* klass = GetTestClass("Namespaced", "Game.Scripts");
    MonoScript* script = CreateMonoScriptForClass(klass);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetAssemblyName(), "Assembly-CSharp.dll");
    EXPECT_EQ(script->GetScriptFullClassName(), "Game.Scripts.Namespaced");
    EXPECT_EQ(script->GetClass(), klass);
    EXPECT_EQ(script->GetScriptType(), kScriptTypeMonoBehaviour);
    EXPECT_EQ(script->GetDeclaredName(), "Namespaced");

    ScriptingManager& manager = GetMonoManager();
    EXPECT_EQ(manager.FindScriptForClass(klass), script);
    EXPECT_EQ(manager.FindScriptByClassName("Namespaced"), script);
    EXPECT_EQ(manager.FindScript("Namespaced", "Game.Scripts", "Assembly-CSharp.dll"), script);
    // Name, namespace and assembly have to match together here, unlike FindScriptByClassName,
    // which found the script by its bare name.
    EXPECT_EQ(manager.FindScript("Namespaced", "", "Assembly-CSharp.dll"), nullptr);
    EXPECT_EQ(manager.FindScriptForClass(nullptr), nullptr);

    MonoScript* plain = NewObjectFromCode<MonoScript>();
    plain->Init("", "NoSuchClass", "", "Assembly-CSharp.dll", false);
    // A failed class lookup still leaves a script object that can be asked: it reports
    // kScriptTypeMissingClass and gives its full name, without a dot because it has no namespace.
    plain->FinishLoad(kFinishLoadCreated);
    EXPECT_EQ(plain->GetScriptType(), kScriptTypeMissingClass);
    EXPECT_EQ(plain->GetScriptFullClassName(), "NoSuchClass");

    // A destroyed script leaves the set on the next search.
    int scriptID = script->GetInstanceID();
    LockInstanceIDMap();
    DestroyObjectNow(script);
    DestroyObjectNow(plain);
    UnlockInstanceIDMap();
    // This search has to come before the loop, since it is what drops the destroyed script's ID
    // from the set. The ID was saved earlier because script dangles by now.
    EXPECT_EQ(manager.FindScriptForClass(klass), nullptr);
    for (int id : manager.GetScriptInstanceIDs())
        EXPECT_NE(id, scriptID);
}
} // namespace
