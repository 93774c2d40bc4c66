/*
 * Chooses which lights reach an object in forward and vertex-lit rendering, and sends them to the
 * shaders. Lights are scored for the object and sorted; the selection then splits them into one
 * main light, pixel lights, vertex lights and a spherical harmonics (SH) sum, and appends the
 * result to a byte buffer as a header followed by light pointers. The setup functions later read
 * such a block and fill the device's built-in parameters, keywords and light texture. The blocks
 * point into the ActiveLights array, so that array must stay in place until they have been used.
 */
#include "Runtime/meshes/lighting/ForwardLights.h"

#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/lighting/LightProbes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/foundation/math/MathUtils.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/graphics/Texture.h"
#include "Runtime/meshes/BaseRenderer.h"
#include "Runtime/meshes/lighting/Light.h"
#include "Runtime/meshes/lighting/LightCulling.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/SavedPropertySheet.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/ShaderKeywords.h"

namespace
{
const float kSHAmbientScale = 3.5449077f; // 2 sqrt(pi)
// Makes an SH light read back at full strength in its own direction. With the factors of
// SetSHConstants the constant, linear and quadratic parts add up to 0.0796 + 0.1592 + 0.0995 =
// 0.3382, and 0.3382 * 2.956793 is 1.
const float kSHLightScale = 2.956793f;    // 16 pi / 17

struct BuiltinIndices
{
    int lightPos0, lightColor0, shAr, shBr, shC, posX, posY, posZ, atten, vertexColor0, lightMatrix0;
    int vertexLightKeyword;
};

// The names are looked up on the first call and the indices kept from then on. A negative index
// stands for a parameter that is not there, which SetVec and the matrix code check before writing.
const BuiltinIndices& Indices()
{
    static const BuiltinIndices indices = [] {
        BuiltinIndices b;
        b.lightPos0 = GetBuiltinVectorParamIndex("_WorldSpaceLightPos0");
        b.lightColor0 = GetBuiltinVectorParamIndex("_LightColor0");
        b.shAr = GetBuiltinVectorParamIndex("kavra_SHAr");
        b.shBr = GetBuiltinVectorParamIndex("kavra_SHBr");
        b.shC = GetBuiltinVectorParamIndex("kavra_SHC");
        b.posX = GetBuiltinVectorParamIndex("kavra_4LightPosX0");
        b.posY = GetBuiltinVectorParamIndex("kavra_4LightPosY0");
        b.posZ = GetBuiltinVectorParamIndex("kavra_4LightPosZ0");
        b.atten = GetBuiltinVectorParamIndex("kavra_4LightAtten0");
        b.vertexColor0 = GetBuiltinVectorParamIndex("kavra_LightColor0");
        b.lightMatrix0 = GetBuiltinMatrixParamIndex("_LightMatrix0");
        b.vertexLightKeyword = GetShaderKeywordIndex("VERTEXLIGHT_ON");
        return b;
    }();
    return indices;
}

void SetVec(BuiltinShaderParamValues& p, int index, float x, float y, float z, float w)
{
    if (index >= 0)
        p.SetVector(index, x, y, z, w);
}

ColorRGBAf LinearColor(const ColorRGBAf& c)
{
    if (GetActiveColorSpace() != kLinearColorSpace)
        return c;
    return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}

int DeviceLightLimit()
{
    return gGraphicsCaps.maxLights > 0 ? gGraphicsCaps.maxLights : 0;
}

// Fade between the neighbours' scores; -1 when no fade applies.
float NeighbourFade(const DynamicArray<ScoredLight>& scored, int k)
{
    // Tells how far light k stands above the next one, relative to the gap between its two
    // neighbours: scores 5, 3, 1 give (3 - 1) / (5 - 1 + 0.001), about 0.5. A light about to lose
    // its place to the next one gets close to 0, so the swap does not pop. The first and last
    // lights lack a neighbour and get no fade.
    const int n = (int)scored.size();
    if (k < 1 || k >= n - 1)
        return -1.0f;
    const float prev = scored[k - 1].score, next = scored[k + 1].score;
    // A gap of 1000 or more arises when the neighbours have different render modes, as
    // ScoreLightForObject moves those scores by 1000; blending across it would mean nothing. The
    // negated test also catches NaN.
    if (!(prev - next < 1000.0f))
        return -1.0f;
    // The 0.001 keeps the division defined when both neighbours score the same; the fade is then
    // 0, which still counts as a fade.
    return std::clamp((scored[k].score - next) / (prev - next + 0.001f), 0.0f, 1.0f);
}

template<class T>
T* AppendBytes(DynamicArray<UInt8>& buffer, size_t bytes)
{
    // The offset is taken before the resize, which may move the storage. Pointers returned for
    // earlier blocks must not be used after another append.
    const size_t at = buffer.size();
    buffer.resize_initialized(at + bytes, 0);
    return reinterpret_cast<T*>(buffer.data() + at);
}
} // namespace

