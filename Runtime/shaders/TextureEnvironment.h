#pragma once
// The texture of one shader texture property: the assigned texture, the
// dimension the property expects, placement ("_ST"), texture matrix and
// texgen mode, and the default texture used while none is assigned.
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/gfxdevice/ShaderPropertyHooks.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/ShaderTexture.h"

#include <cstdint>
#include <string>

namespace Lumaform
{
class RuntimePropertySheet;

// "NONE", "1D", "2D", "3D", "cubemap", "any"; "?" out of range.
const char* GetTextureDimensionName(int dimension);

class TextureEnvironment
{
public:
    explicit TextureEnvironment(int textureDimension = 0, int propertyDimension = 5);
    // The copy has no owner sheet, no "_ST" pointer and no matrix name.
    TextureEnvironment(const TextureEnvironment& other);
    TextureEnvironment& operator=(const TextureEnvironment&) = delete;
    ~TextureEnvironment();

    void InitFromDeclaration(const std::string& matrixName, const std::string& defaultTextureName, int dimension,
                             int texGen);

    void SetTexture(uint32_t textureID, int dimension, ShaderTexture* texture, float* stVector);
    void SetTextureWithTexelSize(ShaderTexture* texture, float* texelSizeOut, int builtinVectorIndex);
    void SetRawTexture(uint32_t textureID, float uvScaleX, float uvScaleY);
    void SetUVScale(float x, float y);
    void SetMipBias(float bias);
    void SetScale(float x, float y);
    void SetOffset(float x, float y);
    void SetScaleOffsetComponent(int index, float value);
    void SetMatrix(const Matrix4x4f& matrix);
    void SetTexGen(int mode) { m_TexGen = mode; }

    // Fills the device's binding record for one texture unit.
    void PrepareBinding(int texturePropId, int stageMatrixPropId, const RuntimePropertySheet* sheet,
                        TextureBindingRecord& out) const;

    // Called by the texture when it detaches its users.
    void ForgetTexture()
    {
        m_Texture = nullptr;
        m_TextureUserIndex = -1;
    }

    int m_TextureDimension;
    int m_PropertyDimension;
    uint32_t m_TextureID = 0;
    uint32_t m_EffectiveTextureID = 0;
    ShaderTexture* m_Texture = nullptr;
    int m_TextureUserIndex = -1; // this environment's place among m_Texture's users
    RuntimePropertySheet* m_OwnerSheet = nullptr;
    float* m_STVector = nullptr;
    float m_UVScale[2] = {1, 1};
    float m_MipBias = 0;
    Matrix4x4f m_Matrix;
    FastPropertyName m_MatrixName;
    float m_Placement[4] = {1, 1, 0, 0}; // scale x, y, offset x, y
    bool m_MatrixIsIdentity = true;
    int m_TexGen = 0;
    FastPropertyName m_DefaultTextureName;

private:
    void AttachTo(ShaderTexture* texture);
    void MarkOwnerChanged();
};

// Decoded texture combiner word.
struct DecodedCombiner
{
    int operation;
    int source[3];
    int operand[3];
    int scale;
};
enum CombinerOperation
{
    kCombReplace = 0,
    kCombModulate = 1,
    kCombAdd = 2,
    kCombAddSigned = 3,
    kCombSubtract = 4,
    kCombLerp = 5,
    kCombDot3 = 6,
    kCombDot3rgba = 7,
    kCombMulAdd = 8,
    kCombMulSub = 9,
    kCombMulSignedAdd = 10,
};
DecodedCombiner DecodeCombiner(uint32_t word);
} // namespace Lumaform
