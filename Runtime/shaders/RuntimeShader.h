/*
 * Declares the shader data that rendering works on and the two functions that build it. A
 * RuntimeShader holds SubShader pointers and each of those holds Pass pointers; none of the three
 * can be copied by assignment, so sharing is explicit. Passes carry a reference count because one
 * pass can sit in several subshaders, while a subshader is duplicated through Copy. Many methods
 * take a RuntimePropertySheet because state values can be bound to properties instead of being
 * literals.
 */
#pragma once
// The runtime form of a shader: subshaders in declaration order (then the
// fallback's), their passes with tags, render state and programs, the
// default property values and the choice of the active subshader.
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/gfxdevice/ChannelBindings.h"
#include "Runtime/objects/ObjectRef.h"
#include "Runtime/shaders/PassState.h"
#include "Runtime/shaders/ShaderTags.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Both are global types, so they are declared before the namespace opens; inside it they would
// name different classes.
class Shader;
class ShaderErrors;

namespace Lumaform
{
class RuntimePropertySheet;
struct ParserShader;
struct ParserSubShader;
struct ParserPass;
struct ParserGrabPass;

enum LightMode
{
    kLightModeAlways = 0,
    kLightModeVertex = 1,
    kLightModeVertexLM = 2,
    kLightModeVertexLMRGBM = 3,
    kLightModeForwardBase = 4,
    kLightModeForwardAdd = 5,
    kLightModePrePassBase = 6,
    kLightModePrePassFinal = 7,
    kLightModeShadowCaster = 8,
    kLightModeShadowCollector = 9,
    // Number of modes, whose values run from 0 to 9. The numbers are written out, so a new mode
    // also has to raise this one.
    kLightModeCount = 10,
};
const char* GetLightModeName(int mode);

enum PassKind
{
    kRuntimePassNormal = 0,
    kRuntimePassGrab = 2,
};

class Pass
{
public:
    explicit Pass(int kind);
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    // A new Pass already counts one reference, held by its creator. Retain is for a further
    // holder, as when UsePass puts an existing pass into a second subshader.
    void Retain() { ++m_RefCount; }
    void Release();
    int GetRefCount() const { return m_RefCount; }

    const ChannelBindings* ApplyPass(uintptr_t stateKey, const RuntimePropertySheet* sheet, Shader* shader);
    void ReleaseDeviceResources();
    int PrepareChannels(const RuntimePropertySheet* sheet);
    int ParseLightMode();
    bool IsSupported(const RuntimePropertySheet* sheet);
    // The mode sits above the low 16 bits: a word of 0x50000 gives 5, kLightModeForwardAdd. The
    // initial word 0 reads as kLightModeAlways.
    int GetLightMode() const { return m_LightModeWord >> 16; }
    bool ReadsProperty(int id) const;

    PassState m_State;
    ChannelBindings m_Channels;
    int m_UsedChannels = 0;
    std::string m_Name;
    int m_Kind;
    int m_TextureStageCount = 0;
    // Array of m_TextureStageCount entries made with new[]; it stays null when the count is 0.
    TextureStage* m_TextureStages = nullptr;
    TextureCombiners* m_TextureCombiners = nullptr;
    int m_LightModeWord = 0;
    ShaderTagMap m_Tags;
    // Stays -1 when the grab pass names no texture.
    int m_GrabTextureName = -1;
    std::vector<int> m_ReferencedProperties; // sorted

private:
    // Private, so outside code cannot delete a Pass that others still hold and has to drop its
    // reference through Release.
    ~Pass();
    void SetupFixedFunctionBindings(const RuntimePropertySheet* sheet);
    int m_RefCount = 1;
};

class SubShader
{
public:
    SubShader() = default;
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;
    ~SubShader();

    void UpdateRenderPathInfo();
    int FindPassByLightMode(int mode) const;
    void UpdateUsedChannels(const RuntimePropertySheet* sheet);
    SubShader* Copy() const;
    // A false result makes the builder delete the whole subshader.
    bool RemoveUnsupportedPasses(const RuntimePropertySheet* sheet);
    int GetTag(int nameId) const;

