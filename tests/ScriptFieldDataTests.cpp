// A data folder with script components built by kavra-build-data from a
// description, then read the way the player reads it: through the persistent
// manager with the runtime on the folder's assemblies.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Thread.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/persistence/ObjectAreaSerialization.h"
#include "Runtime/persistence/PersistentManager.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace
{
const fs::path kScripts = fs::path(KAVRA_MONO_TEST_DATA) / "Managed";
const fs::path kDescription = fs::path(KAVRA_SCRIPT_FIELD_DESCRIPTIONS) / "script-fields.json";

// A folder of this process (tests run side by side), removed at the end.
fs::path WorkFolder()
{
    // Fixed on the first call, so every helper shares one path for the life of the process.
    static const fs::path folder = fs::temp_directory_path() / ("kavra-script-field-data-" + std::to_string(getpid()));
    return folder;
}

// Makes `text` one literal word for the shell that popen starts. A quote inside closes the string,
// adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs kavra-build-data; its exit status, with stdout and stderr in `output`.
int RunBuilder(const std::vector<std::string>& arguments, std::string& output)
{
    std::string command = Quoted(KAVRA_BUILD_DATA_PATH);
    for (const std::string& a : arguments)
        command += " " + Quoted(a);
    // popen hands over stdout alone, so stderr is joined to it here; the refusal messages are then
    // found whichever stream they use.
    command += " 2>&1";
    output.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[4096];
    size_t n;
    // Drained to the end before pclose, which closes the pipe before it waits: a builder still
    // writing could then die of SIGPIPE and spoil the status.
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    const int status = pclose(pipe);
    // pclose gives a wait status, not an exit code. An end by signal becomes -1, the same as a
    // failed popen, and matches neither the 0 nor the 1 the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An empty data folder whose "Managed" holds the test script assemblies.
fs::path PrepareFolder(const std::string& name, bool withScripts = true)
{
    const fs::path folder = WorkFolder() / name;
    // copy_file throws when its target exists, and a mainData left behind would defeat the check
    // that a refused build writes none, so the old folder goes first.
    fs::remove_all(folder);
    fs::create_directories(folder / "Managed");
    fs::copy_file(kScripts / "KavraEngine.dll", folder / "Managed" / "KavraEngine.dll");
    if (withScripts)
        fs::copy_file(kScripts / "Assembly-CSharp.dll", folder / "Managed" / "Assembly-CSharp.dll");
    return folder;
}

// Parsed anew on each call, so a case can change its copy without affecting the next one.
json ReadDescription()
{
    std::ifstream in(kDescription);
    return json::parse(in);
}

fs::path WriteDescription(const json& description, const std::string& name)
{
    const fs::path path = WorkFolder() / (name + ".json");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // builder opens it. It creates no folders: WorkFolder() must exist already, which the
    // environment below sees to.
    std::ofstream(path) << description.dump(2);
    return path;
}

// The result refers into `description`, so assigning through it edits the document itself. Only
// the first file's objects are searched; an unknown id throws, which fails the test instead of
// leaving the description unchanged.
json& BehaviourFields(json& description, int id)
{
    for (json& object : description["files"][0]["objects"])
        if (object.value("id", 0) == id)
            return object["fields"];
    throw std::runtime_error("no such object");
}

// Reads a managed field by name. A null object or an unknown field gives T's zero value, so an
// expected 0 or null cannot tell a missing field from a stored one.
template<class T>
T FieldValue(MonoObject* object, const char* name)
{
    T value{};
    MonoClassField* field = object ? mono_class_get_field_from_name(mono_object_get_class(object), name) : nullptr;
    if (field)
        mono_field_get_value(object, field, &value);
    return value;
}

std::string StringField(MonoObject* object, const char* name)
{
    return ManagedStringToUtf8(FieldValue<MonoString*>(object, name)).c_str();
}

// Copies the elements out so that whole arrays compare with ==. A null array gives an empty
// vector, just as an empty one does.
template<class T>
std::vector<T> ArrayField(MonoObject* object, const char* name)
{
    MonoArray* array = FieldValue<MonoArray*>(object, name);
    std::vector<T> values;
    for (uintptr_t i = 0; array && i < mono_array_length(array); ++i)
        values.push_back(mono_array_get(array, T, i));
    return values;
}

class WorkFolderEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { fs::create_directories(WorkFolder()); }
    void TearDown() override
    {
        // With the error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(WorkFolder(), ec);
    }
};
// The initialiser runs before main, early enough for the registration to count, and the variable
// exists only to make that call. GoogleTest owns the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new WorkFolderEnvironment);
} // namespace

