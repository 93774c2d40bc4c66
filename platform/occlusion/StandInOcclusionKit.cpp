/*
 * Implements an occlusion kit that hides nothing: it loads and stores a small binary format of
 * object indices and answers every visibility question with yes. Encode writes the layout that
 * LoadData checks and decodes, and the loaded data keeps its original bytes so that it can be
 * written out again unchanged. A query borrows its data and its gate states, so both must outlive
 * their use through it. Gate states can be set and read back, but the culling calls do not consult
 * them.
 */
#include "platform/occlusion/StandInOcclusionKit.h"

#include <cstring>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"

namespace
{
const UInt8 kMagic[4] = {'K', 'V', 'O', 'C'};
const UInt32 kCurrentVersion = 1;
// The header is four 4-byte fields: the magic, the version, the static count and the gate count.
const size_t kHeaderSize = 16;

// Holds the decoded indices next to a full copy of the input. The indices serve the getters, and
// the copy lets WriteData return exactly what was loaded.
struct StandInData : OcclusionData
{
    UInt32 version = kCurrentVersion;
    DynamicArray<int> staticUserIndices = DynamicArray<int>(kMemRenderer);
    DynamicArray<int> gateUserIndices = DynamicArray<int>(kMemRenderer);
    DynamicArray<UInt8> bytes = DynamicArray<UInt8>(kMemRenderer);
};

// Owns neither pointer. Destroying a query leaves the data and the caller's gate buffer alone.
struct StandInQuery : OcclusionQuery
{
    const StandInData* data = nullptr;
    UInt8* gateStates = nullptr;
};

// Builds the value from single bytes, lowest first, so neither the alignment of p nor the byte
// order of the machine matters. Bytes 01 02 00 00 give 1 + 2 * 256 = 513.
UInt32 ReadWord(const UInt8* p)
{
    return (UInt32)p[0] | ((UInt32)p[1] << 8) | ((UInt32)p[2] << 16) | ((UInt32)p[3] << 24);
}

// The counterpart of ReadWord: 513 is appended as 01 02 00 00.
void WriteWord(DynamicArray<UInt8>& out, UInt32 v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back((UInt8)(v >> (8 * i)));
}

// The cast is unchecked, so the data passed in must come from this kit's LoadData.
const StandInData& Data(const OcclusionData& data)
{
    return static_cast<const StandInData&>(data);
}
} // namespace

// Returns data that the caller must give back to FreeData, or null with a message. The length is
// tested before the header is read, which also keeps count - kHeaderSize from wrapping below zero.
OcclusionData* StandInOcclusionKit::LoadData(const UInt8* bytes, size_t count, EngineString* error)
{
    if (!bytes || count < kHeaderSize || std::memcmp(bytes, kMagic, 4) != 0)
    {
        ErrorStringTo(error, "The occlusion data has no valid header.");
        return nullptr;
    }
    const UInt32 version = ReadWord(bytes + 4);
    const UInt32 statics = ReadWord(bytes + 8);
    const UInt32 gates = ReadWord(bytes + 12);
    // Counts are checked against the bytes before anything is allocated.
    const size_t entries = (count - kHeaderSize) / 4;
    // With 28 bytes there are (28 - 16) / 4 = 3 entries, so 2 statics require exactly 1 gate.
    // Testing statics > entries first keeps the subtraction from wrapping, and not adding the two
    // counts avoids a 32-bit overflow. Past this point their sum equals entries.
    if (version > kCurrentVersion || (count - kHeaderSize) % 4 != 0 || statics > entries || gates != entries - statics)
    {
        ErrorStringTo(error, "The occlusion data's counts do not match its size.");
        return nullptr;
    }
    // The owning pointer frees the half-filled data if a bad index makes the loop return early.
    auto data = MakeLabelled<StandInData, kMemRenderer>();
    data->version = version;
    const UInt8* p = bytes + kHeaderSize;
    for (UInt32 i = 0; i < statics + gates; ++i, p += 4)
    {
        // A word with its top bit set turns negative here, such as FF FF FF FF to -1. It is
        // refused because the getters use -1 for "no such object".
        const int index = (int)ReadWord(p);
        if (index < 0)
        {
            ErrorStringTo(error, "The occlusion data holds a negative object index.");
            return nullptr;
        }
        (i < statics ? data->staticUserIndices : data->gateUserIndices).push_back(index);
    }
    data->bytes.assign(bytes, bytes + count);
    return data.release();
}

// Version 0 still loads, since LoadData refuses only versions above the current one, but it is
// reported as deprecated.
bool StandInOcclusionKit::IsDeprecated(const OcclusionData& data) const
{
    return Data(data).version == 0;
}

size_t StandInOcclusionKit::GetByteSize(const OcclusionData& data) const
{
    return Data(data).bytes.size();
}

// The buffer must hold at least GetByteSize bytes; nothing here checks it.
void StandInOcclusionKit::WriteData(const OcclusionData& data, UInt8* out) const
{
    const DynamicArray<UInt8>& bytes = Data(data).bytes;
    if (bytes.size())
        std::memcpy(out, bytes.data(), bytes.size());
}

// Takes over the pointer, and the destructor of the local owner frees it. The cast restores the
// concrete type, so its arrays are destroyed as well.
void StandInOcclusionKit::FreeData(OcclusionData* data)
{
    LabelledPtr<StandInData, kMemRenderer> owned(static_cast<StandInData*>(data));
}

int StandInOcclusionKit::GetStaticObjectCount(const OcclusionData& data) const
{
    return (int)Data(data).staticUserIndices.size();
}

