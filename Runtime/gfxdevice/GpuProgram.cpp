/*
 * Keeps tables of the named values a GPU program reads, writes those values into a flat buffer
 * before a draw, and decides from the prefix of a source text whether and how a program is
 * created. The Add methods fill a table and sum the buffer size; the next value lookup or
 * PrepareValues then sorts it by name id. The buffer holds loose values, constant buffer values,
 * textures and buffer handles in that order, without names, so its reader must walk the same
 * tables in the same order. A patch list can record the offsets of values that may change later.
 */
#include "Runtime/gfxdevice/GpuProgram.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GlslGpuProgramGLES.h"

#include <algorithm>
#include <cstring>

// Bytes count only when the name is new: a 16-byte vector that two programs share adds 16 to the
// total, not 32.
void UsedPropertyNames::Add(int nameId, int bytes)
{
    if (nameId == -1 || IsBuiltinPropertyName(nameId))
        return;
    if (names.insert(nameId).second)
        totalBytes += bytes;
}

ProgramParameters::ProgramParameters() : m_ValuesSize(0), m_State(kStateNew)
{
}

// A built-in goes to its fixed slot instead of the value list, so it takes no room in the value
// buffer and PrepareValues does not write it. Adding the same built-in again overwrites the slot.
// False tells the caller to store an ordinary parameter.
bool ProgramParameters::AddBuiltinIfKnown(const char* name, bool matrix, int index, int rowCount, int colCount,
                                          int cbIndex)
{
    // A loose parameter, or an index past the last constant buffer, gives -1 here.
    const int cbNameId =
        (cbIndex >= 0 && cbIndex < (int)m_ConstantBuffers.size()) ? m_ConstantBuffers[cbIndex].nameId : -1;
    if (matrix)
    {
        const int slot = GetBuiltinInstanceMatrixParamIndex(name);
        if (slot < 0)
            return false;
        BuiltinMatrixParamSlot& s = m_BuiltinParams.mat[slot];
        s.index = index;
        s.rowCount = (int16_t)rowCount;
        s.colCount = (int16_t)colCount;
        s.cbNameId = cbNameId;
        return true;
    }
    const int slot = GetBuiltinInstanceVectorParamIndex(name);
    if (slot < 0)
        return false;
    BuiltinVectorParamSlot& s = m_BuiltinParams.vec[slot];
    s.index = index;
    s.colCount = (int16_t)colCount;
    s.cbNameId = cbNameId;
    return true;
}

void ProgramParameters::AddValueParam(const ValueParameter& p, int cbIndex, int bytes, UsedPropertyNames* used)
{
    if (cbIndex < 0)
        m_ValueParams.PushBack(p);
    else if (cbIndex < (int)m_ConstantBuffers.size())
        m_ConstantBuffers[cbIndex].valueParams.PushBack(p);
    else
    {
        // Returning here keeps m_ValuesSize equal to what was stored; a parameter that is not in a
        // list must not reserve bytes.
        ErrorString("Shader parameter refers to a constant buffer that does not exist");
        return;
    }
    m_ValuesSize += bytes;
    // The new entry sits at the end of its list, out of order, so the next ReadyIfChanged has to
    // sort and index again.
    m_State = kStateChanged;
    if (used)
        used->Add(p.nameId, bytes);
}

void ProgramParameters::AddVectorParam(int index, int type, int colCount, const char* name, int cbIndex,
                                       UsedPropertyNames* used)
{
    if (AddBuiltinIfKnown(name, false, index, 1, colCount, cbIndex))
        return;
    // A vector reserves the full 16 bytes whatever its column count, so a single float costs as
    // much as a four-component value.
    ValueParameter p = {InternShaderPropertyName(name), index, 1, type, 1, (uint8_t)colCount};
    AddValueParam(p, cbIndex, kValueBufferVectorSize, used);
}

void ProgramParameters::AddMatrixParam(int index, int type, const char* name, int rowCount, int colCount, int cbIndex,
                                       UsedPropertyNames* used)
{
    if (AddBuiltinIfKnown(name, true, index, rowCount, colCount, cbIndex))
        return;
    ValueParameter p = {InternShaderPropertyName(name), index, 1, type, (uint8_t)rowCount, (uint8_t)colCount};
    AddValueParam(p, cbIndex, kValueBufferMatrixSize, used);
}

