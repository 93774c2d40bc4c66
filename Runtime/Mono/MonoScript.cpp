/*
 * Links the script asset to the shared cache of its managed class. Init stores the three names,
 * Rebuild looks the class up by them, and SetClass swaps in the matching cache, which the class
 * and type queries read. A threaded FinishLoad skips the rebuild and leaves it to ThreadAwake.
 */
#include "Runtime/Mono/MonoScript.h"

#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/foundation/FileUtilities.h"

MonoScript::~MonoScript()
{
    ReleaseReference(m_ScriptCache);
    m_ScriptCache = nullptr;
}

void MonoScript::FinishLoad(int mode)
{
    TextAsset::FinishLoad(mode);
    if ((mode & kFinishLoadThreaded) == 0)
        Rebuild();
}

void MonoScript::ThreadAwake()
{
    Rebuild();
}

void MonoScript::Init(const std::string& scriptText, const std::string& className, const std::string& nameSpace,
                      const std::string& assemblyName, bool isEditorScript)
{
    SetScriptDefault(scriptText);
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
    m_PropertiesHash = 0;
    m_IsEditorScript = isEditorScript;
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        manager->RegisterScript(this);
}

void MonoScript::InitFromClass(MonoClass* klass)
{
    Init(std::string(), mono_class_get_name(klass), mono_class_get_namespace(klass),
         AppendExtension(GetManagedClassImageName(klass), "dll").str(), false);
}

void MonoScript::Rebuild()
{
    SetClass(GetScriptingClass(m_AssemblyName.c_str(), m_Namespace.c_str(), m_ClassName.c_str()));
}

// The new cache is acquired before the old one is released. Setting the same class again therefore
// cannot bring the shared count to zero and destroy the cache in between.
void MonoScript::SetClass(MonoClass* klass)
{
    MonoScriptCache* previous = m_ScriptCache;
    m_ScriptCache = AcquireScriptCache(klass, this);
    ReleaseReference(previous);
}

MonoClass* MonoScript::GetClass() const
{
    return m_ScriptCache ? m_ScriptCache->klass : nullptr;
}

int MonoScript::GetScriptType() const
{
    return m_ScriptCache ? m_ScriptCache->scriptType : kScriptTypeNotInitialized;
}

// Namespace "Game" with class "Door" gives "Game.Door"; an empty namespace gives plain "Door",
// without a leading dot.
std::string MonoScript::GetScriptFullClassName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    return m_Namespace + "." + m_ClassName;
}

MonoScript* CreateMonoScriptForClass(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    MonoScript* script = NewObjectFromCode<MonoScript>(kMemBaseObject);
    if (script == nullptr)
        return nullptr;
    script->InitFromClass(klass);
    script->FinishLoad(kFinishLoadCreated);
    return script;
}
