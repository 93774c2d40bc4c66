#pragma once
// The build's list of levels and build information (manager slot 10), and
// the graphics settings manager (slot 6). Both are read from "mainData" at
// start-up; level loading by index or name builds on them.
#include <map>
#include <string>
#include <vector>

#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/ObjectRef.h"

class BuildSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager, 141)
    DECLARE_OBJECT_SERIALIZE(BuildSettings)
public:
    BuildSettings(MemoryLabel label, ObjectCreationMode mode);

    void FinishLoad(int mode) override;

    int GetLevelCount() const { return int(levels.size()); }
    // Empty outside 0..count-1.
    std::string GetLevelFileName(int index) const;
    std::string GetLevelName(int index) const;
    // ASCII case ignored; -1 when none.
    int GetLevelIndexByName(const std::string& name) const;
    UInt32 GetRuntimeClassHash(int classID) const;
    SInt32 GetVersionNumber() const { return m_VersionNumber; }

    std::vector<std::string> levels;
    std::map<SInt32, UInt32> runtimeClassHashes;
    bool isEmbedded = false;
    bool enableDynamicBatching = true;
    bool isDebugBuild = true;
    bool usesOnMouseEvents = true;
    bool hasOculusPlugin = false;
    std::string m_AuthToken;
    std::string m_Version = "1.6.0";

private:
    std::vector<std::string> m_LevelFiles;
    SInt32 m_VersionNumber;
};

template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.SetVersion(2);
    TRANSFER(levels);
    TRANSFER(isEmbedded);
    TRANSFER(enableDynamicBatching);
    TRANSFER(isDebugBuild);
    TRANSFER(usesOnMouseEvents);
    TRANSFER(hasOculusPlugin);
    transfer.Align();
    TRANSFER(m_Version);
    transfer.Align();
    TRANSFER(m_AuthToken);
    transfer.Align();
    TRANSFER(runtimeClassHashes);
}

BuildSettings& GetBuildSettings();
BuildSettings* GetBuildSettingsOrNull();

class GraphicsSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager, 30)
    DECLARE_OBJECT_SERIALIZE(GraphicsSettings)
public:
    GraphicsSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // References to shaders; the list owns only the references.
    std::vector<PPtr<Object>> m_AlwaysIncludedShaders;
};

template<class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TRANSFER(m_AlwaysIncludedShaders);
}

GraphicsSettings* GetGraphicsSettingsOrNull();

// Registers both classes' callbacks; a second call does nothing.
void RegisterBuildAndGraphicsSettingsClasses();
