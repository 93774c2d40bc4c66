/*
 * Registers the engine and test classes once per process, and after each test destroys tracked
 * objects newest first, looking each up by ID so that ones already gone are skipped.
 */
#include "TestFixtures.h"

void EnsureTestClassesRegistered()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterEngineClasses();
    InitAllClassRecords();
    RegisterObjectClass<ScriptLikeBehaviour>();
    RegisterObjectClass<CountingComponent>();
    BuildMessageTable();
}

void ObjectsTest::TearDown()
{
    for (auto it = m_Tracked.rbegin(); it != m_Tracked.rend(); ++it)
        if (Object* o = FindObjectByInstanceID(*it))
            DestroyObjectImmediate(o, true);
    m_Tracked.clear();
    GetDelayedCallManager().ClearAll();
}
