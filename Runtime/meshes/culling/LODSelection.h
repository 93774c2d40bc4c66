#pragma once
// The registered LOD groups in a form each camera evaluates quickly: per
// group its world reference point and level distances in world units; per
// camera a byte mask of the levels to draw and a cross-fade value.
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/Types.h"
#include "Runtime/foundation/math/Vector3.h"

struct CullingInput;

enum
{
    kMaximumLODLevels = 8
};

struct LODGroupRecord
{
    Vector3f worldReferencePoint = Vector3f::zero;
    float maxDistanceSqr = 0.0f;
    float distances[kMaximumLODLevels] = {};
    SInt32 lodCount = 0;
    float fadeDistance = 0.0f;
    void* group = nullptr; // the owner; opaque to the selection
    SInt32 forcedLODMask = 0;
};

// What a group gives the table: its levels' screen-relative heights
// (finest first) and its cross-fade band.
struct LODGroupDescription
{
    const float* screenRelativeHeights = nullptr;
    int lodCount = 0;
    float screenRelativeTransitionHeight = 0.0f;
};

class LodSelection
{
public:
    // Record 0 is the zero-filled stand-in for "no group".
    LodSelection();

    // Returns the new record's index.
    int AddGroup(void* group, const LODGroupDescription& desc, const Vector3f& worldReferencePoint, float worldSize);
    void UpdateGroup(int recordIndex, const LODGroupDescription& desc, const Vector3f& worldReferencePoint,
                     float worldSize);
    void SetReferencePoint(int recordIndex, const Vector3f& worldReferencePoint);
    // Moves the last record into the freed slot; returns the group whose
    // record index became recordIndex (null when none moved).
    void* RemoveGroup(int recordIndex);
    void SetForcedLODMask(int recordIndex, int mask);

    // One mask and one fade per record (both arrays sized GetLODGroupCount()).
    void SelectLODs(const CullingInput& input, UInt8* masks, float* fades) const;

    int GetLODGroupCount() const { return static_cast<int>(m_Records.size()); }
    const LODGroupRecord& GetRecord(int i) const { return m_Records[i]; }
    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int level) { m_MaximumLODLevel = level; }

private:
    DynamicArray<LODGroupRecord> m_Records;
    float m_LODBias = 1.0f;
    SInt32 m_MaximumLODLevel = 0;
};

typedef LodSelection LODGroupManager;

// 2 x ortho size, or 2 tan(fov / 2) for a perspective camera.
float ComputeLODFactor(const CullingInput& input);

void CreateLodSelection();
void DestroyLodSelection();
// Created on first use when start-up did not create it.
LodSelection& GetLODGroupManager();
// Null once the table is destroyed (or before it is made).
LodSelection* GetLODGroupManagerPtr();
