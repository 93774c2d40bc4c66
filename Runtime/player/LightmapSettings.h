#pragma once
// The lightmaps baked for the loaded level (level manager, slot 20), and
// the light probe group component.
#include <vector>

#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/player/ClassNamedPPtr.h"

struct LightmapData
{
    Texture2DRef m_Lightmap;
    Texture2DRef m_IndirectLightmap;
    Texture2DRef m_Third; // never serialized, never set

    static const char* GetTypeString() { return "LightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Lightmap);
        TRANSFER(m_IndirectLightmap);
    }
};

enum LightmapsMode
{
    kSingleLightmapsMode = 0,
    kDualLightmapsMode = 1,
    kDirectionalLightmapsMode = 2,
    kRNMMode = 3,
};

// Renderer lightmap indices are bytes; 254 and 255 mean not lightmapped.
constexpr int kMaxLightmaps = 254;

class LightmapSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager, 157)
    DECLARE_OBJECT_SERIALIZE(LightmapSettings)
public:
    LightmapSettings(MemoryLabel label, ObjectCreationMode mode);
    ~LightmapSettings() override;

    void FinishLoad(int mode) override;

    const std::vector<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const std::vector<LightmapData>& lightmaps);
    // Appends up to the limit; past it logs an error and appends what fits.
    void AppendLightmaps(const std::vector<LightmapData>& lightmaps);
    void RebuildLightmapTextureTable();
    // Three identifiers per entry; 0 for an empty or missing texture.
    const std::vector<unsigned>& GetLightmapTextureIDs() const { return m_LightmapTextureIDs; }
    int GetLightmapTextureIDCount() const { return m_LightmapTextureIDCount; }

    Object* GetLightProbes() const { return m_LightProbes.Dereference(); }
    void SetLightProbes(Object* probes);
    int GetLightProbesInstanceID() const { return m_LightProbes.GetInstanceID(); }

    int GetLightmapsMode() const { return m_LightmapsMode; }
    void SetLightmapsMode(int mode) { m_LightmapsMode = mode; }
    int GetBakedColorSpace() const { return m_BakedColorSpace; }
    void SetBakedColorSpace(int space) { m_BakedColorSpace = space; }
    void SetUseDualLightmapsInForward(bool on) { m_UseDualLightmapsInForward = on; }
    bool UseDualLightmapsInForward() const
    {
        return m_LightmapsMode == kDualLightmapsMode && m_UseDualLightmapsInForward;
    }

private:
    std::vector<unsigned> m_LightmapTextureIDs;
    int m_LightmapTextureIDCount = 0;
    LightProbesRef m_LightProbes;
    std::vector<LightmapData> m_Lightmaps;
    int m_LightmapsMode = kDualLightmapsMode;
    int m_BakedColorSpace = 0;
    bool m_UseDualLightmapsInForward = false;
};

template<class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_LightProbes);
    TRANSFER(m_Lightmaps);
    TRANSFER(m_LightmapsMode);
    TRANSFER(m_BakedColorSpace);
    TRANSFER(m_UseDualLightmapsInForward);
    transfer.Align();
}

// Names of the lightmaps modes ("Single Lightmaps", ...); "" outside 0..3.
const char* LightmapsModeName(int mode);

// Manager slot 20.
LightmapSettings& GetLightmapSettings();
LightmapSettings* GetLightmapSettingsPtr();

// Marks where light probes were placed; at run time only its enabled state.
class LightProbeGroup : public Behaviour
{
    DECLARE_OBJECT_CLASS(LightProbeGroup, Behaviour, 220)
    DECLARE_OBJECT_SERIALIZE(LightProbeGroup)
public:
    LightProbeGroup(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~LightProbeGroup() override;
};

template<class TransferFunction>
void LightProbeGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
