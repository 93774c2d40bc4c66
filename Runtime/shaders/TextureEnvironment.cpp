/*
 * Keeps the state of one texture property and packs it into a TextureBindingRecord for drawing.
 * SetTexture resolves the id to bind and joins the texture's user list; from then on the texture
 * reports changes through SetUVScale and SetMipBias. Scale and offset are mirrored into the matrix
 * as they are set, while the UV scale stays apart until PrepareBinding multiplies it in.
 * DecodeCombiner is independent of this and splits a packed combiner word into its fields.
 */
#include "Runtime/shaders/TextureEnvironment.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/ShaderTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Lumaform
{
const char* GetTextureDimensionName(int dimension)
{
    static const char* const kNames[] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    return dimension >= 0 && dimension <= 5 ? kNames[dimension] : "?";
}

TextureEnvironment::TextureEnvironment(int textureDimension, int propertyDimension)
    : m_TextureDimension(textureDimension), m_PropertyDimension(propertyDimension)
{
}

TextureEnvironment::TextureEnvironment(const TextureEnvironment& o)
    : m_TextureDimension(o.m_TextureDimension), m_PropertyDimension(o.m_PropertyDimension), m_TextureID(o.m_TextureID),
      m_EffectiveTextureID(o.m_EffectiveTextureID), m_MipBias(o.m_MipBias), m_Matrix(o.m_Matrix),
      m_MatrixIsIdentity(o.m_MatrixIsIdentity), m_TexGen(o.m_TexGen), m_DefaultTextureName(o.m_DefaultTextureName)
{
    m_UVScale[0] = o.m_UVScale[0];
    m_UVScale[1] = o.m_UVScale[1];
    memcpy(m_Placement, o.m_Placement, sizeof(m_Placement));
    // m_Texture is left out of the copied members on purpose: AttachTo returns early on equal
    // pointers, so a copied pointer would keep this object out of the user list.
    AttachTo(o.m_Texture);
}

TextureEnvironment::~TextureEnvironment()
{
    AttachTo(nullptr);
}

void TextureEnvironment::AttachTo(ShaderTexture* texture)
{
    if (m_Texture == texture)
        return;
    // Removal must come first, because AddTextureUser overwrites m_Texture and m_TextureUserIndex,
    // and the index is needed to find the old entry.
    if (m_Texture)
        m_Texture->RemoveTextureUser(this, m_TextureUserIndex);
    if (texture)
        texture->AddTextureUser(this);
}

void TextureEnvironment::MarkOwnerChanged()
{
    if (m_OwnerSheet && m_OwnerSheet->GetOwner())
        m_OwnerSheet->GetOwner()->MarkPropertiesChanged();
}

void TextureEnvironment::InitFromDeclaration(const std::string& matrixName, const std::string& defaultTextureName,
                                             int dimension, int texGen)
{
    m_TextureDimension = dimension;
    m_PropertyDimension = dimension;
    AttachTo(nullptr);
    m_TextureID = 0;
    m_EffectiveTextureID = 0;
    m_DefaultTextureName = FastPropertyName();
    if (!defaultTextureName.empty())
        m_DefaultTextureName.Init(defaultTextureName.c_str());
    m_MatrixName = FastPropertyName();
    if (!matrixName.empty())
        m_MatrixName.Init(matrixName.c_str());
    // A named matrix gets its value only at binding time, so it cannot be flagged as identity
    // here.
    m_MatrixIsIdentity = matrixName.empty();
    m_Matrix.SetIdentity();
    m_Placement[0] = m_Placement[1] = 1;
    m_Placement[2] = m_Placement[3] = 0;
    m_UVScale[0] = m_UVScale[1] = 1;
    m_MipBias = 0;
    m_TexGen = texGen;
}

void TextureEnvironment::SetTexture(uint32_t textureID, int dimension, ShaderTexture* texture, float* stVector)
{
    m_STVector = stVector;
    m_TextureID = textureID;
    // Falls back from the given id to the default texture's environment, built-in or in the global
    // sheet, and then to 0. The default's id is copied now, so a later change to that environment
    // shows only after another SetTexture.
    if (textureID != 0)
        m_EffectiveTextureID = textureID;
    else if (!m_DefaultTextureName.IsValid())
        m_EffectiveTextureID = 0;
    else if (m_DefaultTextureName.IsBuiltin())
    {
        // Only the texture table has environments; other built-in names give none.
        int index = m_DefaultTextureName.BuiltinIndex();
        m_EffectiveTextureID = m_DefaultTextureName.IsBuiltinTexEnv() && index < kShaderTexEnvCount
                                   ? GetBuiltinTexEnv(index).m_EffectiveTextureID
                                   : 0;
    }
    else
    {
        RuntimePropertySheet* global = GetGlobalProperties();
        TextureEnvironment* env = global ? global->GetTexEnv(m_DefaultTextureName) : nullptr;
        m_EffectiveTextureID = env ? env->m_EffectiveTextureID : 0;
    }
    m_TextureDimension = dimension;
    // Neutral values first, so that a null texture does not leave the previous texture's scale and
    // bias behind.
    m_UVScale[0] = m_UVScale[1] = 1;
    m_MipBias = 0;
    // Clearing the texture also leaves the old texture's user list.
    AttachTo(texture);
    if (texture)
    {
        m_UVScale[0] = texture->GetUVScaleX();
        m_UVScale[1] = texture->GetUVScaleY();
        m_MipBias = texture->GetMipBias();
        int texDim = texture->GetDimension();
        // A mismatch is only reported; the texture stays assigned.
        if (m_PropertyDimension != kTexDimAny && m_PropertyDimension != texDim)
        {
            char buf[160];
            snprintf(buf, sizeof(buf), "Error assigning %s texture to %s texture property: Dimensions must match",
                     GetTextureDimensionName(texDim), GetTextureDimensionName(m_PropertyDimension));
            ErrorString(buf);
        }
    }
}

void TextureEnvironment::SetTextureWithTexelSize(ShaderTexture* texture, float* texelSizeOut, int builtinVectorIndex)
{
    // Without a texture, texelSizeOut and the built-in vector keep their previous contents.
    if (!texture)
    {
        SetTexture(0, 0, nullptr, nullptr);
        return;
    }
    SetTexture(texture->GetTextureID(), texture->GetDimension(), texture, nullptr);
    // A SimpleShaderTexture of 256 by 128 gives 1/256, 1/128, 256, 128.
    float v[4] = {texture->GetTexelSizeX(), texture->GetTexelSizeY(), (float)texture->GetGLWidth(),
                  (float)texture->GetGLHeight()};
    if (texelSizeOut)
        memcpy(texelSizeOut, v, sizeof(v));
    if (builtinVectorIndex >= 0 && builtinVectorIndex < kShaderVecCount)
        GetBuiltinParamValues().SetVector(builtinVectorIndex, v);
}

void TextureEnvironment::SetRawTexture(uint32_t textureID, float uvScaleX, float uvScaleY)
{
    // Only the effective id is replaced; m_TextureID and the dimension stay as they were.
    m_EffectiveTextureID = textureID;
    m_MipBias = 0;
    AttachTo(nullptr);
    m_UVScale[0] = uvScaleX;
    m_UVScale[1] = uvScaleY;
    // Otherwise a later SetUVScale would still write into the vector of the earlier assignment.
    m_STVector = nullptr;
}

void TextureEnvironment::SetUVScale(float x, float y)
{
    m_UVScale[0] = x;
    m_UVScale[1] = y;
    if (m_STVector)
    {
        // The UV scale multiplies the scale but not the offset: scale 2, 3 with UV scale 0.5, 0.5
        // stores 1, 1.5.
        m_STVector[0] = m_Placement[0] * x;
        m_STVector[1] = m_Placement[1] * y;
        m_STVector[2] = m_Placement[2];
        m_STVector[3] = m_Placement[3];
    }
    MarkOwnerChanged();
}

void TextureEnvironment::SetMipBias(float bias)
{
    m_MipBias = bias;
    MarkOwnerChanged();
}

void TextureEnvironment::SetScale(float x, float y)
{
    // Values this close to 1 snap to exactly 1. The identity flag is left alone, because the
    // offset or other matrix elements may still differ from identity.
    if (std::fabs(x - 1.0f) < 0.000001f && std::fabs(y - 1.0f) < 0.000001f)
    {
        m_Placement[0] = m_Placement[1] = 1;
        m_Matrix[0] = m_Matrix[5] = 1;
        return;
    }
    m_Placement[0] = x;
    m_Placement[1] = y;
    m_Matrix[0] = x;
    m_Matrix[5] = y;
    m_MatrixIsIdentity = false;
}

void TextureEnvironment::SetOffset(float x, float y)
{
    if (std::fabs(x) < 0.000001f && std::fabs(y) < 0.000001f)
    {
        m_Placement[2] = m_Placement[3] = 0;
        m_Matrix[12] = m_Matrix[13] = 0;
        return;
    }
    m_Placement[2] = x;
    m_Placement[3] = y;
    // Elements 12 and 13 hold the translation, as 0 and 5 hold the scale.
    m_Matrix[12] = x;
    m_Matrix[13] = y;
    m_MatrixIsIdentity = false;
}

void TextureEnvironment::SetScaleOffsetComponent(int index, float value)
{
    // Indices 0 and 1 are the scale, 2 and 3 the offset; others are ignored.
    if (index < 0 || index > 3)
        return;
    m_MatrixIsIdentity = false;
    m_Placement[index] = value;
    m_Matrix[0] = m_Placement[0];
    m_Matrix[5] = m_Placement[1];
    m_Matrix[12] = m_Placement[2];
    m_Matrix[13] = m_Placement[3];
}

void TextureEnvironment::SetMatrix(const Matrix4x4f& matrix)
{
    // With a name still set, PrepareBinding would look the matrix up and ignore this one.
    // m_Placement is not updated, so a later SetScaleOffsetComponent writes the old placement back
    // into elements 0, 5, 12 and 13.
    m_MatrixName = FastPropertyName();
    m_Matrix = matrix;
    m_MatrixIsIdentity = false;
}

void TextureEnvironment::PrepareBinding(int texturePropId, int stageMatrixPropId, const RuntimePropertySheet* sheet,
                                        TextureBindingRecord& out) const
{
    memset(&out, 0, sizeof(out));
    uint32_t id = m_EffectiveTextureID;
    if (id == 0)
        id = GetDefaultTextureIdForDimension(m_PropertyDimension);
    // Nothing assigned leaves no dimension of its own: the default texture
    // bound in its place has the property's (2D for any).
    int dim = m_TextureDimension;
    if (dim == 0 || dim == 5)
        dim = m_PropertyDimension >= 2 && m_PropertyDimension <= 4 ? m_PropertyDimension : 2;
    out.textureID = id;
    out.nameId = texturePropId;
    // Bits 0 to 3 hold the dimension, bits 4 to 7 the texgen mode and bit 8 the identity flag.
    // Dimension 4 with texgen 1 gives 0x14, or 0x114 with an identity matrix.
    out.flags = (uint32_t)(dim & 0xF) | (uint32_t)(m_TexGen & 0xF) << 4;
    out.mipBias = m_MipBias;

    bool identity;
    int count, source;
    if (stageMatrixPropId != -1 || m_MatrixName.IsValid())
    {
        // The stage's matrix property takes precedence over the environment's own matrix name.
        FastPropertyName name = stageMatrixPropId != -1 ? MakeFastPropertyName(stageMatrixPropId) : m_MatrixName;
        const float* m = RuntimePropertySheet::FindMatrixValue(sheet, name, 16, count, source);
        // Filled from a default matrix first, so elements beyond count are defined when the value
        // found has fewer than 16 floats.
        memcpy(out.matrix, Matrix4x4f().GetPtr(), sizeof(out.matrix));
        memcpy(out.matrix, m, sizeof(float) * (size_t)std::min(count, 16));
        identity = false;
    }
    else
    {
        memcpy(out.matrix, m_Matrix.GetPtr(), sizeof(out.matrix));
        identity = m_MatrixIsIdentity;
    }
    if (m_UVScale[0] != 1.0f || m_UVScale[1] != 1.0f)
    {
        // Scales elements 0, 4, 8, 12 by the first factor and 1, 5, 9, 13 by the second. The
        // translation is scaled too: an offset of 0.5 with UV scale 0.5 ends up as 0.25.
        for (int i = 0; i < 16; i += 4)
        {
            out.matrix[i] *= m_UVScale[0];
            out.matrix[i + 1] *= m_UVScale[1];
        }
        identity = false;
    }
    if (identity)
        out.flags |= 1u << 8;
}

// The top byte is the scale, the next byte holds operand and source 0, and the lowest byte operand
// and source 1, each with the source in its low two bits. Bit 15 selects the three-source form.
// For 0x02050006 the scale is 2, source 0 is 1 with operand 1, source 1 is 2 with operand 1, and
// the operation is 0.
DecodedCombiner DecodeCombiner(uint32_t w)
{
    DecodedCombiner d;
    d.scale = (int)(w >> 24);
    d.source[0] = (int)(w >> 16) & 3;
    d.operand[0] = (int)(w >> 18) & 0x3F;
    d.source[1] = (int)w & 3;
    d.operand[1] = (int)(w >> 2) & 0x3F;
    if (!(w & 0x8000))
    {
        d.operation = (int)(w >> 8) & 0xFF;
        d.source[2] = 0;
        d.operand[2] = 0;
    }
    else
    {
        // Here the second byte holds source 2 in bits 8 and 9, its operand in bits 11 and 12, and
        // the operation in bits 13 and 14. The operand is always odd: 1, 3, 5 or 7. A low half of
        // 0xA900 gives source 1, operand 3 and kCombMulAdd.
        d.source[2] = (int)(w >> 8) & 3;
        d.operand[2] = 1 | (int)((w & 0x1800) >> 10);
        static const int kOps[4] = {kCombLerp, kCombMulAdd, kCombMulSignedAdd, kCombMulSub};
        d.operation = kOps[(w >> 13) & 3];
    }
    return d;
}
} // namespace Lumaform
