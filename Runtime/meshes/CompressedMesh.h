#pragma once
// Numbers quantised to a few bits and packed back to back (least significant
// bit first): floats in a range, unsigned integers and unit quaternions. A
// compressed mesh keeps its channels, indices and bone weights in eleven such
// vectors; a compressed rotation curve keeps its key times, rotations and
// slopes in three.
#include <string_view>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/math/AnimationCurve.h"
#include "Runtime/foundation/math/Quaternion.h"
#include "Runtime/objects/Transfer.h"

class Mesh;

// Floats: m_NumItems values in [m_Start, m_Start + m_Range] at m_BitSize bits.
struct PackedFloatVector
{
    UInt32 m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    DynamicArray<UInt8> m_Data;
    UInt8 m_BitSize = 0;

    // chunkCount chunks of itemsPerChunk floats, chunk k chunkStride bytes
    // after chunk k - 1. With widen the bit size grows by ceil(log2(range)),
    // held between 1 and 32.
    void PackFloats(const float* source, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize, bool widen);
    // chunkCount -1: every whole chunk. The caller checks the range with
    // HasItems. A vector of 0 bits reads as m_Start.
    void UnpackFloats(float* destination, int itemsPerChunk, int chunkStride, int firstItem, int chunkCount) const;
    // Enough bytes for its items, at most 32 bits each.
    bool IsConsistent() const;
    bool HasItems(size_t firstItem, size_t count) const { return firstItem + count <= m_NumItems; }

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_NumItems);
        TRANSFER(m_Range);
        TRANSFER(m_Start);
        TRANSFER(m_Data);
        transfer.Align();
        TRANSFER(m_BitSize);
        transfer.Align();
    }
};

// Unsigned integers at the smallest bit size that holds the largest.
struct PackedIntVector
{
    UInt32 m_NumItems = 0;
    DynamicArray<UInt8> m_Data;
    UInt8 m_BitSize = 0;

    void PackInts(const UInt32* values, size_t count);
    void PackInts16(const UInt16* values, size_t count);
    // Write m_NumItems values; the vector must be consistent.
    void UnpackInts(UInt32* destination) const;
    void UnpackInts16(UInt16* destination) const;
    bool IsConsistent() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_NumItems);
        TRANSFER(m_Data);
        transfer.Align();
        TRANSFER(m_BitSize);
        transfer.Align();
    }
};

// Unit quaternions in 32 bits: the largest component's index and sign in 3
// bits, the other three at 9, 10 and 10 bits, the largest rebuilt.
struct PackedQuatVector
{
    UInt32 m_NumItems = 0;
    DynamicArray<UInt8> m_Data;

    void PackQuats(const Quaternionf* source, size_t count);
    void UnpackQuats(Quaternionf* destination) const;
    bool IsConsistent() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_NumItems);
        TRANSFER(m_Data);
        transfer.Align();
    }
};

// Bits per value of the float vectors at a mesh compression level (1 to 3).
int GetCompressedVertexBits(int level);
int GetCompressedUVBits(int level);
int GetCompressedNormalBits(int level);

class CompressedMesh
{
public:
    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_BindPoses;
    PackedFloatVector m_Normals;
    PackedFloatVector m_Tangents;
    PackedIntVector m_Weights;
    PackedIntVector m_NormalSigns;
    PackedIntVector m_TangentSigns;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    PackedIntVector m_Colors;

    void Compress(const Mesh& mesh, int level);
    // Vertices, indices, skin and bind poses into the mesh. Packed data that
    // would read past its bytes or the vertices is refused: false, with an
    // error, and the mesh left without vertices, indices and skin.
    bool Decompress(Mesh& mesh) const;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Vertices);
        TRANSFER(m_UV);
        TRANSFER(m_BindPoses);
        TRANSFER(m_Normals);
        TRANSFER(m_Tangents);
        TRANSFER(m_Weights);
        TRANSFER(m_NormalSigns);
        TRANSFER(m_TangentSigns);
        TRANSFER(m_BoneIndices);
        TRANSFER(m_Triangles);
        TRANSFER(m_Colors);
    }

private:
    bool Check(const Mesh& mesh, UInt32& vertexCount, const char*& problem) const;
};

// One rotation curve of a compressed animation clip.
class CompressedAnimationCurve
{
public:
    EngineString m_Path;
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    int m_PreInfinity = 0;
    int m_PostInfinity = 0;

    void CompressQuatCurve(const AnimationCurveTpl<Quaternionf>& curve, std::string_view path);
    // False, leaving the curve empty, when the packed vectors do not hold
    // what their counts say.
    bool DecompressQuatCurve(AnimationCurveTpl<Quaternionf>& curve, EngineString& path) const;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Path);
        TRANSFER(m_Times);
        TRANSFER(m_Values);
        TRANSFER(m_Slopes);
        TRANSFER(m_PreInfinity);
        TRANSFER(m_PostInfinity);
    }
};
