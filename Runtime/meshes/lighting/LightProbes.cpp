/*
 * Finds the light probes around a point and blends their coefficients. GetInterpolatedLightProbe
 * zeroes the output, walks from a starting cell through its neighbours with FindTetrahedron, and
 * lets InterpolateCoefficients add the weighted sets. GetBarycentricCoordinates supplies the
 * weights that steer both the walk and the blend, for inner tetrahedra and for outer cells beyond
 * the hull, which have a negative fourth index. These steps index the arrays without checks, so
 * ValidateCells has to run after loading and after SetData; data that fails it is left without
 * cells.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/meshes/lighting/LightProbes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/player/LightmapSettings.h"

IMPLEMENT_OBJECT_SERIALIZE(LightProbes)

LightProbes::LightProbes(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

LightProbes::~LightProbes() = default;

void LightProbes::RegisterClass()
{
    RegisterObjectClass<LightProbes>();
}

void LightProbes::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    ValidateCells();
}

bool LightProbes::ValidateCells()
{
    if (m_Tetrahedra.empty())
        return true;
    const int probes = GetProbeCount();
    bool valid = (int)m_BakedCoefficients.size() >= probes;
    bool hasOuter = false;
    for (const LightProbeTetrahedron& t : m_Tetrahedra)
    {
        for (int i = 0; i < 3; ++i)
            valid = valid && t.indices[i] >= 0 && t.indices[i] < probes;
        // The fourth index gets no lower bound because a negative one marks an outer cell.
        // Neighbours are not checked here; the walk tests the range of each before using it.
        valid = valid && t.indices[3] < probes;
        hasOuter = hasOuter || t.indices[3] < 0;
    }
    // Outer cells read one hull ray per probe.
    if (hasOuter && (int)m_HullRays.size() < probes)
        valid = false;
    if (!valid)
    {
        ErrorString(EngineString("The light probes '") + GetName() +
                    "' have cells that refer to probes, coefficients or hull rays that do not exist; the probes are "
                    "not used.");
        m_Tetrahedra.clear();
    }
    return valid;
}

void LightProbes::SetCoefficients(const float* coefficients, int count)
{
    // count is in floats, not probes. A mismatch leaves the old coefficients in place.
    if (!coefficients || count != GetProbeCount() * kCoefficientsPerProbe)
    {
        char message[160];
        std::snprintf(message, sizeof(message),
                      "Number of coefficient sets (%i) has to be equal to current light probe count (%i).",
                      count / kCoefficientsPerProbe, GetProbeCount());
        ErrorString(message);
        return;
    }
    m_BakedCoefficients.resize((size_t)GetProbeCount());
    for (size_t i = 0; i < m_BakedCoefficients.size(); ++i)
        std::memcpy(m_BakedCoefficients[i].sh, coefficients + i * kCoefficientsPerProbe,
                    sizeof(float) * kCoefficientsPerProbe);
}

void LightProbes::SetData(const std::vector<Vector3f>& positions,
                          const std::vector<LightProbeCoefficients>& coefficients,
                          const std::vector<LightProbeTetrahedron>& tetrahedra, const std::vector<Vector3f>& hullRays)
{
    m_BakedPositions = positions;
    m_BakedCoefficients = coefficients;
    m_Tetrahedra = tetrahedra;
    m_HullRays = hullRays;
    ValidateCells();
}

void LightProbes::GetBarycentricCoordinates(int cell, const Vector3f& p, float w[4], float& t) const
{
    const LightProbeTetrahedron& tet = m_Tetrahedra[(size_t)cell];
    const float(*m)[4] = tet.matrix.m;
    if (tet.indices[3] >= 0)
    {
        // The matrix turns the offset from vertex 3 into the first three weights, and the fourth
        // brings the sum to 1. t is not written for inner cells.
        const Vector3f d = p - m_BakedPositions[(size_t)tet.indices[3]];
        for (int r = 0; r < 3; ++r)
            w[r] = m[r][0] * d.x + m[r][1] * d.y + m[r][2] * d.z;
        w[3] = 1.0f - w[0] - w[1] - w[2];
        return;
    }
    const Vector3f& v0 = m_BakedPositions[(size_t)tet.indices[0]];
    const Vector3f& v1 = m_BakedPositions[(size_t)tet.indices[1]];
    const Vector3f& v2 = m_BakedPositions[(size_t)tet.indices[2]];
    // Vertices 0 to 2 must be wound so that their normal points into the hull, or this test would
    // send outside points inwards.
    if (Dot(p - v0, Cross(v1 - v0, v2 - v0)) > 0.0f)
    {
        // On the inner side of the hull face: the walk goes to neighbour 3.
        w[0] = w[1] = w[2] = 0.0f;
        w[3] = -1.0f;
        return;
    }
    float coefficient[3];
    for (int r = 0; r < 3; ++r)
        coefficient[r] = m[r][0] * p.x + m[r][1] * p.y + m[r][2] * p.z + m[r][3];
    const float a = coefficient[0], b = coefficient[1], c = coefficient[2];
    if (tet.indices[3] == -1)
    {
        // Solves t³ + at² + bt + c = 0 after a shift by a / 3 that removes the square term. For a
        // = b = 0 and c = -8, r = -4, d = 16, u = 2 and t = 2. With d < 0 there are three real
        // roots, and the cosine form yields the largest.
        const double a3 = (double)a / 3.0;
        const double q = (double)b / 3.0 - a3 * a3;
        const double r = a3 * a3 * a3 - a3 * (double)b / 2.0 + (double)c / 2.0;
        const double d = q * q * q + r * r;
        if (d >= 0.0)
        {
            const double u = std::cbrt(std::sqrt(d) - r);
            t = u != 0.0 ? (float)(u - q / u - a3) : (float)(-a3);
        }
        else
            t = (float)(2.0 * std::sqrt(-q) *
                            std::cos(std::acos(std::clamp(-r / std::sqrt(-q * q * q), -1.0, 1.0)) / 3.0) -
                        a3);
    }
    else if (std::fabs(a) >= 1e-5f)
    {
        // Here the equation is at² + bt + c = 0: a = 1, b = 1, c = -6 gives t = (5 - 1) / 2 = 2.
        // No real root gives 0. When a is near zero, the branch below solves bt + c = 0 instead.
        const float disc = b * b - 4.0f * a * c;
        t = disc < 0.0f ? 0.0f : (std::sqrt(disc) - b) / (2.0f * a);
    }
    else
        t = std::fabs(b) > 1e-5f ? -c / b : 0.0f;

    // Moves the hull face out along its rays by t, to the triangle whose plane holds p; the
    // weights are then taken within that triangle.
    const Vector3f p0 = v0 + m_HullRays[(size_t)tet.indices[0]] * t;
    const Vector3f p1 = v1 + m_HullRays[(size_t)tet.indices[1]] * t;
    const Vector3f p2 = v2 + m_HullRays[(size_t)tet.indices[2]] * t;
    const Vector3f n = Cross(p1 - p0, p2 - p0);
    const Vector3f an(std::fabs(n.x), std::fabs(n.y), std::fabs(n.z));
    // Project onto the plane of the two axes left when the normal's largest
    // axis is dropped (x wins ties, then y).
    int u = 1, v = 2;
    if (an.y > an.x && an.y >= an.z)
        u = 0, v = 2;
    else if (an.z > an.x && an.z > an.y)
        u = 0, v = 1;
    const float ax = p0[u], ay = p0[v], bx = p1[u], by = p1[v], cx = p2[u], cy = p2[v];
    const float px = p[u], py = p[v];
    const float det = (by - cy) * (ax - cx) + (cx - bx) * (ay - cy);
    // A triangle squashed to a line has no usable weights. Equal thirds avoid a division by zero
    // and, being positive, end the walk here.
    if (det == 0.0f)
    {
        w[0] = w[1] = w[2] = 1.0f / 3.0f;
        w[3] = 0.0f;
        return;
    }
    w[0] = ((by - cy) * (px - cx) + (cx - bx) * (py - cy)) / det;
    w[1] = ((cy - ay) * (px - cx) + (ax - cx) * (py - cy)) / det;
    w[2] = 1.0f - w[0] - w[1];
    w[3] = 0.0f;
}

int LightProbes::FindTetrahedron(int start, const Vector3f& position, float w[4], float& t) const
{
    const int cells = GetCellCount();
    if (cells == 0)
        return -1;
    int current = start >= 0 && start < cells ? start : 0;
    int previous = -1, beforePrevious = -1;
    for (int steps = 0;;)
    {
        GetBarycentricCoordinates(current, position, w, t);
        if (w[0] >= 0.0f && w[1] >= 0.0f && w[2] >= 0.0f && w[3] >= 0.0f)
            return current;
        if (current == beforePrevious)
            return current; // the walk oscillates between two cells
        int face;
        // A negative weight means the point lies beyond the face opposite that vertex, so the walk
        // crosses where the weight is lowest. Ties go to the higher index: -1, -1, 1, 2 picks face
        // 1.
        if (w[0] < w[1] && w[0] < w[2] && w[0] < w[3])
            face = 0;
        else if (w[1] < w[2] && w[1] < w[3])
            face = 1;
        else if (w[2] < w[3])
            face = 2;
        else
            face = 3;
        const int next = m_Tetrahedra[(size_t)current].neighbors[face];
        // The step count ends a walk that circles through more than two cells. An index outside
        // the range can be returned, which is why the caller checks it.
        if (++steps >= cells || next < 0 || next >= cells)
            return next;
        beforePrevious = previous;
        previous = current;
        current = next;
    }
}

void LightProbes::InterpolateCoefficients(int cell, const float w[4], float* out) const
{
    const LightProbeTetrahedron& tet = m_Tetrahedra[(size_t)cell];
    const int vertices = tet.indices[3] >= 0 ? 4 : 3;
    for (int i = 0; i < vertices; ++i)
    {
        const float* sh = m_BakedCoefficients[(size_t)tet.indices[i]].sh;
        for (int j = 0; j < kCoefficientsPerProbe; ++j)
            out[j] += w[i] * sh[j];
    }
}

void LightProbes::GetInterpolatedLightProbe(const Vector3f& position, Renderer* renderer, float* out, int& cell,
                                            float* weights, float* rayParameter) const
{
    std::fill(out, out + kCoefficientsPerProbe, 0.0f);
    float w[4] = {0, 0, 0, 0};
    float t = 0.0f;
    if (m_Tetrahedra.empty())
    {
        cell = -1;
        if (weights)
            std::fill(weights, weights + 4, 0.0f);
        if (rayParameter)
            *rayParameter = 0.0f;
        return;
    }
    // Without a usable cell from the caller, the renderer's last one starts the walk, which is
    // short if the object has moved little.
    if ((cell < 0 || cell >= GetCellCount()) && renderer)
        cell = renderer->GetLastLightProbeTetIndex();
    cell = FindTetrahedron(cell, position, w, t);
    if (weights)
        std::copy(w, w + 4, weights);
    if (rayParameter)
        *rayParameter = t;
    // Weights and t have been handed out by now, but out stays zero and the renderer keeps its
    // earlier cell.
    if (cell < 0 || cell >= GetCellCount())
        return;
    if (renderer)
        renderer->GetLastLightProbeTetIndex() = cell;
    InterpolateCoefficients(cell, w, out);
}

LightProbes* GetLightProbes()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    Object* o = settings ? settings->GetLightProbes() : nullptr;
    // The settings give a plain Object, so its class is checked before the cast; any other class
    // yields null.
    return o && o->IsDerivedFrom(LightProbes::kClassID) ? static_cast<LightProbes*>(o) : nullptr;
}