// Rates a light by its brightness at the object's centre. A white directional light of intensity 1
// scores 1, or 16 if it casts shadows; other lights are scaled by their attenuation, which takes
// the squared distance.
float ScoreLightForObject(const ActiveLight& a, const Vector3f& objectCenter)
{
    const Light& light = *a.light;
    const ColorRGBAf& c = light.GetColor();
    float score = light.GetIntensity() * (0.3f * c.r + 0.59f * c.g + 0.11f * c.b);
    if (light.GetType() == kLightDirectional)
    {
        if (light.GetShadows() != kShadowNone)
            score *= 16.0f;
    }
    else
        score *= LightAttenuation(light, SqrMagnitude(light.GetWorldPosition() - objectCenter));
    // The offset puts important lights ahead of automatic ones and unimportant ones behind, as
    // long as plain scores stay well below 1000. NeighbourFade relies on the same step of 1000.
    if (a.renderMode == kLightRenderModeImportant)
        score += 1000.0f;
    else if (a.renderMode == kLightRenderModeNotImportant)
        score -= 1000.0f;
    return score;
}

// Replaces out with the scored lights, highest first. Each entry keeps its index into
// lights.lights, so callers can find the light after sorting; the order of equal scores is not
// defined.
void ScoreAndSortLights(DynamicArray<ScoredLight>& out, const int* lightIndices, int count, const ActiveLights& lights,
                        const Vector3f& objectCenter)
{
    out.clear();
    out.reserve(count > 0 ? (size_t)count : 0);
    for (int i = 0; i < count; ++i)
        out.push_back(ScoredLight{lightIndices[i], ScoreLightForObject(lights.lights[lightIndices[i]], objectCenter)});
    std::sort(out.begin(), out.end(), [](const ScoredLight& a, const ScoredLight& b) { return a.score > b.score; });
}

