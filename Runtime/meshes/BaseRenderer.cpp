/*
 * Holds the state shared by renderers and passes per-renderer values on to materials and the
 * device. Transform data is recomputed only when marked dirty. Custom properties take one of two
 * routes: into a material, filtered by what the sub shader uses, or to the device as a whole
 * block. LOD fade goes through the device's built-in values and a global shader keyword.
 */
#include "Runtime/meshes/BaseRenderer.h"

#include <algorithm>

#include "Runtime/foundation/Hash.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/MaterialPropertyBlock.h"
#include "Runtime/shaders/RuntimeShader.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"

namespace
{
// -1 means the keyword has not been looked up yet.
int g_LODFadeKeyword = -1;
}

BaseRenderer::BaseRenderer(RendererType type) : m_LightmapTilingOffset(1, 1, 0, 0), m_RendererType((UInt8)type)
{
}

BaseRenderer::~BaseRenderer() = default;

const TransformInfo& BaseRenderer::GetTransformInfo()
{
    // Either flag triggers one update and both are cleared, so UpdateTransformInfo has to bring
    // the transform and the world bounds up to date together.
    if (m_TransformDirty || m_BoundsDirty)
    {
        UpdateTransformInfo();
        m_TransformDirty = m_BoundsDirty = false;
    }
    return m_TransformInfo;
}

const AABB& BaseRenderer::GetWorldAABB()
{
    return GetTransformInfo().worldAABB;
}

void BaseRenderer::SetLightmapIndex(int index)
{
    if (index == -1)
        m_LightmapIndex = kNoLightmapIndex;
    else if (index >= 0 && index <= 255)
        m_LightmapIndex = (UInt8)index;
    else
    {
        // Without the range check a cast would turn 256 into lightmap 0. Bad values end up like
        // -1, but with an error.
        m_LightmapIndex = kNoLightmapIndex;
        ErrorString("Lightmap index must be less than 256");
    }
}

UInt32 BaseRenderer::UpdateCustomPropertiesHash()
{
    // Stays 0 without a property block. The hash covers the float values, so it has to be updated
    // after they change.
    m_CustomPropertiesHash = 0;
    if (m_CustomProperties)
    {
        const DynamicArray<float>& values = m_CustomProperties->GetValues();
        m_CustomPropertiesHash = MurmurHash2A(values.data(), values.size() * sizeof(float), kMurmurHash2ASeed);
    }
    return m_CustomPropertiesHash;
}

void BaseRenderer::ApplyCustomProperties(Kavra::Material& material, Shader* shader, int subShaderIndex) const
{
    // A missing block, shader or sub shader is no error; the material is simply left as it is.
    if (!m_CustomProperties || m_CustomProperties->GetEntryCount() == 0 || !shader)
        return;
    Lumaform::RuntimeShader* runtime = shader->GetRuntimeShader();
    if (!runtime || subShaderIndex < 0 || subShaderIndex >= (int)runtime->m_SubShaders.size())
        return;
    const DynamicArray<int>& ids = runtime->m_SubShaders[subShaderIndex]->m_PropertyIDs;
    if (ids.size() == 0)
        return;
    const MaterialPropertyBlock::Entry* entries = m_CustomProperties->GetEntries();
    const float* values = m_CustomProperties->GetValues().data();
    for (size_t i = 0; i < m_CustomProperties->GetEntryCount(); ++i)
    {
        const MaterialPropertyBlock::Entry& e = entries[i];
        // Properties the sub shader does not use are skipped.
        if (std::find(ids.begin(), ids.end(), e.name) == ids.end())
            continue;
        const FastPropertyName name = MakeFastPropertyName(e.name);
        // All entries share one float array: a 1x4 entry at offset 4 reads values 4 to 7. Shapes
        // other than 1x1, 1x4 and 4x4 are passed over.
        const float* v = values + e.offset;
        if (e.rows == 1 && e.cols == 1)
            material.SetFloat(name, v[0]);
        else if (e.rows == 1 && e.cols == 4)
            material.SetColor(name, ColorRGBAf(v[0], v[1], v[2], v[3]));
        else if (e.rows == 4 && e.cols == 4)
        {
            Matrix4x4f m;
            std::copy(v, v + 16, m.GetPtr());
            material.SetMatrix(name, m);
        }
    }
}

void ApplyPropertyBlockToDevice(GfxDevice& device, const MaterialPropertyBlock& block)
{
    DynamicArray<MaterialPropertyEntry> entries;
    entries.reserve(block.GetEntryCount());
    for (size_t i = 0; i < block.GetEntryCount(); ++i)
    {
        const MaterialPropertyBlock::Entry& e = block.GetEntries()[i];
        // The offset is copied unchanged, so it must stay an index into the value array passed
        // along below.
        entries.push_back(MaterialPropertyEntry{e.name, e.rows, e.cols, e.offset});
    }
    device.SetMaterialProperties(entries.data(), entries.size(), block.GetValues().data(), block.GetValues().size());
}

void InitLODFadeKeyword()
{
    if (g_LODFadeKeyword < 0)
        g_LODFadeKeyword = GetShaderKeywordIndex("ENABLE_LOD_FADE");
}

void SetLODFade(GfxDevice& device, float lodFade, float invScale)
{
    // Must come first: the keyword index used at the end is -1 until it has been looked up.
    InitLODFadeKeyword();
    device.SetInverseScale(invScale);
    float* scale = device.GetBuiltinParamValues().instanceScale;
    scale[0] = 0.0f;
    scale[1] = 0.0f;
    scale[2] = lodFade;
    scale[3] = invScale;
    // An exact comparison: only 0.999f itself turns fading off, while 1.0f or 0.998f turns it on.
    if (lodFade == 0.999f)
        g_ShaderKeywords.Disable(g_LODFadeKeyword);
    else
        g_ShaderKeywords.Enable(g_LODFadeKeyword);
}