// The builder writes the script fields, and its own reread of the folder
// finds every object consuming exactly its bytes and every described field
// (references between script components included) stored.
TEST(ScriptFieldData, BuilderWritesVerifiesAndComparesScriptFields)
{
    const fs::path folder = PrepareFolder("built");
    std::string output;
    ASSERT_EQ(0, RunBuilder({kDescription.string(), folder.string()}, output)) << output;
    EXPECT_EQ(0, RunBuilder({"--verify", folder.string()}, output)) << output;
    EXPECT_EQ(0, RunBuilder({"--compare", kDescription.string(), folder.string()}, output)) << output;

    // The dump is plain JSON on stdout, the runtime's start-up lines kept out.
    ASSERT_EQ(0, RunBuilder({"--dump", folder.string()}, output)) << output;
    // Text after the last brace is cut off, but parsing starts at the first character, so a
    // start-up line ahead of the JSON still fails the test.
    const json dumped = json::parse(output.substr(0, output.rfind('}') + 1));
    const json& objects = dumped["files"][0]["objects"];
    const json* second = nullptr;
    for (const json& o : objects)
        if (o["id"] == 103)
            second = &o;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ((*second)["fields"]["untouched"], 42);
    // A reference is dumped as the target's id: 103 points back at 102.
    EXPECT_EQ((*second)["fields"]["partner"], 102);
}

