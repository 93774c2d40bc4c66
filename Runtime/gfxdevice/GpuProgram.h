#pragma once
// GPU program objects and their parameter tables: which values a program needs
// and where, and the value buffer those values are written to before a draw.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/gfxdevice/BuiltinShaderParams.h"
#include "Runtime/gfxdevice/ChannelBindings.h"
#include "Runtime/gfxdevice/ShaderPropertyHooks.h"

enum ShaderParamType
{
    kShaderParamFloat = 0,
    kShaderParamInt = 1,
    kShaderParamBool = 2,
};

enum GpuProgramType
{
    kGpuProgramUnknown = -1,
    kGpuProgramGLSLES = 6,
};

enum
{
    kValueBufferVectorSize = 16,
    kValueBufferMatrixSize = 68,
    kValueBufferTextureSize = 80,
    kValueBufferBufferSize = 4,
};

struct ValueParameter
{
    int32_t nameId;
    int32_t index;
    int32_t arraySize;
    int32_t type;
    uint8_t rowCount;
    uint8_t colCount;

    bool IsVector() const { return rowCount == 1 && arraySize == 1; }
};

struct TextureParameter
{
    int32_t nameId;
    int32_t index;
    int32_t samplerIndex;
    int32_t dimension;
};

struct BufferParameter
{
    int32_t nameId;
    int32_t index;
};

struct ConstantBufferParameters
{
    int32_t nameId = -1;
    DynamicArray<ValueParameter> valueParams;
    int32_t size = 0;
    int32_t bindIndex = 0;
};

struct BuiltinMatrixParamSlot
{
    int32_t index = -1;
    int16_t rowCount = 0;
    int16_t colCount = 0;
    int32_t cbNameId = -1;
};

struct BuiltinVectorParamSlot
{
    int32_t index = -1;
    int16_t colCount = 0;
    int32_t cbNameId = -1;
};

// Where a program wants the per-draw built-in values (matrices and the object
// scale): one slot per built-in, in the order of the per-draw name tables.
struct BuiltinShaderParamIndices
{
    BuiltinMatrixParamSlot mat[kShaderInstanceMatCount];
    BuiltinVectorParamSlot vec[kShaderInstanceVecCount];
};

// Property names a set of programs uses, with the bytes their values take.
struct UsedPropertyNames
{
    std::set<int> names;
    int32_t totalBytes = 0;
    void Add(int nameId, int bytes);
};

class ValuePatchList;

class ProgramParameters
{
public:
    enum State
    {
        kStateNew = 0,
        kStateChanged = 1,
        kStateReady = 2,
    };

    struct NameIndexEntry
    {
        int32_t nameId;
        uint32_t position; // low 16 bits: constant buffer (signed), high 16: position
    };

    ProgramParameters();

    void AddVectorParam(int index, int type, int colCount, const char* name, int cbIndex, UsedPropertyNames* used);
    void AddMatrixParam(int index, int type, const char* name, int rowCount, int colCount, int cbIndex,
                        UsedPropertyNames* used);
    void AddTextureParam(int index, int samplerIndex, const char* name, int dimension, UsedPropertyNames* used);
    void AddBufferParam(int index, const char* name, UsedPropertyNames* used);
    // Appends a constant buffer (a uniform block) and returns its index.
    int AddConstantBuffer(int nameId, int size, int bindIndex);

    void MakeReady();
    const ValueParameter* FindValueParam(int nameId, int* outCBIndex = nullptr) const;
    const TextureParameter* FindTextureParam(int nameId, int dimension) const;

    // Writes the values the sheet holds for every parameter; returns the
    // position just past the last byte written.
    uint8_t* PrepareValues(const ShaderValueLookup& sheet, uint8_t* buffer, const uint8_t* bufferBase,
                           ValuePatchList* patches, bool* outMissingTextures);

    DynamicArray<ValueParameter>& GetValueParams()
    {
        ReadyIfChanged();
        return m_ValueParams;
    }
    const DynamicArray<ValueParameter>& GetValueParamsRaw() const { return m_ValueParams; }
    const std::vector<TextureParameter>& GetTextureParams() const { return m_TextureParams; }
    const DynamicArray<BufferParameter>& GetBufferParams() const { return m_BufferParams; }
    const std::vector<ConstantBufferParameters>& GetConstantBuffers() const { return m_ConstantBuffers; }
    const DynamicArray<NameIndexEntry>& GetNameIndex() const { return m_NameIndex; }
    const BuiltinMatrixParamSlot& GetBuiltinMatrixParam(int i) const { return m_BuiltinParams.mat[i]; }
    const BuiltinVectorParamSlot& GetBuiltinVectorParam(int i) const { return m_BuiltinParams.vec[i]; }
    const BuiltinShaderParamIndices& GetBuiltinParams() const { return m_BuiltinParams; }
    int GetValuesSize() const { return m_ValuesSize; }
    int GetState() const { return m_State; }