void ProgramParameters::AddTextureParam(int index, int samplerIndex, const char* name, int dimension,
                                        UsedPropertyNames* used)
{
    // Textures stay in the order they were added and are not in the name index; FindTextureParam
    // scans them instead.
    const int nameId = InternShaderPropertyName(name);
    m_TextureParams.push_back({nameId, index, samplerIndex, dimension});
    m_ValuesSize += kValueBufferTextureSize;
    m_State = kStateChanged;
    if (used)
        used->Add(nameId, kValueBufferTextureSize);
}

void ProgramParameters::AddBufferParam(int index, const char* name, UsedPropertyNames* used)
{
    const int nameId = InternShaderPropertyName(name);
    m_BufferParams.PushBack({nameId, index});
    m_ValuesSize += kValueBufferBufferSize;
    if (used)
        used->Add(nameId, kValueBufferBufferSize);
}

// Must run before the parameters of this buffer are added, because they refer to it by the
// returned index. The size of the block itself is not added to m_ValuesSize; its parameters add
// their own bytes.
int ProgramParameters::AddConstantBuffer(int nameId, int size, int bindIndex)
{
    ConstantBufferParameters cb;
    cb.nameId = nameId;
    cb.size = size;
    cb.bindIndex = bindIndex;
    m_ConstantBuffers.push_back(std::move(cb));
    return (int)m_ConstantBuffers.size() - 1;
}

// Sorts each value list by name id and then builds one index over all of them. Sorting moves
// parameters, so pointers from FindValueParam and offsets in an already written buffer do not hold
// across an Add and the sort that follows.
void ProgramParameters::MakeReady()
{
    if (m_State == kStateChanged)
    {
        m_NameIndex.ClearAndFree();
        auto sortAndIndex = [this](DynamicArray<ValueParameter>& params, int cbIndex) {
            std::stable_sort(params.begin(), params.end(),
                             [](const ValueParameter& a, const ValueParameter& b) { return a.nameId < b.nameId; });
            // Packs the place of a parameter into 32 bits. Position 2 in the loose list (-1)
            // becomes 0x0002FFFF; position 2 in constant buffer 1 becomes 0x00020001. Both halves
            // are 16 bits wide, which limits the positions and buffer indices that fit.
            for (size_t i = 0; i < params.size(); ++i)
                m_NameIndex.PushBack({params[i].nameId, ((uint32_t)i << 16) | ((uint32_t)(uint16_t)(int16_t)cbIndex)});
        };
        sortAndIndex(m_ValueParams, -1);
        for (size_t i = 0; i < m_ConstantBuffers.size(); ++i)
            sortAndIndex(m_ConstantBuffers[i].valueParams, (int)i);
        // Stability matters for a name found in several lists: loose entries were pushed first and
        // stay first, followed by constant buffers in index order, and the search returns the
        // first match.
        std::stable_sort(m_NameIndex.begin(), m_NameIndex.end(),
                         [](const NameIndexEntry& a, const NameIndexEntry& b) { return a.nameId < b.nameId; });
    }
    m_State = kStateReady;
}

// Binary search over the name index, sorting first if parameters were added. Returns null for an
// unknown name, and then leaves outCBIndex untouched.
const ValueParameter* ProgramParameters::FindValueParam(int nameId, int* outCBIndex) const
{
    const_cast<ProgramParameters*>(this)->ReadyIfChanged();
    auto it = std::lower_bound(m_NameIndex.begin(), m_NameIndex.end(), nameId,
                               [](const NameIndexEntry& e, int id) { return e.nameId < id; });
    if (it == m_NameIndex.end() || it->nameId != nameId)
        return nullptr;
    // The cast to a signed 16-bit value turns 0xFFFF back into -1, the mark of the loose list.
    const int cb = (int16_t)(it->position & 0xFFFF);
    const uint32_t pos = it->position >> 16;
    if (outCBIndex)
        *outCBIndex = cb;
    if (cb < 0)
        return pos < m_ValueParams.size() ? &m_ValueParams[pos] : nullptr;
    if (cb >= (int)m_ConstantBuffers.size() || pos >= m_ConstantBuffers[cb].valueParams.size())
        return nullptr;
    return &m_ConstantBuffers[cb].valueParams[pos];
}