    DynamicArray<Pass*> m_Passes;
    // Raised by the builder with each pass it appends, so code that adds to m_Passes has to update
    // it too.
    int m_PassCount = 0;
    ShaderTagMap m_Tags;
    int m_UsedChannels = 0;
    DynamicArray<int> m_PropertyIDs;
    int m_LOD = 0;
    int m_RenderPathFlags = 0;
    bool m_HasForwardAddPass = false;
    bool m_ForwardAddShadows = false;
    bool m_CastsShadows = true;
    int m_ShadowCasterPass = -1;
    int m_ShadowCollectorPass = -1;
    int m_Queue = -1;
};

class RuntimeShader
{
public:
    RuntimeShader();
    RuntimeShader(const RuntimeShader&) = delete;
    RuntimeShader& operator=(const RuntimeShader&) = delete;
    ~RuntimeShader();

    int GetTag(int nameId, bool activeOnly) const;
    const char* GetDependency(const std::string& name) const;
    int GetSubShaderQueue(int index) const;
    RuntimePropertySheet* CopyDefaultProperties() const;
    void SetMaximumLOD(int lod);
    void UpdateActiveSubShader();
    void CreateStatesForKey(uintptr_t key, const RuntimePropertySheet* sheet);
    void ReleaseGpuResources();
    // No bounds check: m_SubShaders must not be empty. BuildRuntimeShader ensures this by
    // returning null instead of a shader without subshaders.
    SubShader& GetActiveSubShader() { return *m_SubShaders[m_ActiveSubShader]; }
    const SubShader& GetActiveSubShader() const { return *m_SubShaders[m_ActiveSubShader]; }
    int GetActiveSubShaderIndex() const { return m_ActiveSubShader; }

    std::vector<SubShader*> m_SubShaders;
    int m_RenderPathSubShader[4] = {-1, -1, -1, -1};
    int m_ActiveSubShader = 0;
    int m_Queue = 2000;
    int m_MaximumLOD = -1;
    bool m_IgnoreProjector = false;
    DynamicArray<int> m_StatePropertyIDs;
    RuntimePropertySheet* m_DefaultProperties = nullptr;
    std::string m_CustomEditorName;
    // Empty when the text names no fallback or names the shader itself.
    std::string m_FallbackName;
    // Pairs of dependency name and the name of the shader that fills it.
    std::vector<std::pair<std::string, std::string>> m_DependencyNames;
};

// Grab passes need the cameras and render textures above this layer; the
// camera classes install both at registration (until then grab passes are
// unsupported and draw nothing).
typedef void (*GrabPassApplyHook)(Pass& pass);
void SetGrabPassApplyHook(GrabPassApplyHook hook);
// Whether grab passes can run (render textures with non-power-of-two sizes).
typedef bool (*GrabPassSupportHook)();
void SetGrabPassSupportHook(GrabPassSupportHook hook);

uint32_t ComputePassParameterHash(Pass& pass, uint64_t keywords, const RuntimePropertySheet* sheet);
} // namespace Lumaform

// Builds the runtime shader of a text, or returns null (the reasons are in
// errors). The parse tree is handed back through outTree.
Lumaform::RuntimeShader* BuildRuntimeShader(const char* text, size_t length, std::vector<PPtr<Shader>>& dependencies,
                                            bool baked, std::unique_ptr<Lumaform::ParserShader>& outTree,
                                            ShaderErrors& errors, int rendererType, Shader* shader);
// Does not return null, but the result may have no subshaders, which the caller has to check.
Lumaform::RuntimeShader* CreateRuntimeShader(const Lumaform::ParserShader& tree,
                                             std::vector<PPtr<Shader>>& dependencies, bool baked, ShaderErrors& errors,
                                             Shader* shader);