// Adds one light to the 27 SH floats, stored as nine coefficients of three colour channels each,
// with channel ch of coefficient k at 3 * k + ch. It adds to what is there, so the caller clears
// the array first.
void AddLightToSH(const ForwardLightsObject& object, const Light& light, float* sh, float weight)
{
    Vector3f dir;
    float intensity = light.GetIntensity();
    if (light.GetType() == kLightDirectional)
    {
        Vector3f forward = light.GetWorldForward();
        dir = -forward;
    }
    else
    {
        const Vector3f v = light.GetWorldPosition() - object.worldCenter;
        const float len = Magnitude(v);
        // A light at the object's centre has no direction; zero avoids dividing by a vanishing
        // length.
        dir = len > 1e-5f ? v / len : Vector3f::zero;
        const Vector3f halfSize = object.invScale != 0.0f ? object.localExtents / object.invScale : object.localExtents;
        const float s2 = SqrMagnitude(halfSize);
        const float r2 = light.GetRange() * light.GetRange();
        // An object larger than the light's reach is lit only in part, so the light is weakened by
        // the ratio of the squared sizes: range 2 and a half diagonal of 4 give 4 / 16, a quarter.
        if (s2 > r2)
            intensity *= r2 / s2;
        // The distance counts as at least the half diagonal, so a light inside or close to a large
        // object does not flood all of it.
        intensity *= LightAttenuation(light, std::max(len * len, s2));
    }
    const ColorRGBAf c = LinearColor(light.GetColor()) * intensity;
    const float x = dir.x, y = dir.y, z = dir.z;
    // The linear terms are stored in the order y, z, x, with y and x negated. SetSHConstants
    // undoes both, so the order and the signs must change in both places together.
    const float basis[9] = {0.282095f,
                            -0.488603f * y,
                            0.488603f * z,
                            -0.488603f * x,
                            1.092548f * x * y,
                            -1.092548f * y * z,
                            0.946175f * (z * z - 1.0f / 3.0f),
                            -1.092548f * x * z,
                            0.546274f * (x * x - y * y)};
    const float rgb[3] = {c.r, c.g, c.b};
    for (int k = 0; k < 9; ++k)
        for (int ch = 0; ch < 3; ++ch)
            sh[3 * k + ch] += rgb[ch] * 2.0f * weight * kSHLightScale * basis[k];
}