// The dimension has to match as well, so one name can be listed once for each texture dimension.
const TextureParameter* ProgramParameters::FindTextureParam(int nameId, int dimension) const
{
    for (const TextureParameter& t : m_TextureParams)
        if (t.nameId == nameId && t.dimension == dimension)
            return &t;
    return nullptr;
}

namespace
{
// Writes one list in table order and returns the position after it. Each parameter takes its full
// size even when the sheet has no value, so later offsets do not depend on what was found.
uint8_t* WriteValueParams(const DynamicArray<ValueParameter>& params, const ShaderValueLookup& sheet, uint8_t* buffer,
                          const uint8_t* bufferBase, ValuePatchList* patches)
{
    for (const ValueParameter& p : params)
    {
        int source = kShaderValueNotFound;
        if (p.IsVector())
        {
            // Starts as zeros, so a missing value reads as zero and a single float leaves the
            // other three components zero.
            float v[4] = {0, 0, 0, 0};
            const float* src;
            if (p.colCount == 1)
            {
                src = sheet.FindFloat(p.nameId, source);
                if (src)
                    v[0] = *src;
            }
            else
            {
                src = sheet.FindVector(p.nameId, source);
                if (src)
                    std::memcpy(v, src, sizeof(v));
            }
            std::memcpy(buffer, v, sizeof(v));
            if (patches && IsPatchableValueSource(source))
            {
                auto& list = p.colCount == 1 ? patches->floatPatches : patches->vectorPatches;
                // Offsets are relative to bufferBase, not to where this list starts. A value that
                // was not found is recorded with a null source.
                list.push_back(
                    {p.nameId, source == kShaderValueNotFound ? nullptr : src, (uint32_t)(buffer - bufferBase)});
            }
            buffer += kValueBufferVectorSize;
        }
        else
        {
            // Asks for at least 16 floats: a 3x3 matrix needs only 9 but still requests 16, as a
            // 4x4 does.
            int wanted = p.rowCount * p.arraySize * p.colCount;
            if (wanted < 16)
                wanted = 16;
            int count = 0;
            const float* src = sheet.FindMatrix(p.nameId, wanted, count, source);
            if (!src || count < 0)
                count = 0;
            if (count > 16)
                count = 16; // 68 bytes are reserved per matrix
            // The element count goes first, stored as a float, with up to 64 bytes of elements
            // after it. When nothing was found the count is 0 and the element bytes are left as
            // they were.
            float n = (float)count;
            std::memcpy(buffer, &n, 4);
            if (count)
                std::memcpy(buffer + 4, src, (size_t)count * 4);
            // The patch points past the count, at the elements: a matrix right after one vector at
            // the start of the buffer gets offset 16 + 4 = 20.
            if (patches && IsPatchableValueSource(source))
                patches->matrixPatches.push_back(
                    {p.nameId, source == kShaderValueNotFound ? nullptr : src, (uint32_t)(buffer + 4 - bufferBase)});
            buffer += kValueBufferMatrixSize;
        }
    }
    return buffer;
}
} // namespace