// Maps a position in the static list, as returned by the queries, to the stored index. A position
// out of range gives -1.
int StandInOcclusionKit::GetStaticObjectUserIndex(const OcclusionData& data, int object) const
{
    const StandInData& d = Data(data);
    return object >= 0 && (size_t)object < d.staticUserIndices.size() ? d.staticUserIndices[(size_t)object] : -1;
}

int StandInOcclusionKit::GetGateCount(const OcclusionData& data) const
{
    return (int)Data(data).gateUserIndices.size();
}

int StandInOcclusionKit::GetGateUserIndex(const OcclusionData& data, int gate) const
{
    const StandInData& d = Data(data);
    return gate >= 0 && (size_t)gate < d.gateUserIndices.size() ? d.gateUserIndices[(size_t)gate] : -1;
}

// One bit per gate, rounded up to whole bytes: 8 gates need 1 byte, 9 need 2, and none need 0.
size_t StandInOcclusionKit::GetGateStateSize(const OcclusionData& data) const
{
    return (Data(data).gateUserIndices.size() + 7) / 8;
}

OcclusionQuery* StandInOcclusionKit::CreateQuery(const OcclusionData& data)
{
    auto query = MakeLabelled<StandInQuery, kMemRenderer>();
    query->data = &Data(data);
    return query.release();
}

void StandInOcclusionKit::DestroyQuery(OcclusionQuery* query)
{
    LabelledPtr<StandInQuery, kMemRenderer> owned(static_cast<StandInQuery*>(query));
}

// Only the pointer is kept, so later changes to the buffer show through GetGateStates and the
// buffer must stay alive.
void StandInOcclusionKit::SetGateStates(OcclusionQuery& query, UInt8* states)
{
    static_cast<StandInQuery&>(query).gateStates = states;
}

// Gate 10 is bit 2 of byte 1: 10 >> 3 = 1 and 10 & 7 = 2. The other gates in that byte keep their
// state. There is no upper limit check, so the buffer needs the size from GetGateStateSize.
void StandInOcclusionKit::SetGateOpen(UInt8* states, int gate, bool open)
{
    if (!states || gate < 0)
        return;
    const UInt8 bit = (UInt8)(1u << (gate & 7));
    states[gate >> 3] = open ? (UInt8)(states[gate >> 3] | bit) : (UInt8)(states[gate >> 3] & ~bit);
}

// A null buffer or a negative gate reads as closed.
bool StandInOcclusionKit::IsGateOpen(const UInt8* states, int gate)
{
    return states && gate >= 0 && (states[gate >> 3] & (1u << (gate & 7))) != 0;
}

const UInt8* StandInOcclusionKit::GetGateStates(const OcclusionQuery& query)
{
    return static_cast<const StandInQuery&>(query).gateStates;
}

// Reports list positions from 0 upwards, not user indices. With 5 statics and a capacity of 3 it
// writes 0, 1, 2, sets count to 3 and still returns OK, so the caller must size the buffer from
// GetStaticObjectCount to get them all.
int StandInOcclusionKit::QueryVisibleStatics(OcclusionQuery& query, const OcclusionCamera& camera, UInt32, UInt32,
                                             OcclusionVisibility& visibility, int* out, int capacity, int& count)
{
    const StandInQuery& q = static_cast<const StandInQuery&>(query);
    const int statics = q.data ? (int)q.data->staticUserIndices.size() : 0;
    count = 0;
    for (int i = 0; i < statics && i < capacity; ++i)
        out[count++] = i;
    // The visibility result points back to the query, so it must not be used after DestroyQuery.
    visibility.query = &query;
    visibility.camera = camera;
    visibility.answered = true;
    return kOcclusionQueryOK;
}

bool StandInOcclusionKit::IsBoxVisible(const OcclusionVisibility&, const Vector3f&, const Vector3f&) const
{
    return true;
}

// The static count is the return value and the dynamic count goes out by reference. Statics are
// written as list positions, while dynamics are copied from the candidates in their order; each
// list stops at its own capacity.
int StandInOcclusionKit::CullShadowCasters(OcclusionQuery& query, const OcclusionVisibility&, const Vector3f&,
                                           const Vector3f*, int, const int* candidates, int candidateCount,
                                           int* staticOut, int staticCapacity, int* dynamicOut, int dynamicCapacity,
                                           int& dynamicCount)
{
    // Without real occlusion every caster the camera could see may throw a
    // shadow: all static objects and all gathered dynamic nodes.
    const StandInQuery& q = static_cast<const StandInQuery&>(query);
    const int statics = q.data ? (int)q.data->staticUserIndices.size() : 0;
    int staticCount = 0;
    for (int i = 0; i < statics && i < staticCapacity; ++i)
        staticOut[staticCount++] = i;
    dynamicCount = 0;
    for (int i = 0; i < candidateCount && i < dynamicCapacity; ++i)
        dynamicOut[dynamicCount++] = candidates[i];
    return staticCount;
}

// Statics must come before gates, because LoadData separates them by position alone. Two statics
// and one gate make 16 + 12 = 28 bytes. Values are not checked here: a negative index is written
// as it is and then refused on loading.
void StandInOcclusionKit::Encode(int version, const DynamicArray<int>& staticUserIndices,
                                 const DynamicArray<int>& gateUserIndices, DynamicArray<UInt8>& out)
{
    out.clear();
    out.assign(kMagic, kMagic + 4);
    WriteWord(out, (UInt32)version);
    WriteWord(out, (UInt32)staticUserIndices.size());
    WriteWord(out, (UInt32)gateUserIndices.size());
    for (int v : staticUserIndices)
        WriteWord(out, (UInt32)v);
    for (int v : gateUserIndices)
        WriteWord(out, (UInt32)v);
}

// The kit is created on the first call, and every caller shares that one instance.
StandInOcclusionKit& GetStandInOcclusionKit()
{
    static StandInOcclusionKit kit;
    return kit;
}