// Appends one ForwardLightsBlock for the object. Walking the lights from the highest score down,
// it fills the main light, then the pixel lights, then the vertex lights, and sums what is left
// into SH. A vertex-lit object skips all this and just takes its best lights as vertex lights.
void SelectForwardLights(DynamicArray<UInt8>& buffer, const int* lightIndices, int count, const ActiveLights& lights,
                         const ForwardLightsObject& object, bool lightmapped, bool dualLightmaps, bool vertexLit,
                         int pixelLightCount, bool noExtraPixelLights, const ColorRGBAf& ambient)
{
    // Light probes: scene renderers that ask for them, when the loaded
    // probes have cells (one-frame renderers are not components).
    Renderer* probeRenderer = dynamic_cast<Renderer*>(object.renderer);
    const LightProbes* probes = probeRenderer && probeRenderer->GetUseLightProbes() ? GetLightProbes() : nullptr;
    const bool usesProbes = !vertexLit && probes && probes->GetCellCount() > 0;
    int considered = count;
    // The walk stops at the first offscreen light, so the index list must have its offscreen
    // lights at the end. Vertex-lit objects consider the whole list.
    if (!vertexLit)
        for (int i = 0; i < count; ++i)
            if (lights.lights[lightIndices[i]].offscreen)
            {
                considered = i;
                break;
            }
    DynamicArray<ScoredLight> scored;
    ScoreAndSortLights(scored, lightIndices, considered, lights, object.worldCenter);
    const int n = (int)scored.size();

    // Worst case: every light plus one repeated vertex light.
    std::vector<const ActiveLight*> pixel, vertex;
    // The header is built on the stack because the block's size is known only once the lights have
    // been chosen.
    ForwardLightsBlock header;
    std::memset(header.sh, 0, sizeof(header.sh));
    header.mainLight = nullptr;
    header.lastAddLightBlend = 1.0f;
    header.lastVertexLightBlend = 1.0f;

    if (vertexLit)
    {
        const int v = std::min({(int)kMaxVertexLitLights, DeviceLightLimit(), n});
        for (int i = 0; i < v; ++i)
            vertex.push_back(&lights.lights[scored[i].index]);
    }
    else
    {
        // Shifting by 32 or more, or by a negative amount, is undefined; a layer out of range gets
        // no bit and so matches no culling mask.
        const UInt32 layerBit = object.layer >= 0 && object.layer < 32 ? 1u << object.layer : 0u;
        if (lights.hasMainLight && lights.lights.size() > 0)
        {
            const ActiveLight& m = lights.lights[0];
            if ((m.cullingMask & layerBit) && !m.hasCookie &&
                !(m.lightmappingMode == kLightmappingAuto && usesProbes && !dualLightmaps))
                header.mainLight = &m;
        }
        // SetSHConstants multiplies the constant coefficient by 0.2820948, which cancels this
        // scale: ambient red 0.2 is stored as 0.709 and comes out as 0.2 again.
        header.sh[0] = ambient.r * kSHAmbientScale;
        header.sh[1] = ambient.g * kSHAmbientScale;
        header.sh[2] = ambient.b * kSHAmbientScale;
        int lastAutoPixel = -1;
        for (int s = 0; s < n; ++s)
        {
            const int i = scored[s].index;
            const ActiveLight& r = lights.lights[i];
            const int mode = r.renderMode;
            const bool realtimeOnLightmapped = lightmapped && r.lightmappingMode == kLightmappingRealtimeOnly;
            if (i == 0 && lights.hasMainLight && header.mainLight && !realtimeOnLightmapped)
                continue;
            // With no main light yet, the highest-scoring directional light that qualifies takes
            // the place. It needs no cookie and must not be marked as not important.
            if (!header.mainLight && r.type == kLightDirectional && mode != kLightRenderModeNotImportant &&
                !r.hasCookie && !realtimeOnLightmapped)
            {
                header.mainLight = &r;
                continue;
            }
            // Important lights become pixel lights even beyond pixelLightCount, while automatic
            // ones only fill what is left. With a count of 2 and three important lights, all three
            // are taken and no automatic one.
            const bool pixelCandidate = mode == kLightRenderModeImportant ||
                                        (mode == kLightRenderModeAuto && (int)pixel.size() < pixelLightCount);
            if (pixelCandidate && !noExtraPixelLights)
            {
                pixel.push_back(&r);
                // Only an automatic light that takes the last free place can fade; its position in
                // the sorted list is kept so that its neighbours' scores can be compared.
                if ((int)pixel.size() == pixelLightCount && mode != kLightRenderModeImportant)
                    lastAutoPixel = s;
                continue;
            }
            // A lightmapped object gets neither vertex nor SH lights; what did not become a pixel
            // light is dropped.
            if (lightmapped)
                continue;
            // Vertex slots hold lights with a position, so directional lights go to SH, as do the
            // lights that come after the slots are full.
            if (r.type == kLightDirectional || vertex.size() >= kMaxForwardVertexLights)
                AddLightToSH(object, *r.light, header.sh, 1.0f);
            else
                vertex.push_back(&r);
        }
        int vertexFadePosition = (int)pixel.size() + (int)vertex.size() - 1;
        const float pixelFade = lastAutoPixel >= 0 ? NeighbourFade(scored, lastAutoPixel) : -1.0f;
        if (pixelFade >= 0.0f)
        {
            header.lastAddLightBlend = pixelFade;
            if (!lightmapped)
            {
                const ActiveLight* last = pixel.back();
                // What the fading pixel light loses is given back in a cheaper form: at a fade of
                // 0.25, a directional light adds the other 0.75 to SH.
                if (last->type == kLightDirectional)
                    AddLightToSH(object, *last->light, header.sh, 1.0f - pixelFade);
                else
                {
                    // The repeated light goes to the front because SetupForwardBaseLights scales
                    // entry 0 by 1 - lastAddLightBlend.
                    vertex.insert(vertex.begin(), last);
                    if (vertex.size() > kMaxForwardVertexLights)
                    {
                        // The repeat can push the list over its limit; the vertex light at the
                        // end, the one with the lowest score, then gives way.
                        vertex.resize(kMaxForwardVertexLights);
                        --vertexFadePosition;
                    }
                }
            }
        }
        if (!vertex.empty())
        {
            const float vertexFade = NeighbourFade(scored, vertexFadePosition);
            if (vertexFade >= 0.0f)
                header.lastVertexLightBlend = vertexFade;
        }
        if (usesProbes)
        {
            float probe[kSHCoefficientFloats];
            int cell = -1;
            probes->GetInterpolatedLightProbe(probeRenderer->GetLightProbeInterpolationPosition(object.worldCenter),
                                              probeRenderer, probe, cell);
            // The probe is added on top of the ambient term and the lights already summed, so it
            // must not overwrite them.
            for (int k = 0; k < kSHCoefficientFloats; ++k)
                header.sh[k] += probe[k];
        }
    }
    // Both counts are set before the byte size is asked for, since the block has to hold one
    // pointer per light behind the header.
    header.addLightCount = (int)pixel.size();
    header.vertexLightCount = (int)vertex.size();
    const size_t bytes = header.GetByteSize();
    ForwardLightsBlock* block = AppendBytes<ForwardLightsBlock>(buffer, bytes);
    *block = header;
    const ActiveLight** out = reinterpret_cast<const ActiveLight**>(block + 1);
    // Pixel lights come first and vertex lights directly after them; readers find the second list
    // by the first one's count.
    for (const ActiveLight* a : pixel)
        *out++ = a;
    for (const ActiveLight* a : vertex)
        *out++ = a;
}

