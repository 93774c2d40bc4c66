/*
 * Fills the records that describe a parsed shader: properties, channel bindings, default render
 * state and sub-program parameters. Each property helper builds its record through
 * MakeParserProperty, adds its own defaults and appends it to the caller's list. Channel bindings
 * are checked, stored per target and can be merged from another set. Sub-program parameters depend
 * on call order, because vectors and matrices go to the constant buffer added last.
 */
#include "Runtime/shaders/LumaformParseTree.h"

#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/ShaderErrors.h"
#include "Runtime/shaders/ShaderKeywords.h"

#include <cstdio>
#include <cstring>

namespace Lumaform
{
namespace
{
// Comparing lengths first keeps a[i] in range and stops a prefix from matching. Only A-Z is
// folded; other bytes must be identical. b must not be null.
bool EqualsIgnoreCaseASCII(const std::string& a, const char* b)
{
    size_t n = strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        char c = a[i], d = b[i];
        if (c >= 'A' && c <= 'Z')
            c = (char)(c + 32);
        if (d >= 'A' && d <= 'Z')
            d = (char)(d + 32);
        if (c != d)
            return false;
    }
    return true;
}
} // namespace

// Two attributes, matched in any letter case, become flag bits and are left out of m_Attributes;
// the rest keep their spelling and order. For example, {"hideininspector", "Foo"} sets
// kPropFlagHideInInspector and stores only "Foo". Default values are left for the caller to fill.
ParserProperty MakeParserProperty(const std::string& name, const std::string& description, int type,
                                  const std::vector<std::string>& attributes)
{
    ParserProperty p;
    p.m_Name = name;
    p.m_Description = description;
    p.m_Type = type;
    p.m_Attributes.reserve(attributes.size());
    for (const std::string& a : attributes)
    {
        if (EqualsIgnoreCaseASCII(a, "HideInInspector"))
            p.m_Flags |= kPropFlagHideInInspector;
        else if (EqualsIgnoreCaseASCII(a, "PerRendererData"))
            p.m_Flags |= kPropFlagPerRendererData;
        else
            p.m_Attributes.push_back(a);
    }
    return p;
}

void AddColorProperty(ParserPropertyList& props, const std::string& name, const std::string& description,
                      const std::vector<std::string>& attributes, float x, float y, float z, float w)
{
    ParserProperty p = MakeParserProperty(name, description, kPropColor, attributes);
    p.m_DefValue[0] = x;
    p.m_DefValue[1] = y;
    p.m_DefValue[2] = z;
    p.m_DefValue[3] = w;
    props.push_back(std::move(p));
}

// Uses the same four default slots as a color, so only the type tells the two apart.
void AddVectorProperty(ParserPropertyList& props, const std::string& name, const std::string& description,
                       const std::vector<std::string>& attributes, float x, float y, float z, float w)
{
    ParserProperty p = MakeParserProperty(name, description, kPropVector, attributes);
    p.m_DefValue[0] = x;
    p.m_DefValue[1] = y;
    p.m_DefValue[2] = z;
    p.m_DefValue[3] = w;
    props.push_back(std::move(p));
}

void AddFloatProperty(ParserPropertyList& props, const std::string& name, const std::string& description,
                      const std::vector<std::string>& attributes, float value)
{
    ParserProperty p = MakeParserProperty(name, description, kPropFloat, attributes);
    p.m_DefValue[0] = value;
    props.push_back(std::move(p));
}

// The default slots hold value, minimum and maximum in that order: a default of 0.5 between 0 and
// 1 is stored as 0.5, 0, 1. The numbers are kept as passed, without clamping or reordering.
void AddRangeProperty(ParserPropertyList& props, const std::string& name, const std::string& description,
                      const std::vector<std::string>& attributes, float def, float min, float max)
{
    ParserProperty p = MakeParserProperty(name, description, kPropRange, attributes);
    p.m_DefValue[0] = def;
    p.m_DefValue[1] = min;
    p.m_DefValue[2] = max;
    props.push_back(std::move(p));
}

// The default is a texture name, so the numeric default slots are not written here.
void AddTextureProperty(ParserPropertyList& props, const std::string& name, const std::string& description,
                        const std::vector<std::string>& attributes, const std::string& matrixName,
                        const std::string& defaultTexture, int dimension, int texGenMode)
{
    ParserProperty p = MakeParserProperty(name, description, kPropTexture, attributes);
    p.m_TexMatrixName = matrixName;
    p.m_DefTexName = defaultTexture;
    p.m_TexDim = dimension;
    p.m_TexGenMode = texGenMode;
    props.push_back(std::move(p));
}

