/*
 * Implements the graphics device interface with calls that either keep their arguments in public
 * fields or do nothing and give a fixed answer. A caller draws through the device and then reads
 * fields such as blend, lastValues or setPrograms. The state objects live in maps inside the
 * device, so a recorded state pointer obtained from it stays valid only as long as the device
 * does. No method resets the counters, so a caller that reuses a device must compare values from
 * before and after a step.
 */
#pragma once
// A device without a GPU that records what pass application sets: the
// programs and their value bytes, states, colours and fog. Tests and
// benchmarks draw through it.
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/shaders/PassState.h"

#include <cstring>
#include <map>
#include <vector>

// Carries nothing but its type. Applying it has no effect, because the device records values in
// SetPassPrograms instead.
class RecordedGpuProgram : public GpuProgram
{
public:
    // "!!GLES" texts stand for combined GLSL programs (kind 6).
    explicit RecordedGpuProgram(int type) { m_ProgramType = type; }
    void ApplyGpuProgram(const ProgramParameters&, const uint8_t*) override {}
};

class RecordingGfxDevice : public GfxThreadableDevice, public Lumaform::PassProgramTarget
{
public:
    RecordingGfxDevice()
    {
        // Both fields are inherited, so they are assigned in the body; an initialiser list cannot
        // name a base class's members.
        m_IsThreadable = true;
        m_Renderer = kGfxRendererNull;
    }

    // Pass programs.
    void SetPassPrograms(const ChannelBindings*, GpuProgram* const programs[Lumaform::kProgramTypeCount],
                         ProgramParameters* const[Lumaform::kProgramTypeCount], const uint8_t* values,
                         size_t size) override
    {
        // Counts calls, not changes: setting the same programs twice adds two.
        ++setPrograms;
        // Either program is enough, so a vertex program alone also makes this true. The other
        // program types are ignored.
        fragmentActive = programs[Lumaform::kProgramVertex] || programs[Lumaform::kProgramFragment];
        // Copies the bytes, so lastValues remains readable after the caller reuses its buffer. The
        // former contents are replaced, and a size of zero leaves the vector empty.
        lastValues.assign(values, values + size);
    }
    bool IsPassFragmentProgramActive() const override { return fragmentActive; }
    GpuProgram* CreateGpuProgramImpl(const std::string& source, CreateGpuProgramOutput&) override
    {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. The device keeps no pointer to the new program.
        return new RecordedGpuProgram(source.rfind("!!GLES", 0) == 0 ? kGpuProgramGLSLES : 0);
    }

    // States: one object per distinct description, as the real devices.
    const DeviceBlendState* CreateBlendState(const GfxBlendState& s) override { return Make(m_Blend, s); }
    const DeviceDepthState* CreateDepthState(const GfxDepthState& s) override { return Make(m_Depth, s); }
    const DeviceStencilState* CreateStencilState(const GfxStencilState& s) override { return Make(m_Stencil, s); }
    const DeviceRasterState* CreateRasterState(const GfxRasterState& s) override { return Make(m_Raster, s); }
    void SetBlendStateImpl(const DeviceBlendState* s, float) override { blend = s; }
    void SetDepthStateImpl(const DeviceDepthState* s) override { depth = s; }
    void SetStencilStateImpl(const DeviceStencilState* s, int ref) override
    {
        stencil = s;
        // The reference value is recorded separately because it is passed beside the state object
        // and is not part of its description.
        stencilRef = ref;
    }
    void SetRasterStateImpl(const DeviceRasterState* s) override { raster = s; }
    TextureCombiners* CreateTextureCombiners(int stageCount, const TextureCombinersStage* stages) override
    {
        TextureCombiners* c = KAVRA_NEW(TextureCombiners, kMemGfxDevice)();
        c->stageCount = stageCount;
        // The second bound stops the copy at eight stages however large stageCount is. A count of
        // zero copies none.
        for (int i = 0; i < stageCount && i < 8; ++i)
            c->stages[i] = stages[i];
        return c;
    }
    void SetTextureCombinersThreadableImpl(const TextureCombiners& c, const TextureBindingRecord*,
                                           const float*) override
    {
        combinerStages = c.stageCount;
    }

    void DestroySubProgramImpl(DeviceSubProgram* subProgram) override
    {
        // A null pointer is not counted, but it is still passed on to the base class.
        destroyedSubPrograms += subProgram ? 1 : 0;
        GfxThreadableDevice::DestroySubProgramImpl(subProgram);
    }