// Descriptions the builder refuses once the runtime knows the script.
TEST(ScriptFieldData, BuilderRefusesBadScriptFields)
{
    struct Case
    {
        const char* name;
        void (*change)(json& description);
        bool withScripts;
        const char* message;
    };
    // Each row spoils one thing, so the message shows which check refused it. The two reference
    // rows differ in that 100 exists but has the wrong class, while 999 does not exist at all.
    const Case cases[] = {
        {"wrong-type", [](json& d) { BehaviourFields(d, 102)["score"] = "many"; }, true, "score: expected an integer"},
        {"misspelt", [](json& d) { BehaviourFields(d, 103)["scroe"] = 1; }, true, "no field \"scroe\""},
        {"nested-misspelt", [](json& d) { BehaviourFields(d, 102)["badge"]["rnak"] = 1; }, true,
         "no field \"badge.rnak\""},
        {"missing-class", [](json& d) { d["files"][1]["objects"][0]["fields"]["m_ClassName"] = "Unscored"; }, true,
         "the class BuiltData.Unscored (Assembly-CSharp.dll) cannot be found"},
        {"no-assembly", [](json&) {}, false, "(missing: Assembly-CSharp.dll). Build them into that folder first"},
        {"unfit-reference", [](json& d) { BehaviourFields(d, 102)["partner"] = 100; }, true,
         "partner: the referenced object does not fit the field's class Scored"},
        {"dangling-reference", [](json& d) { BehaviourFields(d, 102)["partner"] = 999; }, true,
         "reference to an object that the description does not hold"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        json description = ReadDescription();
        c.change(description);
        const fs::path path = WriteDescription(description, c.name);
        const fs::path folder = PrepareFolder(std::string("refused-") + c.name, c.withScripts);
        std::string output;
        // Exactly 1, so that a builder that cannot be started (127 from the shell) or that crashes
        // does not pass for a refusal.
        EXPECT_EQ(1, RunBuilder({path.string(), folder.string()}, output)) << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        // A refusal must leave no data file that a player could pick up.
        EXPECT_FALSE(fs::exists(folder / "mainData"));
    }
}

// The player's side: the manager loads the folder's assemblies, the script
// and the components load on demand, and the managed instances hold what the
// description gave.
TEST(ScriptFieldData, PlayerReadsTheBuiltScriptFields)
{
    // The builder is a child process, so this is the one test here that starts the runtime in the
    // test process itself. That state is process-wide and is not undone at the end.
    const fs::path folder = PrepareFolder("player");
    std::string output;
    ASSERT_EQ(0, RunBuilder({kDescription.string(), folder.string()}, output)) << output;

    SetMainThreadID(CurrentThreadID());
    SetDataFolder(folder.string());
    LinkObjectAreaSerialization();
    RegisterEngineClasses();
    RegisterScriptingClasses();
    InitAllClassRecords();
    RunClassInitializeCallbacks();
    BuildMessageTable();
    InitManagerSlots();
    // Points the runtime at the assemblies copied beside the built data, not at the originals in
    // kScripts.
    ASSERT_TRUE(InitializeMono({(folder / "Managed").string()}, (folder / "Managed").string()));
    // Script instances run the engine API's constructors, which are internal calls.
    ASSERT_TRUE(RegisterAllInternalCalls());
    CreatePersistentManager(folder.string());
    PersistentManager& persistent = GetPersistentManager();

    // Starts after the set-up, so it covers just the loading below.
    LogCapture log(true);
    // The manager's file ID is its slot number plus one.
    Object* manager = persistent.ReadObject(persistent.GetInstanceIDFromPathAndFileID("mainData", kMonoManager + 1));
    ASSERT_NE(dynamic_cast<MonoManager*>(manager), nullptr);
    // Installed before the components are read, since their classes come from the assemblies the
    // manager loads.
    SetManagerAtIndex(kMonoManager, manager);
    MonoBehaviour* first =
        dynamic_cast<MonoBehaviour*>(persistent.ReadObject(persistent.GetInstanceIDFromPathAndFileID("mainData", 102)));
    ASSERT_NE(first, nullptr);
    MonoBehaviour* second =
        dynamic_cast<MonoBehaviour*>(persistent.ReadObject(persistent.GetInstanceIDFromPathAndFileID("mainData", 103)));
    ASSERT_NE(second, nullptr);
    Object* gameObject = FindObjectByInstanceID(persistent.GetInstanceIDFromPathAndFileID("mainData", 100));
    // Any message logged while loading fails the test, but the value checks still run and help to
    // explain it.
    for (const LogCapture::Entry& e : log.Entries())
        ADD_FAILURE() << e.message;

    MonoObject* a = first->GetInstance();
    MonoObject* b = second->GetInstance();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(FieldValue<int>(a, "score"), -7);
    EXPECT_FLOAT_EQ(FieldValue<float>(a, "speed"), 2.5f);
    // The escapes are the UTF-8 bytes of e acute, so this covers text beyond ASCII.
    EXPECT_EQ(StringField(a, "title"), "h\xc3\xa9llo");
    EXPECT_EQ(ArrayField<int>(a, "levels"), (std::vector<int>{3, 1, 4}));
    MonoObject* tags = FieldValue<MonoObject*>(a, "tags");
    ASSERT_NE(tags, nullptr);
    // A managed List keeps its count in _size; the array behind it may be longer.
    EXPECT_EQ(FieldValue<int>(tags, "_size"), 3);
    EXPECT_EQ(FieldValue<float>(a, "position"), 1.0f); // x leads the vector
    EXPECT_TRUE(FieldValue<bool>(a, "active"));
    EXPECT_EQ(StringField(FieldValue<MonoObject*>(a, "badge"), "label"), "gold");
    EXPECT_EQ(FieldValue<int>(FieldValue<MonoObject*>(a, "badge"), "rank"), 1);
    std::vector<MonoObject*> badges = ArrayField<MonoObject*>(a, "badges");
    // Fatal on a mismatch, because badges[1] is read next.
    ASSERT_EQ(badges.size(), 2u);
    EXPECT_EQ(StringField(badges[1], "label"), "second");
    EXPECT_EQ(FieldValue<int>(badges[1], "rank"), 3);
    MonoObject* loadout = FieldValue<MonoObject*>(a, "loadout");
    EXPECT_EQ(StringField(FieldValue<MonoObject*>(loadout, "badge"), "label"), "deep");
    // 0.5 and 1.5 are exact in binary, so plain equality works.
    EXPECT_EQ(ArrayField<float>(loadout, "weights"), (std::vector<float>{0.5f, 1.5f}));
    EXPECT_EQ(FieldValue<int>(a, "untouched"), 42);

    // References: the other component (both ways), the game object, and the
    // transform through a field of the base object class.
    EXPECT_EQ(FieldValue<MonoObject*>(a, "partner"), b);
    // Compared as pointers: the field must hold the very instance GetInstance returned, not a copy
    // with equal values.
    EXPECT_EQ(FieldValue<MonoObject*>(b, "partner"), a);
    ASSERT_NE(gameObject, nullptr);
    // One side is a managed object and the other a native one, so they are matched by instance ID.
    EXPECT_EQ(GetInstanceIDFromManaged(FieldValue<MonoObject*>(a, "owner")), gameObject->GetInstanceID());
    EXPECT_EQ(GetInstanceIDFromManaged(FieldValue<MonoObject*>(a, "anything")),
              persistent.GetInstanceIDFromPathAndFileID("mainData", 101));
    // Differs from the first component's -7, so mixed-up data would show.
    EXPECT_EQ(FieldValue<int>(b, "score"), 11);
    // A nested class left out of the description is stored empty, not null.
    EXPECT_EQ(StringField(FieldValue<MonoObject*>(b, "badge"), "label"), "");
}