// Appends a block with the object's best lights, bounded by the device's light limit. It does not
// stop at offscreen lights and chooses no main light. With no lights the block is just its header.
void SelectVertexLitLights(DynamicArray<UInt8>& buffer, const int* lightIndices, int count, const ActiveLights& lights,
                           const ForwardLightsObject& object)
{
    DynamicArray<ScoredLight> scored;
    ScoreAndSortLights(scored, lightIndices, count, lights, object.worldCenter);
    const int n = std::min({(int)scored.size(), (int)kMaxVertexLitLights, DeviceLightLimit()});
    VertexLightsBlock* block =
        AppendBytes<VertexLightsBlock>(buffer, sizeof(VertexLightsBlock) + sizeof(ActiveLight*) * n);
    block->lightCount = n;
    const ActiveLight** out = reinterpret_cast<const ActiveLight**>(block + 1);
    for (int i = 0; i < n; ++i)
        out[i] = &lights.lights[scored[i].index];
}

// Turns the nine coefficients into the vectors the shader evaluates. The red, green and blue
// vectors of shAr and shBr sit at consecutive indices, hence the + c; a missing parameter keeps -1
// so that adding c cannot make it look valid.
void SetSHConstants(const float sh[kSHCoefficientFloats], BuiltinShaderParamValues& params)
{
    const BuiltinIndices& ix = Indices();
    const float c0 = 0.2820948f, c1 = 0.3257350f, c2 = 0.0788479f, c3 = 0.2731371f;
    auto at = [&](int k, int c) { return sh[3 * k + c]; };
    for (int c = 0; c < 3; ++c)
    {
        // Coefficient 6 stands for 3z² - 1 and is split: the -1 goes into the constant part here,
        // the 3z² into the z of shBr below.
        SetVec(params, ix.shAr >= 0 ? ix.shAr + c : -1, -c1 * at(3, c), -c1 * at(1, c), c1 * at(2, c),
               c0 * at(0, c) - c2 * at(6, c));
        SetVec(params, ix.shBr >= 0 ? ix.shBr + c : -1, c3 * at(4, c), -c3 * at(5, c), 3.0f * c2 * at(6, c),
               -c3 * at(7, c));
    }
    SetVec(params, ix.shC, c3 * 0.5f * at(8, 0), c3 * 0.5f * at(8, 1), c3 * 0.5f * at(8, 2), 1.0f);
}

