/*
 * Holds the result of a shader parse as a tree of plain structs: a shader owns its sub-shaders, a
 * sub-shader its passes, and a normal pass its programs, through unique_ptr. Render state values
 * are mostly a BoundFloat or BoundVector, which holds a number or the id of a property to look up
 * later. A ParserState is a complete, copyable snapshot of the render state, so a pass carries its
 * own without pointing back at the levels around it. Records that derive from ShaderLabelAllocated
 * get their memory through its operator new and delete.
 */
#pragma once
// Parse tree of Lumaform shader text: plain records with render state
// already reduced to literal numbers or interned property references.
#include "Runtime/foundation/Memory.h"
#include "Runtime/shaders/ShaderTags.h"
#include "Runtime/shaders/ShaderTexture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ShaderErrors;

// A literal value, or a property read when the state is evaluated.
struct BoundFloat
{
    // Used when prop is -1. The parser stores 0 here when it binds a property, so a val of 0 alone
    // does not tell a literal from a reference.
    float val = 0.0f;
    // Interned property id, with -1 for a literal. Any other number counts as bound.
    int prop = -1;

    BoundFloat() = default;
    BoundFloat(float v, int p) : val(v), prop(p) {}
    bool IsBound() const { return prop != -1; }
    bool operator==(const BoundFloat& o) const { return val == o.val && prop == o.prop; }
};

struct BoundVector
{
    // operator[] steps from x to w by address, so these four must stay together and in this order.
    BoundFloat x, y, z, w;
    // When this is set the parser leaves the four components at literal 0, so test it before
    // reading them.
    int prop = -1; // whole-vector property

    BoundVector() = default;
    BoundVector(float vx, float vy, float vz, float vw) : x(vx, -1), y(vy, -1), z(vz, -1), w(vw, -1) {}
    BoundFloat& operator[](int i) { return (&x)[i]; }
    const BoundFloat& operator[](int i) const { return (&x)[i]; }
    bool operator==(const BoundVector& o) const
    {
        return x == o.x && y == o.y && z == o.z && w == o.w && prop == o.prop;
    }
};

namespace Lumaform
{
// Parse tree records live under the shader memory label, 16-byte aligned.
struct ShaderLabelAllocated
{
    // Covers the record itself; its std::string and std::vector members still get their buffers
    // from the standard allocator. The label has to match the one in operator delete.
    static void* operator new(size_t size) { return MallocWithLabel(size, 16, kMemShader); }
    static void operator delete(void* p) { FreeWithLabel(p, kMemShader); }
};

enum ParserPropertyType
{
    kPropColor = 0,
    kPropVector = 1,
    kPropFloat = 2,
    kPropRange = 3,
    kPropTexture = 4,
};

enum
{
    kPropFlagHideInInspector = 1 << 0,
    kPropFlagPerRendererData = 1 << 1,
};

struct ParserProperty
{
    std::string m_Name;
    std::string m_Description;
    std::vector<std::string> m_Attributes;
    int m_Type = kPropFloat;
    int m_Flags = 0;
    float m_DefValue[4] = {0, 0, 0, 0};
    std::string m_TexMatrixName;
    std::string m_DefTexName;
    int m_TexDim = kTexDimAny;
    int m_TexGenMode = 0;
};

typedef std::vector<ParserProperty> ParserPropertyList;

ParserProperty MakeParserProperty(const std::string& name, const std::string& description, int type,
                                  const std::vector<std::string>& attributes);
void AddColorProperty(ParserPropertyList& props, const std::string& name, const std::string& description,
                      const std::vector<std::string>& attributes, float x, float y, float z, float w);
void AddVectorProperty(ParserPropertyList& props, const std::string& name, const std::string& description,
                       const std::vector<std::string>& attributes, float x, float y, float z, float w);
void AddFloatProperty(ParserPropertyList& props, const std::string& name, const std::string& description,
                      const std::vector<std::string>& attributes, float value);
void AddRangeProperty(ParserPropertyList& props, const std::string& name, const std::string& description,
                      const std::vector<std::string>& attributes, float def, float min, float max);
void AddTextureProperty(ParserPropertyList& props, const std::string& name, const std::string& description,
                        const std::vector<std::string>& attributes, const std::string& matrixName,
                        const std::string& defaultTexture, int dimension, int texGenMode);

// Mesh channel name ("VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1",
// "TANGENT", any case) to 0-5, else -1.
int ChannelIndexFromName(const std::string& name);

enum
{
    kVertexTargetCount = 29
};

// Allowed mesh channel / vertex input pairs; reports refused ones.
bool CheckChannelBinding(int channel, int target, ShaderErrors* errors);

struct ParserChannelBindings
{
    int m_Source[kVertexTargetCount];
    uint32_t m_TargetMask = 0;
    uint32_t m_SourceMask = 0;