    void ReadyIfChanged()
    {
        if (m_State == kStateChanged)
            MakeReady();
    }

private:
    bool AddBuiltinIfKnown(const char* name, bool matrix, int index, int rowCount, int colCount, int cbIndex);
    void AddValueParam(const ValueParameter& p, int cbIndex, int bytes, UsedPropertyNames* used);

    DynamicArray<ValueParameter> m_ValueParams;
    DynamicArray<NameIndexEntry> m_NameIndex;
    std::vector<TextureParameter> m_TextureParams;
    DynamicArray<BufferParameter> m_BufferParams;
    std::vector<ConstantBufferParameters> m_ConstantBuffers;
    BuiltinShaderParamIndices m_BuiltinParams;
    int32_t m_ValuesSize;
    int32_t m_State;
};

// Values a recorded draw refreshes later: only those whose source can change
// (the global sheet, a built-in device value, or not found).
class ValuePatchList
{
public:
    struct ValuePatch
    {
        int32_t nameId;
        const void* source;
        uint32_t offset;
    };
    struct TexturePatch
    {
        int32_t textureNameId;
        int32_t matrixNameId;
        const void* texEnv;
        int32_t dimension;
        uint32_t offset;
        uint32_t flags; // bit 0 texture from global/built-in, bit 1 matrix from global/built-in/missing
    };

    void Reset();
    void AddFloatReference(float constant, int nameId, float* destination, const uint8_t* bufferBase,
                           const ShaderValueLookup& sheet);
    void AddVectorReference(const float constants[4], const int componentNameIds[4], int nameId, float* destination,
                            const uint8_t* bufferBase, const ShaderValueLookup& sheet);

    std::vector<ValuePatch> floatPatches, vectorPatches, matrixPatches, bufferPatches;
    std::vector<TexturePatch> texturePatches;
};

struct GpuProgramError
{
    std::string message;
    int line;
    bool warning;
};

// What program creation returns besides the program.
struct CreateGpuProgramOutput
{
    bool perFogModeParamsEnabled = false;
    ProgramParameters* params = nullptr;
    std::vector<GpuProgramError>* errors = nullptr;
    ChannelBindings* channelAssigns = nullptr;
    UsedPropertyNames* usedNames = nullptr; // owned by the caller

    CreateGpuProgramOutput() = default;
    CreateGpuProgramOutput(const CreateGpuProgramOutput&) = delete;
    CreateGpuProgramOutput& operator=(const CreateGpuProgramOutput&) = delete;
    ~CreateGpuProgramOutput();

    ProgramParameters& GetParams();
    ChannelBindings& GetChannelBindings();
    void AddError(const std::string& message);
};

// What the device destroys for the shader runtime: a sub-program (its
// programs and parameter tables), through GfxDevice::DestroySubProgram.
class DeviceSubProgram
{
public:
    virtual ~DeviceSubProgram() = default;
};

class GpuProgram
{
public:
    GpuProgram() = default;
    virtual ~GpuProgram() = default;
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    virtual void ApplyGpuProgram(const ProgramParameters& params, const uint8_t* buffer) = 0;
    // Makes the variant of a fog mode, filling its parameters; returns the
    // fog mode that can be used (0 for programs without fog variants).
    virtual int PrepareFogVariant(int fogMode, ProgramParameters* params)
    {
        (void)fogMode;
        (void)params;
        return 0;
    }
    bool IsSupported() const { return !m_NotSupported; }
    int GetType() const { return m_ProgramType; }

protected:
    int32_t m_ProgramType = kGpuProgramUnknown;
    bool m_NotSupported = false;
    int32_t m_SecondaryType = 0;
};

class GpuProgramGL : public GpuProgram
{
public:
    ~GpuProgramGL() override = default;
    const std::string& GetSourceText() const { return m_SourceCode; }
    uint32_t GetGLProgram(int fogMode) const { return m_Programs[fogMode]; }

protected:
    std::string m_SourceCode;
    uint32_t m_Programs[4] = {0, 0, 0, 0};
};

// Renderer types of the device.
enum GfxDeviceRenderer
{
    kGfxRendererNull = 4,
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES20Desktop = 10,
    kGfxRendererOpenGLES30 = 11,
    kGfxRendererMetal = 16,
};

// Whether a program text can run on a device of the renderer type.
bool IsGpuProgramUsable(const char* source, int rendererType);
// The program-type parser and factory; null for texts the renderer cannot run,
// with the reason in the output's errors where there is one.
GpuProgram* CreateGpuProgramForRenderer(const std::string& source, CreateGpuProgramOutput& output, int rendererType);