// The buffer must have room for GetValuesSize() bytes. The sort comes first because it fixes the
// order in which values are written. Without a patch list, values are still written but nothing is
// recorded.
uint8_t* ProgramParameters::PrepareValues(const ShaderValueLookup& sheet, uint8_t* buffer, const uint8_t* bufferBase,
                                          ValuePatchList* patches, bool* outMissingTextures)
{
    ReadyIfChanged();
    buffer = WriteValueParams(m_ValueParams, sheet, buffer, bufferBase, patches);
    for (const ConstantBufferParameters& cb : m_ConstantBuffers)
        buffer = WriteValueParams(cb.valueParams, sheet, buffer, bufferBase, patches);
    for (const TextureParameter& t : m_TextureParams)
    {
        TextureBindingRecord record;
        const void* texEnv = nullptr;
        int matrixSource = -1;
        const int source = sheet.PrepareTextureBinding(t.nameId, t.dimension, record, texEnv, matrixSource);
        std::memcpy(buffer, &record, sizeof(record));
        if (patches)
        {
            if (source == kShaderValueNotFound)
            {
                // The flag is only ever raised here, so the caller has to set it to false
                // beforehand. A missing texture is reported this way and gets no patch, unlike a
                // missing value.
                if (outMissingTextures)
                    *outMissingTextures = true;
            }
            else
            {
                // The texture and its matrix can come from different places, so each has its own
                // bit. A local texture with a global matrix gives flags 2; when both are local,
                // flags stay 0 and no patch is needed.
                uint32_t flags = 0;
                if (source == kShaderValueFromGlobal || source == kShaderValueBuiltin)
                    flags |= 1;
                if (matrixSource >= 0 && IsPatchableValueSource(matrixSource))
                    flags |= 2;
                if (flags)
                    patches->texturePatches.push_back(
                        {t.nameId, -1, texEnv, t.dimension, (uint32_t)(buffer - bufferBase), flags});
            }
        }
        buffer += kValueBufferTextureSize;
    }
    for (const BufferParameter& b : m_BufferParams)
    {
        int source = kShaderValueNotFound;
        const uint32_t* src = sheet.FindBuffer(b.nameId, source);
        // A buffer that was not found is written as handle 0.
        const uint32_t handle = src ? *src : 0;
        std::memcpy(buffer, &handle, 4);
        if (patches && IsPatchableValueSource(source))
            patches->bufferPatches.push_back(
                {b.nameId, source == kShaderValueNotFound ? nullptr : src, (uint32_t)(buffer - bufferBase)});
        buffer += kValueBufferBufferSize;
    }
    return buffer;
}

void ValuePatchList::Reset()
{
    floatPatches.clear();
    vectorPatches.clear();
    matrixPatches.clear();
    bufferPatches.clear();
    texturePatches.clear();
}

// Resolves a float that is either a constant (name id -1) or a named property. The destination
// must lie in the buffer that starts at bufferBase, since the patch stores the distance between
// them. A constant never needs a patch.
void ValuePatchList::AddFloatReference(float constant, int nameId, float* destination, const uint8_t* bufferBase,
                                       const ShaderValueLookup& sheet)
{
    if (nameId == -1)
    {
        *destination = constant;
        return;
    }
    int source = kShaderValueNotFound;
    const float* src = sheet.FindFloat(nameId, source);
    *destination = src ? *src : 0.0f;
    if (IsPatchableValueSource(source))
        floatPatches.push_back({nameId, source == kShaderValueNotFound ? nullptr : src,
                                (uint32_t)((const uint8_t*)destination - bufferBase)});
}

void ValuePatchList::AddVectorReference(const float constants[4], const int componentNameIds[4], int nameId,
                                        float* destination, const uint8_t* bufferBase, const ShaderValueLookup& sheet)
{
    // Without a name for the whole vector, each component is resolved alone. Component ids {-1,
    // -1, 7, -1} give three constants and one lookup, whose patch offset is 8 bytes past the start
    // of the vector.
    if (nameId == -1)
    {
        for (int i = 0; i < 4; ++i)
            AddFloatReference(constants[i], componentNameIds[i], destination + i, bufferBase, sheet);
        return;
    }
    int source = kShaderValueNotFound;
    const float* src = sheet.FindVector(nameId, source);
    if (src)
        std::memcpy(destination, src, 16);
    else
        std::memset(destination, 0, 16);
    if (IsPatchableValueSource(source))
        vectorPatches.push_back({nameId, source == kShaderValueNotFound ? nullptr : src,
                                 (uint32_t)((const uint8_t*)destination - bufferBase)});
}

// Whoever keeps one of these three objects must set its pointer here to null first, or it is
// deleted along with the output.
CreateGpuProgramOutput::~CreateGpuProgramOutput()
{
    delete params;
    delete errors;
    delete channelAssigns;
}

// Created on first use, so a null params means that nobody asked for the table.
ProgramParameters& CreateGpuProgramOutput::GetParams()
{
    if (!params)
        params = new ProgramParameters();
    return *params;
}

ChannelBindings& CreateGpuProgramOutput::GetChannelBindings()
{
    if (!channelAssigns)
        channelAssigns = new ChannelBindings();
    return *channelAssigns;
}

void CreateGpuProgramOutput::AddError(const std::string& message)
{
    if (!errors)
        errors = new std::vector<GpuProgramError>();
    errors->push_back({message, -1, false});
}