// The result is the position in kNames, so reordering the table changes the indices callers
// receive. Letter case is ignored; unknown and empty names give -1.
int ChannelIndexFromName(const std::string& name)
{
    static const char* const kNames[] = {"VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TANGENT"};
    for (int i = 0; i < 6; ++i)
    {
        const char* n = kNames[i];
        size_t k = 0;
        for (; k < name.size() && n[k]; ++k)
        {
            char c = name[k];
            if (c >= 'a' && c <= 'z')
                c = (char)(c - 32);
            if (c != n[k])
                break;
        }
        // Both strings must end together. "texcoord1" runs off the end of "TEXCOORD" at k = 8 with
        // one character left, so it is passed over there and matches the next entry, giving 4.
        if (k == name.size() && n[k] == 0)
            return i;
    }
    return -1;
}

// Targets 0 and 13 to 28 take any source, without a range check on c. Targets 1, 2 and 3 take one
// source each, and 4 to 12 take sources 3 to 5. So (1, 3) passes, while (1, 1) reports "Invalid
// channel binding (1 to 1)". With null errors the refusal shows only in the return value.
bool CheckChannelBinding(int c, int t, ShaderErrors* errors)
{
    if (t == 0 || (t >= 13 && t <= 28))
        return true;
    if ((c == 0 && t == 1) || (c == 1 && t == 3) || (c == 2 && t == 2))
        return true;
    if (c >= 3 && c <= 5 && t >= 4 && t <= 12)
        return true;
    if (errors)
    {
        char buf[96];
        snprintf(buf, sizeof(buf), "Invalid channel binding (%d to %d)", c, t);
        errors->AddError(buf, 0, false);
    }
    return false;
}

void ParserChannelBindings::Clear()
{
    // -1 marks a target without a source; Merge relies on it to skip such entries.
    for (int& s : m_Source)
        s = -1;
    m_TargetMask = 0;
    m_SourceMask = 0;
}

void ParserChannelBindings::Bind(int c, int t, bool check, ShaderErrors* errors)
{
    // Guards the m_Source index below. An out-of-range target is dropped without a message, even
    // when check is set.
    if (t < 0 || t >= kVertexTargetCount)
        return;
    if (check && !CheckChannelBinding(c, t, errors))
        return;
    // Target 0 gets no m_Source entry and no target bit; only the source is noted in m_SourceMask.
    if (t != 0)
    {
        m_Source[t] = c;
        m_TargetMask |= 1u << t;
    }
    // Shifting by a negative count or by 32 or more is undefined, so such sources get no mask bit.
    if (c >= 0 && c < 32)
        m_SourceMask |= 1u << c;
}

// Where both sets bind a target, the source from other wins; targets unbound in other keep their
// current source. Pairs are copied without calling CheckChannelBinding again.
void ParserChannelBindings::Merge(const ParserChannelBindings& other)
{
    for (int t = 0; t < kVertexTargetCount; ++t)
    {
        int c = other.m_Source[t];
        if (c == -1)
            continue;
        if (t != 0)
        {
            m_Source[t] = c;
            m_TargetMask |= 1u << t;
        }
        if (c >= 0 && c < 32)
            m_SourceMask |= 1u << c;
    }
}

// Overwrites the state with defaults, so it has to run before parsed values are stored. The second
// BoundFloat argument is a property index, with -1 where no property is named; only the fog values
// below are tied to named properties.
void InitDefaultParserState(ParserState& s)
{
    s.m_ZTest = BoundFloat(4, -1);
    s.m_ZWrite = BoundFloat(1, -1);
    s.m_AlphaTestFunc = BoundFloat(0, -1);
    s.m_AlphaTestRef = BoundFloat(0, -1);
    s.m_Shininess = BoundFloat(0, -1);
    s.m_Cull = BoundFloat(2, -1);
    s.m_OffsetFactor = BoundFloat(0, -1);
    s.m_OffsetUnits = BoundFloat(0, -1);
    s.m_Lighting = 0;
    s.m_AlphaToMask = BoundFloat(0, -1);
    s.m_SrcBlend = BoundFloat(1, -1);
    s.m_DstBlend = BoundFloat(0, -1);
    s.m_SrcBlendAlpha = BoundFloat(1, -1);
    s.m_DstBlendAlpha = BoundFloat(0, -1);
    s.m_BlendOp = BoundFloat(0, -1);
    s.m_BlendOpAlpha = BoundFloat(0, -1);
    s.m_ColorMask = BoundFloat(15, -1);
    s.m_Color = BoundVector(0, 0, 0, 1);
    s.m_MatDiffuse = BoundVector(0, 0, 0, 1);
    s.m_MatAmbient = BoundVector(0, 0, 0, 1);
    s.m_MatSpecular = BoundVector(0, 0, 0, 1);
    s.m_MatEmission = BoundVector(0, 0, 0, 1);
    s.m_SeparateSpecular = 0;
    for (StencilFaceState& f : s.m_Stencil)
    {
        f.pass = BoundFloat(0, -1);
        f.fail = BoundFloat(0, -1);
        f.zfail = BoundFloat(0, -1);
        f.comp = BoundFloat(8, -1);
    }
    s.m_StencilReadMask = BoundFloat(255, -1);
    s.m_StencilWriteMask = BoundFloat(255, -1);
    s.m_StencilRef = BoundFloat(0, -1);

    static FastPropertyName fogColor, fogStart, fogEnd, fogDensity;
    fogColor.Init("kavra_FogColor");
    fogStart.Init("kavra_FogStart");
    fogEnd.Init("kavra_FogEnd");
    fogDensity.Init("kavra_FogDensity");
    s.m_FogStart = BoundFloat(0, fogStart.index);
    s.m_FogEnd = BoundFloat(0, fogEnd.index);
    s.m_FogDensity = BoundFloat(0, fogDensity.index);
    s.m_FogColor = BoundVector(0, 0, 0, 0);
    // The vector is built from its four components alone, so the property index is set separately.
    s.m_FogColor.prop = fogColor.index;
    s.m_FogMode = -1;
    s.m_GpuProgramID = -1;
    s.m_ColorMaterial = 0;
    s.m_LOD = 0;
}