    void InvalidateStateImpl() override {}
    void ClearImpl(uint32_t, const float[4], float, int) override {}
    void SetUserBackfaceModeImpl(bool) override {}
    // The three matrix setters drop their arguments, so the getters below return m_Identity
    // whatever was set before.
    void SetWorldMatrix(const float[16]) override {}
    void SetViewMatrix(const Matrix4x4f&) override {}
    void SetProjectionMatrix(const Matrix4x4f&) override {}
    void GetWorldViewMatrix(Matrix4x4f& out) const override { out = m_Identity; }
    const Matrix4x4f& GetWorldMatrix() const override { return m_Identity; }
    const Matrix4x4f& GetViewMatrix() const override { return m_Identity; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Identity; }
    void SetNormalizationBackfaceImpl(int, bool) override {}
    void SetFFLightingImpl(bool on, bool, int) override { lighting = on; }
    void SetMaterialImpl(const float[4], const float[4], const float[4], const float[4], float) override {}
    // color is an array member, so sizeof gives all 16 bytes; the caller must supply four floats.
    void SetColorImpl(const float c[4]) override { std::memcpy(color, c, sizeof(color)); }
    void DisableLightsImpl(int) override {}
    void SetLightImpl(int, const GfxVertexLight&) override {}
    void SetAmbientImpl(const float[4]) override {}
    void EnableFogImpl(const GfxFogParams& fog) override { m_FogParams = fog; }
    // Changes the mode alone. The other fog parameters keep the values of the last EnableFogImpl
    // call.
    void DisableFogImpl() override { m_FogParams.mode = kFogDisabled; }
    void SetViewportImpl(int, int, int, int) override {}
    // Reports zeros even after SetViewportImpl, which records nothing.
    void GetViewport(int out[4]) const override { out[0] = out[1] = out[2] = out[3] = 0; }
    void SetScissorRectImpl(int, int, int, int) override {}
    void DisableScissorImpl() override {}
    bool IsScissorEnabled() const override { return false; }
    void GetScissorRect(int out[4]) const override { out[0] = out[1] = out[2] = out[3] = 0; }
    void SetTextureImpl(int, int, int, TextureID, int, float) override {}
    void SetTextureTransformImpl(int, int, int, bool, const float[16]) override {}
    void DeleteTextureImpl(TextureID) override {}
    void SetTextureParamsImpl(TextureID, int, int, int, int, bool, int) override {}
    void UploadTexture2DImpl(TextureID, int, const uint8_t*, int, int, int, int, int, uint32_t, int, int, int) override
    {
    }
    void UploadTextureSubData2DImpl(TextureID, const uint8_t*, int, int, int, int, int, int, int, int) override {}
    void UploadTextureCubeImpl(TextureID, const uint8_t*, int, int, int, int, int, uint32_t, int) override {}
    void UploadTexture3DImpl(TextureID, const uint8_t*, int, int, int, int, int, int, uint32_t) override {}
    // Reports failure and leaves the caller's buffer untouched.
    bool CaptureScreenshotImpl(int, int, int, int, uint8_t*) override { return false; }
    void BeginFrameImpl() override {}
    void EndFrameImpl() override {}
    void PresentBackBufferImpl() override {}
    bool IsValidState() override { return true; }
    void FinishRenderingImpl() override {}
    void RecreateResourcesImpl() override {}

    int setPrograms = 0;
    int destroyedSubPrograms = 0;
    bool fragmentActive = false;
    std::vector<uint8_t> lastValues;
    // The four state pointers are null until the matching setter runs. They are borrowed, never
    // deleted here.
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceStencilState* stencil = nullptr;
    const DeviceRasterState* raster = nullptr;
    int stencilRef = 0;
    // Starts at -1 so that "never set" can be told from a set with zero stages.
    int combinerStages = -1;
    bool lighting = false;
    float color[4] = {0, 0, 0, 0};

private:
    // The first request for a description inserts a state, and later equal ones find the same
    // entry. Map nodes do not move when others are added, so the returned address stays valid and
    // two states can be compared by pointer.
    template<class Map, class Desc>
    static const typename Map::mapped_type* Make(Map& map, const Desc& desc)
    {
        auto& state = map[desc];
        state.sourceState = desc;
        return &state;
    }

    Matrix4x4f m_Identity;
    // These maps own the state objects. Nothing erases from them, so each grows with the number of
    // distinct descriptions.
    std::map<GfxBlendState, DeviceBlendState, MemcmpLess<GfxBlendState>> m_Blend;
    std::map<GfxDepthState, DeviceDepthState, MemcmpLess<GfxDepthState>> m_Depth;
    std::map<GfxStencilState, DeviceStencilState, MemcmpLess<GfxStencilState>> m_Stencil;
    std::map<GfxRasterState, DeviceRasterState, MemcmpLess<GfxRasterState>> m_Raster;
};
