#pragma once
// The shader asset: Lumaform text (in the text asset's script) and the
// runtime shader built from it for the current device, or the shared error
// runtime shader when nothing in the text can run.
#include "Runtime/objects/TextAsset.h"
#include "Runtime/objects/ObjectRef.h"

#include <cstdint>
#include <string>
#include <vector>

struct ChannelBindings;

namespace Lumaform
{
class RuntimeShader;
class Pass;
class RuntimePropertySheet;
} // namespace Lumaform

class Shader : public TextAsset
{
    DECLARE_OBJECT_CLASS(Shader, TextAsset, 48)
    DECLARE_OBJECT_SERIALIZE(Shader)
public:
    Shader(MemoryLabel label, ObjectCreationMode mode);
    ~Shader() override;

    void CleanupBeforeDestroy() override;
    void FinishLoad(int mode) override;
    void ThreadAwake() override;
    const char* GetName() const override { return m_DeclaredName.c_str(); }
    bool SetScriptDefault(std::string_view text) override;
    EngineString GetDeclaredName() const override { return m_DeclaredName; }

    void Parse(const char* text, size_t length);
    void UpdateCachedPasses();
    Lumaform::Pass* FindPassWithLightMode(int lightMode) const;
    void EnsureParsed();
    bool IsSupported() const;
    // True while this shader's text is being built (a reference back to it
    // from another shader's build then finds nothing).
    bool IsInBuild() const { return m_InBuild; }
    bool IsParsePending() const { return m_ParsePending; }

    Lumaform::RuntimePropertySheet* CopyDefaultProperties() const;
    const ChannelBindings* ApplyPass(int subShader, int pass, uintptr_t stateKey,
                                     const Lumaform::RuntimePropertySheet* sheet);
    Lumaform::Pass* GetShadowCasterPass(int subShader) const;
    Lumaform::Pass* GetShadowCollectorPass(int subShader) const;
    Lumaform::Pass* GetCachedShadowCasterPass() const { return m_ShadowCasterPass; }
    Lumaform::Pass* GetCachedShadowCollectorPass() const { return m_ShadowCollectorPass; }
    int GetActiveSubShaderIndex() const;
    int FindSubShaderWithTagValue(int tagNameId, int tagValueId) const;
    Shader* GetDependencyShader(const std::string& name);
    int GetMaximumLOD() const;
    void SetMaximumLOD(int lod);

    Lumaform::RuntimeShader* GetRuntimeShader() const { return m_RuntimeShader; }
    std::vector<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    void SetBaked(bool baked) { m_ShaderIsBaked = baked; }

    // Switches to the error runtime shader (queued error fallback).
    void SwitchToErrorRuntime();
    // Drops the own runtime shader and marks the text for a new parse.
    void ReleaseRuntime();

private:
    void DestroyOwnRuntime();

    Lumaform::RuntimeShader* m_RuntimeShader = nullptr;
    Lumaform::Pass* m_ShadowCasterPass = nullptr;
    Lumaform::Pass* m_ShadowCollectorPass = nullptr;
    std::string m_DeclaredName;
    std::vector<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked = false;
    bool m_ParsePending = false;
    bool m_InBuild = false;
};

template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    bool baked = m_ShaderIsBaked;
    if (transfer.IsWriting())
        baked = true; // what is written is resolved within its dependencies
    transfer.Transfer(baked, "m_ShaderIsBaked");
    if (transfer.IsReading())
        m_ShaderIsBaked = baked;
    transfer.Align();
}

// Built-in resources by file name; the resource manager installs the hook.
typedef Object* (*BuiltinResourceHook)(const char* name, int classID);
void SetBuiltinResourceHook(BuiltinResourceHook hook);

Shader* GetErrorShader();
Shader* GetClearShader();
Lumaform::RuntimeShader* GetErrorRuntimeShader();
void QueueShaderForErrorFallback(Shader* shader);
void ApplyQueuedErrorFallbacks();
void ReleaseAllShaderRuntimes(DynamicArray<Shader*>& shaders);
void ReparseAllShaders(const DynamicArray<Shader*>& shaders);
void ReloadAllShaders();
int GetGlobalMaximumLOD();
void SetGlobalMaximumLOD(int lod);
void DestroyErrorShaderRuntime();
void CleanupShaders();
