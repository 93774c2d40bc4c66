#pragma once
// What the engine needs of an occlusion culling kit: loading baked data from
// a level's bytes, the data's static objects and gates, a query bound to the
// data with a gate-state buffer, visibility of static objects and of boxes
// for one camera, and shadow-caster culling for a directional light.
//
// The kit is installed at start-up (SetOcclusionKit). Without one, a level's
// occlusion bytes are kept and written back unchanged but never bound, and
// every camera culls by its frustum.
#include <cstddef>

#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/Types.h"
#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Vector3.h"

// Loaded data and a query bound to it; the kit derives its own.
struct OcclusionData
{
    virtual ~OcclusionData() = default;
};

struct OcclusionQuery
{
    virtual ~OcclusionQuery() = default;
};

// The camera of one query: the planes beyond the six frustum planes, the
// world-to-clip matrix and the position.
struct OcclusionCamera
{
    enum
    {
        kMaxExtraPlanes = 4
    };
    Plane extraPlanes[kMaxExtraPlanes];
    int extraPlaneCount = 0;
    Matrix4x4f worldToClip;
    Vector3f position = Vector3f::zero;
};

// What one query found, kept for the box tests and shadow-caster culling of
// the same pass.
struct OcclusionVisibility
{
    const OcclusionQuery* query = nullptr;
    OcclusionCamera camera;
    bool answered = false;
};

enum OcclusionQueryResult
{
    kOcclusionQueryOK = 0,
    // The query cannot answer for this camera (e.g. it stands outside the
    // baked volume): culling falls back to the frustum.
    kOcclusionQueryUnanswerable = 5,
};

class OcclusionKit
{
public:
    virtual ~OcclusionKit() = default;

    // Null with the reason in error when the bytes are not valid data.
    virtual OcclusionData* LoadData(const UInt8* bytes, size_t count, EngineString* error) = 0;
    virtual bool IsDeprecated(const OcclusionData& data) const = 0;
    // The bytes that reproduce the data when written back.
    virtual size_t GetByteSize(const OcclusionData& data) const = 0;
    virtual void WriteData(const OcclusionData& data, UInt8* out) const = 0;
    virtual void FreeData(OcclusionData* data) = 0;

    virtual int GetStaticObjectCount(const OcclusionData& data) const = 0;
    // Index into the level's object list; checked against it by the caller.
    virtual int GetStaticObjectUserIndex(const OcclusionData& data, int object) const = 0;
    virtual int GetGateCount(const OcclusionData& data) const = 0;
    virtual int GetGateUserIndex(const OcclusionData& data, int gate) const = 0;
    virtual size_t GetGateStateSize(const OcclusionData& data) const = 0;

    virtual OcclusionQuery* CreateQuery(const OcclusionData& data) = 0;
    virtual void DestroyQuery(OcclusionQuery* query) = 0;
    // The buffer (GetGateStateSize bytes) stays the caller's; null unbinds.
    virtual void SetGateStates(OcclusionQuery& query, UInt8* states) = 0;
    virtual void SetGateOpen(UInt8* states, int gate, bool open) = 0;

    // Writes the visible static objects' indices (at most capacity) to out
    // and their number to count; fills the visibility record.
    virtual int QueryVisibleStatics(OcclusionQuery& query, const OcclusionCamera& camera, UInt32 optionWord,
                                    UInt32 flags, OcclusionVisibility& visibility, int* out, int capacity,
                                    int& count) = 0;
    // A box of a dynamic object, by its minimum and maximum corners.
    virtual bool IsBoxVisible(const OcclusionVisibility& visibility, const Vector3f& minimum,
                              const Vector3f& maximum) const = 0;
    // Static casters (indices of static objects) and dynamic casters (among
    // candidates, numbered as in boxes) that throw a shadow into what the
    // camera sees. Returns the static count; dynamicCount gets the other.
    virtual int CullShadowCasters(OcclusionQuery& query, const OcclusionVisibility& visibility,
                                  const Vector3f& lightDirection, const Vector3f* boxMinMax, int boxCount,
                                  const int* candidates, int candidateCount, int* staticOut, int staticCapacity,
                                  int* dynamicOut, int dynamicCapacity, int& dynamicCount) = 0;
};

// Null until the platform installs one.
OcclusionKit* GetOcclusionKit();
void SetOcclusionKit(OcclusionKit* kit);
