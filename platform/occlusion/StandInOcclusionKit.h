#pragma once
// Our stand-in for the occlusion culling kit. Its data ("KVOC" format, all
// values little-endian 32-bit):
//   "KVOC", version (1; 0 marks the deprecated form), static object count,
//   gate count, then one user index per static object and one per gate.
// Every value is checked on load. Queries report every static object and
// every box as visible; gates are one bit each in the gate-state buffer.
#include "Runtime/meshes/culling/OcclusionKit.h"

class StandInOcclusionKit : public OcclusionKit
{
public:
    OcclusionData* LoadData(const UInt8* bytes, size_t count, EngineString* error) override;
    bool IsDeprecated(const OcclusionData& data) const override;
    size_t GetByteSize(const OcclusionData& data) const override;
    void WriteData(const OcclusionData& data, UInt8* out) const override;
    void FreeData(OcclusionData* data) override;

    int GetStaticObjectCount(const OcclusionData& data) const override;
    int GetStaticObjectUserIndex(const OcclusionData& data, int object) const override;
    int GetGateCount(const OcclusionData& data) const override;
    int GetGateUserIndex(const OcclusionData& data, int gate) const override;
    size_t GetGateStateSize(const OcclusionData& data) const override;

    OcclusionQuery* CreateQuery(const OcclusionData& data) override;
    void DestroyQuery(OcclusionQuery* query) override;
    void SetGateStates(OcclusionQuery& query, UInt8* states) override;
    void SetGateOpen(UInt8* states, int gate, bool open) override;

    int QueryVisibleStatics(OcclusionQuery& query, const OcclusionCamera& camera, UInt32 optionWord, UInt32 flags,
                            OcclusionVisibility& visibility, int* out, int capacity, int& count) override;
    bool IsBoxVisible(const OcclusionVisibility& visibility, const Vector3f& minimum,
                      const Vector3f& maximum) const override;
    int CullShadowCasters(OcclusionQuery& query, const OcclusionVisibility& visibility, const Vector3f& lightDirection,
                          const Vector3f* boxMinMax, int boxCount, const int* candidates, int candidateCount,
                          int* staticOut, int staticCapacity, int* dynamicOut, int dynamicCapacity,
                          int& dynamicCount) override;

    // Encodes data in the format above (for tools and tests).
    static void Encode(int version, const DynamicArray<int>& staticUserIndices,
                       const DynamicArray<int>& gateUserIndices, DynamicArray<UInt8>& out);
    // The gate states the query was last handed (null without).
    static const UInt8* GetGateStates(const OcclusionQuery& query);
    static bool IsGateOpen(const UInt8* states, int gate);
};

// The one instance the player installs.
StandInOcclusionKit& GetStandInOcclusionKit();