    ParserChannelBindings() { Clear(); }
    void Clear();
    void Bind(int channel, int target, bool check, ShaderErrors* errors);
    void Merge(const ParserChannelBindings& other);
};

struct StencilFaceState
{
    BoundFloat pass, fail, zfail, comp;
};

// The parser copies the enclosing level's state when a category, sub-shader or pass opens, and
// commands overwrite fields in the copy. Fields must therefore stay copyable by value, and one
// that no command touches keeps the outer value.
struct ParserState
{
    std::string m_Name;
    BoundFloat m_ZTest;
    BoundFloat m_ZWrite;
    BoundFloat m_AlphaTestFunc;
    BoundFloat m_AlphaTestRef;
    BoundFloat m_Shininess;
    BoundFloat m_Cull;
    BoundFloat m_OffsetFactor;
    BoundFloat m_OffsetUnits;
    // Plain 1 or 0: unlike m_ZWrite, this switch takes no property reference.
    uint8_t m_Lighting = 0;
    BoundFloat m_AlphaToMask;
    BoundFloat m_SrcBlend;
    BoundFloat m_DstBlend;
    BoundFloat m_SrcBlendAlpha;
    BoundFloat m_DstBlendAlpha;
    BoundFloat m_BlendOp;
    BoundFloat m_BlendOpAlpha;
    BoundFloat m_ColorMask;
    BoundVector m_Color;
    BoundVector m_MatDiffuse;
    BoundVector m_MatAmbient;
    BoundVector m_MatSpecular;
    BoundVector m_MatEmission;
    uint8_t m_SeparateSpecular = 0;
    // Indexed by kStencilBoth, kStencilFront and kStencilBack. The parser fills the entries
    // independently and does not spread the first over the other two.
    StencilFaceState m_Stencil[3]; // both faces, front, back
    BoundFloat m_StencilReadMask;
    BoundFloat m_StencilWriteMask;
    BoundFloat m_StencilRef;
    BoundFloat m_FogStart;
    BoundFloat m_FogEnd;
    BoundFloat m_FogDensity;
    BoundVector m_FogColor;
    int m_FogMode = -1;
    int m_GpuProgramID = -1;
    int m_ColorMaterial = 0;
    ParserChannelBindings m_ChannelBindings;
    ShaderTagMap m_Tags;
    int m_LOD = 0;
};

enum
{
    kStencilBoth = 0,
    kStencilFront = 1,
    kStencilBack = 2
};

// Writes the defaults of the bottom state of every parse; interns the
// global fog properties it binds the fog to.
void InitDefaultParserState(ParserState& state);

// Packed texture combiner word: scale << 24 | source A << 16 | op << 8 | source B.
enum
{
    // Scale 1, source A 1, op 0, source B 0.
    kCombinerDefaultColor = 0x01010000,
    // The color default with bit 2 set in both sources: 0x01010000 | 0x00040004 = 0x01050004.
    // ParseTextureStage sets the same bits in an alpha combiner written after a comma.
    kCombinerDefaultAlpha = 0x01050004,
};

struct TextureStage
{
    int m_TexturePropId = -1;
    int m_MatrixPropId = -1;
    uint32_t m_ColorCombiner = kCombinerDefaultColor;
    uint32_t m_AlphaCombiner = kCombinerDefaultAlpha;
    BoundVector m_ConstantColor{0, 0, 0, 0};
    // Tells a constant color of all zeros written in the shader from the default above.
    uint8_t m_HasConstantColor = 0;

