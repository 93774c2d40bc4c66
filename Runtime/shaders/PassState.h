#pragma once
// Render state of one pass: fixed-function values, GPU programs and a cache
// of the device's immutable state objects built from value-or-property
// cells for a given property sheet.
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/shaders/LumaformParseTree.h"

#include <cstdint>

class Shader;

namespace Lumaform
{
class Program;
class RuntimePropertySheet;
class SubProgram;

// Devices other than the OpenGL ES ones (recording devices of tests and
// benchmarks) take pass programs through this interface.
class PassProgramTarget
{
public:
    virtual void SetPassPrograms(const ChannelBindings* channels, GpuProgram* const programs[kProgramTypeCount],
                                 ProgramParameters* const params[kProgramTypeCount], const uint8_t* values,
                                 size_t size) = 0;
    virtual bool IsPassFragmentProgramActive() const = 0;

protected:
    ~PassProgramTarget() = default;
};

// Whether the device draws with a program rather than fixed-function stages.
bool IsPassFragmentProgramActive(GfxDevice& device);

// Blend capabilities the device record does not carry (OpenGL ES has
// own-side colour factors and no logic operations); tests change them.
struct PassBlendCaps
{
    bool ownSideColorFactors = true;
    bool logicOps = false;
};
PassBlendCaps& GetPassBlendCaps();

struct PassDeviceStates
{
    uintptr_t key = 0;
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
};

// Off only during the deferred lighting passes, which keep their own
// stencil marks.
extern bool g_PassStencilEnabled;

class PassState
{
public:
    PassState();
    ~PassState();
    PassState(const PassState&) = delete;
    PassState& operator=(const PassState&) = delete;

    int SetProgram(int type, Program* program, Shader* shader);
    void ReleasePrograms();
    void GetDeviceStates(uintptr_t key, const RuntimePropertySheet* sheet);
    void CollectStateProperties(const RuntimePropertySheet* defaults, DynamicArray<int>& shaderList);
    bool IsSupported() const;
    // Returns whether the error shader's programs were substituted.
    bool SelectSubPrograms(Shader* shader, SubProgram* out[kProgramTypeCount]);
    const ChannelBindings* Apply(uintptr_t key, const RuntimePropertySheet* sheet, Shader* shader);
    bool HasShadowVariants() const;

    bool HasProgram(int type) const { return m_Programs[type] != nullptr; }
    Program* GetProgram(int type) const { return m_Programs[type]; }
    size_t GetCacheSize() const { return m_Cache.size(); }
    const PassDeviceStates& GetCacheEntry(size_t i) const { return m_Cache[i]; }
    const PassDeviceStates* FindEntry(uintptr_t key) const;
    bool NeedsValueKey() const { return m_NeedsValueKey; }
    const DynamicArray<int>& GetStatePropertyIDs() const { return m_StatePropertyIDs; }

    // Cell evaluation into device descriptors.
    GfxBlendState EvaluateBlendDesc(const RuntimePropertySheet* sheet) const;
    GfxDepthState EvaluateDepthDesc(const RuntimePropertySheet* sheet) const;
    GfxRasterState EvaluateRasterDesc(const RuntimePropertySheet* sheet) const;
    GfxStencilState EvaluateStencilDesc(const RuntimePropertySheet* sheet, const GfxRasterState& raster) const;

    BoundFloat m_AlphaRef;
    BoundFloat m_Shininess;
    BoundVector m_Color;
    BoundVector m_MatDiffuse, m_MatAmbient, m_MatSpecular, m_MatEmission;
    BoundFloat m_StencilRef;
    uint8_t m_Lighting = 0;
    uint8_t m_SeparateSpecular = 0;
    BoundFloat m_FogStart, m_FogEnd, m_FogDensity;
    BoundVector m_FogColor;
    int m_FogMode = -1;
    int m_ColorMaterial = 0;
    uint8_t m_Unsupported = 0;

    // Blend: src, dst, src alpha, dst alpha, op, op alpha, colour mask,
    // alpha test function, alpha to mask.
    BoundFloat m_Blend[9];
    BoundFloat m_DepthWrite, m_DepthFunc;
    BoundFloat m_Cull, m_OffsetUnits, m_OffsetFactor;
    BoundFloat m_StencilReadMask, m_StencilWriteMask;
    // Both faces, front, back: compare, pass, fail, depth-fail.
    BoundFloat m_Stencil[3][4];

private:
    Program* m_Programs[kProgramTypeCount] = {};
    DynamicArray<PassDeviceStates> m_Cache;
    DynamicArray<int> m_StatePropertyIDs;
    uint8_t m_NeedsValueKey = 0;
};

float EvaluateBoundFloat(const BoundFloat& f, const RuntimePropertySheet* sheet);
void EvaluateBoundVector(const BoundVector& v, const RuntimePropertySheet* sheet, float out[4]);
// Hash of the float values of the ids; 0 for an empty list.
uint32_t ComputeStateKey(const int* ids, size_t count, const RuntimePropertySheet* sheet);
} // namespace Lumaform

// The scene's fog mode for passes whose own mode is "scene" (-1); the
// render settings install it, off until then.
void SetSceneFogModeHook(int (*hook)());
