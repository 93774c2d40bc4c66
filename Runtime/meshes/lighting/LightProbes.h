#pragma once
// Baked light probes: probe positions, nine spherical-harmonics terms per
// probe and channel, and the tetrahedral cells of the probe cloud (with open
// outer cells beyond its hull, solved along one hull ray per probe). A point
// is looked up by walking the cells from a remembered start and its lighting
// blended from the cell's probes with barycentric weights.
#include <vector>

#include "Runtime/foundation/math/Vector3.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/Transfer.h"

class Renderer;

// One probe's 27 coefficients: term k of channel c at 3k + c.
struct LightProbeCoefficients
{
    float sh[27] = {};
    static const char* GetTypeString() { return "LightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[27] = {"sh[0]",  "sh[1]",  "sh[2]",  "sh[3]",  "sh[4]",  "sh[5]",  "sh[6]",
                                               "sh[7]",  "sh[8]",  "sh[9]",  "sh[10]", "sh[11]", "sh[12]", "sh[13]",
                                               "sh[14]", "sh[15]", "sh[16]", "sh[17]", "sh[18]", "sh[19]", "sh[20]",
                                               "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        for (int i = 0; i < 27; ++i)
            transfer.Transfer(sh[i], kNames[i]);
    }
};

// Rows 0-2, columns 0-3.
struct LightProbeMatrix3x4
{
    float m[3][4] = {};
    static const char* GetTypeString() { return "Matrix3x4f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[3][4] = {
            {"e00", "e01", "e02", "e03"}, {"e10", "e11", "e12", "e13"}, {"e20", "e21", "e22", "e23"}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                transfer.Transfer(m[r][c], kNames[r][c]);
    }
};

// indices[3] negative marks an outer cell: -1 solved with a cubic, any
// other negative value with a quadratic. Neighbour i lies across the face
// opposite vertex i.
struct LightProbeTetrahedron
{
    int indices[4] = {0, 0, 0, 0};
    int neighbors[4] = {-1, -1, -1, -1};
    LightProbeMatrix3x4 matrix;
    static const char* GetTypeString() { return "Tetrahedron"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kIndices[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
        static const char* const kNeighbors[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]", "neighbors[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(indices[i], kIndices[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(neighbors[i], kNeighbors[i]);
        transfer.Transfer(matrix, "matrix");
    }
};

class LightProbes : public NamedObject
{
    DECLARE_OBJECT_CLASS(LightProbes, NamedObject, 197)
    DECLARE_OBJECT_SERIALIZE(LightProbes)
public:
    static constexpr int kCoefficientsPerProbe = 27;

    LightProbes(MemoryLabel label, ObjectCreationMode mode);
    ~LightProbes() override;
    static void RegisterClass();
    // Checks the cells against the probes: cells naming a probe that does
    // not exist (or probes without coefficients or hull rays) are dropped
    // with an error, so a lookup never reads outside the arrays.
    void FinishLoad(int mode) override;

    int GetProbeCount() const { return int(m_BakedPositions.size()); }
    int GetCellCount() const { return int(m_Tetrahedra.size()); }
    const std::vector<Vector3f>& GetPositions() const { return m_BakedPositions; }
    const std::vector<LightProbeCoefficients>& GetCoefficients() const { return m_BakedCoefficients; }
    // probeCount * 27 values; any other count is reported and changes nothing.
    void SetCoefficients(const float* coefficients, int count);
    // Replaces the whole asset (as a baking tool or a test builds it) and
    // checks it as loading does.
    void SetData(const std::vector<Vector3f>& positions, const std::vector<LightProbeCoefficients>& coefficients,
                 const std::vector<LightProbeTetrahedron>& tetrahedra, const std::vector<Vector3f>& hullRays);

    // The 27 coefficients at the position (zeros when no cell is found).
    // cell is the walk's start and receives the cell found (-1 without
    // cells); a renderer given supplies and remembers the start.
    void GetInterpolatedLightProbe(const Vector3f& position, Renderer* renderer, float* out, int& cell,
                                   float* weights = nullptr, float* rayParameter = nullptr) const;
    // The walk from start towards the cell holding the position; its
    // weights (which may be negative when the walk gave up).
    int FindTetrahedron(int start, const Vector3f& position, float weights[4], float& t) const;
    void GetBarycentricCoordinates(int cell, const Vector3f& position, float weights[4], float& t) const;
    void InterpolateCoefficients(int cell, const float weights[4], float* out) const;

private:
    bool ValidateCells();

    std::vector<Vector3f> m_BakedPositions;
    std::vector<LightProbeCoefficients> m_BakedCoefficients;
    std::vector<LightProbeTetrahedron> m_Tetrahedra;
    std::vector<Vector3f> m_HullRays;
};

template<class TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BakedPositions, "bakedPositions", 1);
    transfer.Transfer(m_BakedCoefficients, "bakedCoefficients");
    transfer.Transfer(m_Tetrahedra, "tetrahedra", 1);
    transfer.Transfer(m_HullRays, "hullRays", 1);
}

// The probes of the loaded scene's lightmap settings, or null.
LightProbes* GetLightProbes();