    // False for a 3D texture on a device without 3D textures.
    static bool IsDimensionSupported(int dimension);
};

struct VectorParamDesc
{
    std::string m_Name;
    int m_BaseType = 0; // 0 float, 1 int, 2 bool, 3 half, 4 short
    int m_Index = 0;
    int m_Dim = 4;
};

struct MatrixParamDesc
{
    std::string m_Name;
    int m_BaseType = 0;
    int m_Index = 0;
    int m_RowCount = 4;
};

struct TextureParamDesc
{
    std::string m_Name;
    int m_Index = 0;
    int m_SamplerIndex = 0;
    int m_Dim = kTexDim2D;
};

struct ConstantBufferDesc
{
    std::string m_Name;
    std::vector<MatrixParamDesc> m_MatrixParams;
    std::vector<VectorParamDesc> m_VectorParams;
    int m_Size = 0;
};

struct ParserSubProgram : ShaderLabelAllocated
{
    std::string m_Source;
    ParserChannelBindings m_ChannelBindings;
    uint64_t m_Keywords = 0;
    std::vector<VectorParamDesc> m_VectorParams;
    std::vector<MatrixParamDesc> m_MatrixParams;
    std::vector<TextureParamDesc> m_TextureParams;
    std::vector<std::pair<std::string, int>> m_BufferParams;
    std::vector<ConstantBufferDesc> m_ConstantBuffers;
    std::vector<std::pair<std::string, int>> m_ConstantBufferBindings;

    ParserSubProgram();
    void SetKeywords(const std::vector<std::string>& names);
    void AddVectorParam(int baseType, int index, int dim, const std::string& name);
    void AddMatrixParam(int baseType, int index, const std::string& name, int rowCount);
    void AddTextureParam(int index, const std::string& name, int dim, int samplerIndex);
    void AddBufferParam(int index, const std::string& name);
    void AddConstantBuffer(const std::string& name, int size);
    void AddConstantBufferBinding(const std::string& name, int index);
};

struct ParserProgram : ShaderLabelAllocated
{
    std::vector<std::unique_ptr<ParserSubProgram>> m_SubPrograms;
};

enum ProgramType
{
    // Also stands for a program type the parser does not know. Such a program is not stored, so
    // slot 0 of a parsed pass stays empty.
    kProgramNone = 0,
    kProgramVertex = 1,
    kProgramFragment = 2,
    kProgramGeometry = 3,
    kProgramHull = 4,
    kProgramDomain = 5,
    kProgramTypeCount = 6,
};

enum ParserPassKind
{
    kPassNormal = 0,
    kPassUse = 1,
    kPassGrab = 2,
};

struct ParserBasePass : ShaderLabelAllocated
{
    explicit ParserBasePass(int kind) : m_Kind(kind) {}
    // Passes are deleted through unique_ptr<ParserBasePass>, so this must stay virtual for the
    // strings, vectors and programs of the derived passes to be released.
    virtual ~ParserBasePass() = default;
    // Set by the constructors of the derived passes; check it before casting a base pointer to one
    // of them.
    int m_Kind;
};

struct ParserPass : ParserBasePass
{
    ParserPass() : ParserBasePass(kPassNormal) {}
    ParserState m_State;
    std::vector<TextureStage> m_TextureStages;
    // Indexed by ProgramType, and null for a stage the pass has no program for.
    std::unique_ptr<ParserProgram> m_Programs[kProgramTypeCount];
};

struct ParserUsePass : ParserBasePass
{
    ParserUsePass() : ParserBasePass(kPassUse) {}
    // Kept as written, while the parser turns the names of normal and grab passes to upper case.
    std::string m_UseName;
};

struct ParserGrabPass : ParserBasePass
{
    ParserGrabPass() : ParserBasePass(kPassGrab) {}
    std::string m_Name;
    std::string m_TextureName;
    ShaderTagMap m_Tags;
};

struct ParserSubShader : ShaderLabelAllocated
{
    std::vector<std::unique_ptr<ParserBasePass>> m_Passes;
    // Copied from the parser's current state after the last pass, so it includes tags inherited
    // from enclosing categories.
    ShaderTagMap m_Tags;
    int m_LOD = 0;
};

struct ParserShader : ShaderLabelAllocated
{
    ParserPropertyList m_Properties;
    std::vector<std::unique_ptr<ParserSubShader>> m_SubShaders;
    std::string m_Name;
    std::string m_CustomEditorName;
    std::string m_FallbackName;
    std::vector<std::pair<std::string, std::string>> m_Dependencies;
    // Tells an explicit Off from a shader without a fallback line, as m_FallbackName can be empty
    // in both cases.
    uint8_t m_FallbackOff = 0;
};
} // namespace Lumaform
