/*
 * Keeps the names that identify a managed class apart from the resolved class itself. The names
 * are serialized with the asset, while Rebuild turns them into a counted reference to a
 * MonoScriptCache at run time. Several scripts may share that cache, and the destructor gives the
 * reference back.
 */
#pragma once
// The asset that names one script class: class name, namespace, assembly.
#include <string>

#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/objects/TextAsset.h"

class MonoScript : public TextAsset
{
    DECLARE_OBJECT_CLASS(MonoScript, TextAsset, 115)
    DECLARE_OBJECT_SERIALIZE(MonoScript)
public:
    MonoScript(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode) {}
    ~MonoScript() override;

    void FinishLoad(int mode) override;
    void ThreadAwake() override;
    bool IsLeafInDependencyScan() const override { return true; }
    EngineString GetDeclaredName() const override { return m_ClassName; }

    void Init(const std::string& scriptText, const std::string& className, const std::string& nameSpace,
              const std::string& assemblyName, bool isEditorScript);
    void InitFromClass(MonoClass* klass);
    // Resolves the class again and shares its cache.
    void Rebuild();
    // Null is accepted and selects the cache for a class that was not found, so GetScriptType then
    // answers kScriptTypeMissingClass.
    void SetClass(MonoClass* klass);

    MonoClass* GetClass() const;
    int GetScriptType() const;
    // Adds no reference: a later SetClass or Rebuild may free the cache, so a caller that keeps
    // the pointer needs its own AddReference.
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    std::string GetScriptFullClassName() const;
    std::string GetFullName() const { return GetScriptFullClassName(); }
    UInt32 GetPropertiesHash() const { return m_PropertiesHash; }
    int GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int order) { m_ExecutionOrder = order; }
    const std::string& GetScriptClassName() const { return m_ClassName; }
    const std::string& GetNameSpace() const { return m_Namespace; }
    const std::string& GetAssemblyName() const { return m_AssemblyName; }
    bool IsEditorScript() const { return m_IsEditorScript; }

private:
    int m_ExecutionOrder = 0;
    // Init resets this to 0; otherwise the value comes from the serialized data.
    UInt32 m_PropertiesHash = 0;
    // One counted reference owned by this script, or null until the first SetClass.
    MonoScriptCache* m_ScriptCache = nullptr;
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    bool m_IsEditorScript = false;
};

// m_ScriptCache is left out because it points at run-time data; Rebuild derives it again from the
// class name, namespace and assembly read here.
template<class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    // The NamedObject part only: the text fields stay out of the file.
    NamedObject::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kNotEditableMask);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kNotEditableMask);
    transfer.Transfer(m_ClassName, "m_ClassName", kNotEditableMask);
    transfer.Transfer(m_Namespace, "m_Namespace", kNotEditableMask);
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", kNotEditableMask);
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kHideInEditorMask);
}

// A new MonoScript for a managed class that has none (AddComponent by type).
MonoScript* CreateMonoScriptForClass(MonoClass* klass);