// Only 3D depends on the device capabilities; any other value, even an unknown one, is reported as
// supported.
bool TextureStage::IsDimensionSupported(int dimension)
{
    return dimension != kTexDim3D || gGraphicsCaps.has3DTexture;
}

ParserSubProgram::ParserSubProgram()
{
    // Reserves capacity only; the lists start empty and can grow past these sizes.
    m_VectorParams.reserve(8);
    m_MatrixParams.reserve(4);
    m_TextureParams.reserve(4);
}

// Rebuilds the mask from zero, so earlier keywords are lost and an empty list clears it. Indices 0
// and 3 give 1 | 8 = 9.
void ParserSubProgram::SetKeywords(const std::vector<std::string>& names)
{
    m_Keywords = 0;
    for (const std::string& n : names)
    {
        int i = GetShaderKeywordIndex(n);
        // Names whose index does not fit the 64-bit mask are skipped silently; the cast below
        // makes the shift 64 bits wide.
        if (i >= 0 && i < 64)
            m_Keywords |= (uint64_t)1 << i;
    }
}

// Before the first AddConstantBuffer call the parameter goes to the sub-program's own list,
// afterwards to the newest buffer. Once a buffer exists, these calls no longer reach the
// sub-program's list.
void ParserSubProgram::AddVectorParam(int baseType, int index, int dim, const std::string& name)
{
    VectorParamDesc d;
    d.m_Name = name;
    d.m_BaseType = baseType;
    d.m_Index = index;
    d.m_Dim = dim;
    if (!m_ConstantBuffers.empty())
        m_ConstantBuffers.back().m_VectorParams.push_back(std::move(d));
    else
        m_VectorParams.push_back(std::move(d));
}

// Follows the same placement rule as AddVectorParam, so a matrix must be added before the next
// buffer is started.
void ParserSubProgram::AddMatrixParam(int baseType, int index, const std::string& name, int rowCount)
{
    MatrixParamDesc d;
    d.m_Name = name;
    d.m_BaseType = baseType;
    d.m_Index = index;
    d.m_RowCount = rowCount;
    if (!m_ConstantBuffers.empty())
        m_ConstantBuffers.back().m_MatrixParams.push_back(std::move(d));
    else
        m_MatrixParams.push_back(std::move(d));
}

// Textures stay on the sub-program even when a constant buffer has been added.
void ParserSubProgram::AddTextureParam(int index, const std::string& name, int dim, int samplerIndex)
{
    TextureParamDesc d;
    d.m_Name = name;
    d.m_Index = index;
    d.m_SamplerIndex = samplerIndex;
    d.m_Dim = dim;
    m_TextureParams.push_back(std::move(d));
}

void ParserSubProgram::AddBufferParam(int index, const std::string& name)
{
    m_BufferParams.emplace_back(name, index);
}

// Makes the new buffer the destination for later vector and matrix parameters, so call it before
// adding its members.
void ParserSubProgram::AddConstantBuffer(const std::string& name, int size)
{
    ConstantBufferDesc d;
    d.m_Name = name;
    d.m_Size = size;
    m_ConstantBuffers.push_back(std::move(d));
}

// Stores just the name and index pair. It does not look the name up among m_ConstantBuffers or
// change which buffer receives parameters.
void ParserSubProgram::AddConstantBufferBinding(const std::string& name, int index)
{
    m_ConstantBufferBindings.emplace_back(name, index);
}
} // namespace Lumaform