// Builds the matrix from world space to the light's texture space. A range or cookie size of zero
// or less counts as 1 to avoid dividing by zero. For other attenuation kinds out is left as it
// was.
void ComputeLightMatrix(const Light& light, Matrix4x4f& out)
{
    const Matrix4x4f& w = light.GetWorldToLocalMatrix();
    const float range = light.GetRange() > 0.0f ? light.GetRange() : 1.0f;
    Matrix4x4f scale;
    switch (light.GetAttenuationKind())
    {
    case kLightAttenPoint:
        // Distances become fractions of the range: with range 10, a point 5 units away ends up at
        // length 0.5.
        scale.SetScale(1.0f / range, 1.0f / range, 1.0f / range);
        out = scale * w;
        break;
    case kLightAttenDirectionalCookie:
    {
        const float size = light.GetCookieSize() > 0.0f ? light.GetCookieSize() : 1.0f;
        Matrix4x4f t;
        t.SetTranslate(0.5f, 0.5f, 0.0f);
        // The cookie spans 0 to 1 across its size: at size 10, a local x of -5 maps to 0 and 5
        // maps to 1. Depth is flattened to 0 because the cookie is the same all along the light.
        scale.SetScale(1.0f / size, 1.0f / size, 0.0f);
        out = t * scale * w;
        break;
    }
    case kLightAttenSpot:
    {
        Matrix4x4f p;
        // Makes w grow with depth, so that dividing by it puts the cone's edge 0.5 from the axis.
        // With a cotangent of 1, a point at x = 3, z = 3 gives 3 / (2 * 3) = 0.5; the range
        // cancels out.
        p.Get(3, 2) = 2.0f / light.GetCotanHalfSpotAngle();
        p.Get(3, 3) = 0.0f;
        scale.SetScale(1.0f / range, 1.0f / range, 1.0f / range);
        out = p * scale * w;
        break;
    }
    default: break;
    }
}

void SetLightKeyword(const Light& light)
{
    // The light keywords exclude one another, so all are switched off before this light's own is
    // enabled.
    for (int k = 0; k < kLightKeywordCount; ++k)
        g_ShaderKeywords.Disable(k);
    g_ShaderKeywords.Enable(light.GetKeywordIndex());
}

void SetLightPropsToShader(GfxDevice& device, const Light& light, float weight)
{
    // The weight scales the colour alone, which is how a fading light is dimmed. A light without
    // an attenuation texture leaves the earlier one bound.
    const ColorRGBAf c = light.GetFinalColor() * weight;
    SetVec(device.GetBuiltinParamValues(), Indices().lightColor0, c.r, c.g, c.b, c.a);
    if (Texture* t = light.GetAttenuationTexture())
        if (Lumaform::RuntimePropertySheet* sheet = Lumaform::GetGlobalProperties())
            // Looked up per call: a restart of the shader runtime renumbers names.
            sheet->SetTexture(FastPropertyName("_LightTexture0"), t);
}

namespace
{
void SetLightPositionAndMatrix(GfxDevice& device, const Light& light, bool asDirectional)
{
    BuiltinShaderParamValues& p = device.GetBuiltinParamValues();
    // The w component tells the two apart: 0 marks a direction towards the light, 1 a position.
    if (asDirectional)
    {
        const Vector3f d = -light.GetWorldForward();
        SetVec(p, Indices().lightPos0, d.x, d.y, d.z, 0.0f);
    }
    else
    {
        const Vector3f& pos = light.GetWorldPosition();
        SetVec(p, Indices().lightPos0, pos.x, pos.y, pos.z, 1.0f);
    }
    // The index is used directly on the matrix array, so a missing parameter must be caught here.
    if (Indices().lightMatrix0 >= 0)
        ComputeLightMatrix(light, p.matrices[Indices().lightMatrix0]);
}
} // namespace

