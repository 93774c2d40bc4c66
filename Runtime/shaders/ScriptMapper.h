#pragma once
// The name-to-shader map of the game's shaders (a global manager), and the
// lookups of shader names met by scripts, defaults and shader builds.
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/ObjectRef.h"

#include <map>
#include <string>
#include <vector>

class Shader;

class NameToObjectMap
{
public:
    typedef std::map<PPtr<Shader>, std::string> ObjectToName;
    typedef std::multimap<std::string, PPtr<Shader>> NameToObject;

    Shader* Find(const std::string& name) const;
    void Add(Shader* shader, const std::string& name);
    void Rebuild();
    const ObjectToName& GetObjectToName() const { return m_ObjectToName; }

    static const char* GetTypeString() { return "NameToObjectMap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ObjectToName, "m_ObjectToName");
        if (transfer.IsReading())
            Rebuild();
    }

private:
    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;
};

class ScriptMapper : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager, 94)
    DECLARE_OBJECT_SERIALIZE(ScriptMapper)
public:
    ScriptMapper(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    Shader* FindShader(const std::string& name) const;
    NameToObjectMap& GetShaders() { return m_Shaders; }

private:
    NameToObjectMap m_Shaders;
};

template<class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Shaders, "m_Shaders");
}

// Null when slot 4 holds no mapper.
ScriptMapper* GetScriptMapper();
// The current name of an old built-in shader name, or null.
const char* LegacyShaderNameToCurrent(const std::string& name);
// Resolves a name met in a shader's text: only within the dependencies when
// baked, else through the mapper, recording what it found. A shader whose
// own build is in progress (a reference cycle) is not found.
Shader* FindShaderForBuild(const std::string& name, std::vector<PPtr<Shader>>& dependencies, bool baked);