namespace
{
enum ProgramKind
{
    kKindUnusable,
    kKindGLES3,
    kKindGLES,
    kKindATIfs,
    kKindMetal,
    kKindOther,
};

// A text shorter than the prefix does not match, because the comparison stops at its terminating
// zero.
bool HasPrefix(const char* s, const char* prefix)
{
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

ProgramKind ClassifyProgram(const char* s)
{
    static const char* const kUnusable[] = {"!!ARBvp1.0", "3.0-!!ARBvp1.0", "!!ARBfp1.0", "3.0-!!ARBfp1.0", "!!GLSL"};
    for (const char* p : kUnusable)
        if (HasPrefix(s, p))
            return kKindUnusable;
    // The longer prefix must be tested first: "!!GLES3" also begins with "!!GLES" and would
    // otherwise be taken for that kind.
    if (HasPrefix(s, "!!GLES3"))
        return kKindGLES3;
    if (HasPrefix(s, "!!GLES"))
        return kKindGLES;
    if (HasPrefix(s, "!!ATIfs1.0"))
        return kKindATIfs;
    static const char* const kOtherApis[] = {
        "vs_1_1",         "vs_2_0",     "vs_3_0",     "ps_2_0",  "ps_3_0",  "vs_4_0_level_9",
        "ps_4_0_level_9", "vs_dx11",    "vs_4_0",     "vs_5_0",  "ps_dx11", "ps_4_0",
        "ps_5_0",         "gs_4_0",     "gs_5_0",     "hs_5_0",  "ds_5_0",  "vs_360",
        "ps_360",         "sce_vp_rsx", "sce_fp_rsx", "agal_vs", "agal_ps", "sce_vp_psp2",
        "sce_fp_psp2",    "sce_vs",     "sce_ps",     "sce_hs",  "sce_ds",  "sce_gs"};
    for (const char* p : kOtherApis)
        if (HasPrefix(s, p))
            return kKindUnusable;
    if (HasPrefix(s, "metal_vs") || HasPrefix(s, "metal_fs"))
        return kKindMetal;
    return kKindOther;
}
} // namespace

bool IsGpuProgramUsable(const char* source, int rendererType)
{
    // Comes before the null check, so the null renderer accepts even a missing source.
    if (rendererType == kGfxRendererNull)
        return true;
    if (!source)
        return false;
    switch (ClassifyProgram(source))
    {
    case kKindGLES3: return rendererType == kGfxRendererOpenGLES30;
    case kKindGLES: return rendererType == kGfxRendererOpenGLES20 || rendererType == kGfxRendererOpenGLES20Desktop;
    case kKindATIfs: ConsolePrintf("@TODO: found ATIfs1.0 shader; those are not supported anymore\n"); return false;
    case kKindMetal: return rendererType == kGfxRendererMetal;
    // Unknown texts pass here, so that CreateGpuProgramForRenderer gets to see them and can report
    // an error.
    case kKindOther: return true;
    default: return false;
    }
}

GpuProgram* CreateGpuProgramForRenderer(const std::string& source, CreateGpuProgramOutput& output, int rendererType)
{
    switch (ClassifyProgram(source.c_str()))
    {
    case kKindGLES3:
        if (rendererType != kGfxRendererOpenGLES30)
            return nullptr;
        // Drops the 7 characters of "!!GLES3"; the other GLES kind drops the 6 of "!!GLES". The
        // rest is the plain GLSL text.
        return GlslGpuProgramGLES::Create(source.substr(7), output);
    case kKindGLES:
        if (rendererType != kGfxRendererOpenGLES20 && rendererType != kGfxRendererOpenGLES20Desktop)
            return nullptr;
        return GlslGpuProgramGLES::Create(source.substr(6), output);
    case kKindATIfs: ConsolePrintf("@TODO: found ATIfs1.0 shader; those are not supported anymore\n"); return nullptr;
    case kKindMetal: // no Metal on this platform
    case kKindUnusable: return nullptr;
    case kKindOther: break;
    }
    // Only this exact text marks a program that already failed. It is logged, but adds no error to
    // the output.
    if (source == "!!error")
    {
        ConsolePrintf("Shader had programs with errors, disabling subshader\n");
        return nullptr;
    }
    if (source.empty())
    {
        output.AddError("Empty program string");
        return nullptr;
    }
    output.AddError("Unrecognized program string: " + source.substr(0, 10) + " ...");
    return nullptr;
}