// Sets up the base pass from a block: the SH constants, up to four vertex lights and the main
// light. The pixel lights are left to SetupForwardAddLight.
void SetupForwardBaseLights(GfxDevice& device, const ForwardLightsBlock& block)
{
    BuiltinShaderParamValues& p = device.GetBuiltinParamValues();
    const BuiltinIndices& ix = Indices();
    SetSHConstants(block.sh, p);
    const int v = block.vertexLightCount;
    if (v > 0)
    {
        float x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0}, z[4] = {0, 0, 0, 0}, atten[4] = {1, 1, 1, 1};
        const ActiveLight* const* lights = block.GetVertexLights();
        // All four slots are written even when fewer lights are in use; the unused ones get black,
        // so colours from an earlier object do not remain.
        for (int i = 0; i < 4; ++i)
        {
            ColorRGBAf color(0, 0, 0, 0);
            if (i < v)
            {
                const Light& light = *lights[i]->light;
                float weight = 2.0f * light.GetIntensity();
                if (i == 0 && block.lastAddLightBlend != 1.0f)
                    weight *= 1.0f - block.lastAddLightBlend;
                else if (i == v - 1)
                    weight *= block.lastVertexLightBlend;
                const ColorRGBAf lc = LinearColor(light.GetColor());
                color = ColorRGBAf(lc.r * weight, lc.g * weight, lc.b * weight, lc.a * weight);
                const Vector3f& pos = light.GetWorldPosition();
                x[i] = pos.x;
                y[i] = pos.y;
                z[i] = pos.z;
                atten[i] = QuadraticAttenuationForRange(light.GetRange());
            }
            SetVec(p, ix.vertexColor0 >= 0 ? ix.vertexColor0 + i : -1, color.r, color.g, color.b, color.a);
        }
        SetVec(p, ix.posX, x[0], x[1], x[2], x[3]);
        SetVec(p, ix.posY, y[0], y[1], y[2], y[3]);
        SetVec(p, ix.posZ, z[0], z[1], z[2], z[3]);
        SetVec(p, ix.atten, atten[0], atten[1], atten[2], atten[3]);
        g_ShaderKeywords.Enable(ix.vertexLightKeyword);
    }
    else
        g_ShaderKeywords.Disable(ix.vertexLightKeyword);
    // Without a main light the colour is set to zero, so the previous object's main light does not
    // shine on this one.
    if (block.mainLight)
    {
        const Light& light = *block.mainLight->light;
        SetLightPositionAndMatrix(device, light, true);
        SetLightKeyword(light);
        SetLightPropsToShader(device, light, 1.0f);
    }
    else
        SetVec(p, ix.lightColor0, 0, 0, 0, 0);
}

// Sets up one pixel light using the same position, keyword and colour steps as the main light,
// dimmed by weight.
void SetupForwardAddLight(GfxDevice& device, const Light& light, float weight)
{
    SetLightPositionAndMatrix(device, light, light.GetType() == kLightDirectional);
    SetLightKeyword(light);
    SetLightPropsToShader(device, light, weight);
}

void SetupVertexLitLights(GfxDevice& device, int count, const ActiveLight* const* lights)
{
    // The count is cut to the device's limit again, and the lights from n on are switched off so
    // that none stay on from an earlier draw.
    const int n = std::min(count, DeviceLightLimit());
    for (int i = 0; i < n; ++i)
        lights[i]->light->ApplyToDevice(device, i, lights[i]->fade);
    device.DisableLights(n);
}

void SetLightScissorRect(GfxDevice& device, const Rectf& lightRect, const int viewport[4], bool fullViewport)
{
    // The light's rectangle is given in fractions of the viewport. For a viewport at x 100 and 800
    // wide, x 0.25 and width 0.5 give a left edge of 200 + 100 = 300 and a width of 400; with
    // fullViewport the offset of 100 is left out.
    float x = lightRect.x * viewport[2], y = lightRect.y * viewport[3];
    const float w = lightRect.width * viewport[2], h = lightRect.height * viewport[3];
    if (!fullViewport)
    {
        x += viewport[0];
        y += viewport[1];
    }
    device.SetScissorRect((int)std::lround(x), (int)std::lround(y), (int)std::lround(w), (int)std::lround(h));
}

void ClearLightScissorRect(GfxDevice& device, bool wasEnabled, const int savedRect[4])
{
    // Puts back the scissor state from before the light; savedRect is read only if scissoring was
    // on.
    if (wasEnabled)
        device.SetScissorRect(savedRect[0], savedRect[1], savedRect[2], savedRect[3]);
    else
        device.DisableScissor();
}
