/*
 * Skins meshes on the GPU with OpenGL ES 3.0 transform feedback: a generated vertex shader blends
 * bone matrices, and its outputs are captured into a vertex buffer. For each
 * TransformFeedbackSkinningInfo, UpdateSourceData must come before the first UpdateSourceBones,
 * which stores the matrices through a TFMethod and prepares the program and vertex array. SkinMesh
 * queues a job, and RunTransformFeedbackSkinningJobs runs the queue as one batch. Infos share the
 * program cache, the fragment shader, the matrix staging array and the queue, all without locking,
 * so these calls belong on the thread that owns the GL context.
 */
#include "Runtime/gfxdevice/TransformFeedbackSkinning.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/BufferManagerGLES30.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GlslGpuProgramGLES.h"

namespace
{
enum
{
    kChannelPositionBit = 1 << 0,
    kChannelNormalBit = 1 << 1,
    kChannelTangentBit = 1 << 5,
};

// Staging for the methods that do not write GL memory directly.
std::vector<float>& SharedMatrixArray()
{
    // All methods share this one array, so a Lock must be followed by its Unlock before another
    // method locks. UpdateSourceBones does both in one call.
    static std::vector<float> array;
    return array;
}

std::map<uint64_t, TFProgramRecord*>& ProgramCache()
{
    static std::map<uint64_t, TFProgramRecord*> cache;
    return cache;
}

GLuint g_FragmentShader = 0;

typedef std::tuple<GLuint, TFProgramRecord*, TransformFeedbackSkinningInfo*> TFSkinJob;
// Sorts by program first, so jobs with the same program run back to back and cause fewer switches.
// Queuing an identical job twice leaves one entry in the set.
struct JobLess
{
    bool operator()(const TFSkinJob& a, const TFSkinJob& b) const
    {
        if (std::get<1>(a) != std::get<1>(b))
            return (uintptr_t)std::get<1>(a) < (uintptr_t)std::get<1>(b);
        if (std::get<0>(a) != std::get<0>(b))
            return std::get<0>(a) < std::get<0>(b);
        return (uintptr_t)std::get<2>(a) < (uintptr_t)std::get<2>(b);
    }
};
std::set<TFSkinJob, JobLess> g_Jobs;
int g_JobCount = 0;

// Rounds up to a multiple of 8: 1 gives 8, 24 stays 24, 25 gives 32. The count is compiled into
// the shader and is part of the cache key, so rounding lets skeletons of similar size share a
// program.
int RoundBones(int count)
{
    return (std::max(count, 0) + 7) & ~7;
}

// Keeps the matrices in client memory and sends them in Bind, 24 bones being 288 floats or 72
// vectors. glUniform4fv writes to the current program, so UseProgram must come before Bind.
class UniformTFMethod : public TFMethod
{
public:
    UniformTFMethod() : TFMethod(kTFMethodUniforms) {}
    float* Lock(int floatCount) override
    {
        m_Data.resize((size_t)floatCount);
        return m_Data.data();
    }
    void Unlock() override {}
    void Bind(GLint location) override { glUniform4fv(location, (GLsizei)(m_Data.size() / 4), m_Data.data()); }
    void Release() override {}
    bool CanHandle(int boneCount) const override { return UniformTFMethodCanHandle(boneCount); }

private:
    std::vector<float> m_Data;
};

// Keeps the matrices in a uniform buffer taken from the buffer manager. Lock fetches a buffer,
// giving back one still held, and Release returns it after the draw, so each draw needs its own
// Lock and Unlock beforehand.
class UniformBufferTFMethod : public TFMethod
{
public:
    UniformBufferTFMethod() : TFMethod(kTFMethodUniformBuffer) {}
    ~UniformBufferTFMethod() override
    {
        if (m_Buffer)
            m_Buffer->Release();
    }
    float* Lock(int floatCount) override
    {
        if (m_Buffer)
            m_Buffer->Release();
        m_Size = floatCount * 4;
        m_Buffer = BufferManagerGLES30::Get().GetBuffer(m_Size, kDataBufferDynamicUniform);
        m_Mapped = nullptr;
        // When mapping is off or fails, m_Mapped stays null and the caller fills the staging array
        // instead. Unlock reads the same pointer to decide between unmapping and uploading.
        if (gGraphicsCaps.streamThroughMappedBuffers)
        {
            m_Buffer->EnsureStorage(m_Size);
            m_Mapped = static_cast<float*>(m_Buffer->Map(0, m_Size, GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_WRITE_BIT));
            if (m_Mapped)
                return m_Mapped;
        }
        std::vector<float>& array = SharedMatrixArray();
        if (array.size() < (size_t)floatCount)
            array.resize((size_t)floatCount);
        return array.data();
    }
    void Unlock() override
    {
        if (!m_Buffer)
            return;
        if (m_Mapped)
            m_Buffer->Unmap();
        else
            m_Buffer->RecreateStorage(m_Size, SharedMatrixArray().data());
        m_Mapped = nullptr;
        m_Buffer->RecordUpdate();
    }
    void Bind(GLint) override { glBindBufferBase(GL_UNIFORM_BUFFER, 0, m_Buffer ? m_Buffer->GetBuffer() : 0); }
    void Release() override
    {
        if (!m_Buffer)
            return;
        m_Buffer->RecordUse();
        m_Buffer->Release();
        m_Buffer = nullptr;
    }
    bool CanHandle(int boneCount) const override { return UniformBufferTFMethodCanHandle(boneCount); }

private:
    DataBufferGLES30* m_Buffer = nullptr;
    int m_Size = 0;
    float* m_Mapped = nullptr;
};

// Stores one bone per row of a float texture three texels wide, so 12 floats make a row and the
// texture size limit caps the bone count. Release steps to the next of three textures, so the next
// upload does not write to one the last draw may still be reading.
class TextureTFMethod : public TFMethod
{
public:
    TextureTFMethod() : TFMethod(kTFMethodTexture) { glGenTextures(3, m_Textures); }
    ~TextureTFMethod() override { glDeleteTextures(3, m_Textures); }
    float* Lock(int floatCount) override
    {
        m_Rows = floatCount / 12;
        std::vector<float>& array = SharedMatrixArray();
        if (array.size() < (size_t)floatCount)
            array.resize((size_t)floatCount);
        return array.data();
    }
    void Unlock() override
    {
        const float* data = SharedMatrixArray().data();
        glBindTexture(GL_TEXTURE_2D, m_Textures[m_Index]);
        if (m_Heights[m_Index] < m_Rows)
        {
            // Core OpenGL ES 3.0 cannot filter 32-bit float textures, and only one level exists,
            // so the texture is complete only with nearest filtering and a maximum level of 0.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 3, m_Rows, 0, GL_RGBA, GL_FLOAT, data);
            m_Heights[m_Index] = m_Rows;
        }
        else
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, m_Rows, GL_RGBA, GL_FLOAT, data);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    void Bind(GLint) override
    {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_Textures[m_Index]);
    }
    void Release() override
    {
        glBindTexture(GL_TEXTURE_2D, 0);
        m_Index = (m_Index + 1) % 3;
    }
    bool CanHandle(int boneCount) const override { return boneCount <= gGraphicsCaps.maxTextureSize; }

private:
    GLuint m_Textures[3] = {0, 0, 0};
    int m_Index = 0;
    int m_Rows = 0;
    int m_Heights[3] = {0, 0, 0};
};

// OpenGL ES needs a fragment shader to link a program, though rasterizer discard keeps this one
// from running during skinning.
const char* kFragmentShaderText = "#version 300 es\n\nprecision lowp float;\nout vec4 outcol;\nvoid main(void) { "
                                  "outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";

std::string InfoLog(GLuint object, bool program)
{
    char log[513] = {0};
    GLsizei length = 0;
    if (program)
        glGetProgramInfoLog(object, 512, &length, log);
    else
        glGetShaderInfoLog(object, 512, &length, log);
    return std::string(log, (size_t)std::clamp<GLsizei>(length, 0, 512));
}

GLuint CompileShader(GLenum type, const char* text, const char* failure)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        ConsolePrintf(failure, InfoLog(shader, false).c_str());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

TFProgramRecord* BuildProgram(uint32_t mask, int bonesPerVertex, int methodKind, int boneCount)
{
    if (!g_FragmentShader)
    {
        g_FragmentShader =
            CompileShader(GL_FRAGMENT_SHADER, kFragmentShaderText,
                          "ERROR: Unable to compile Transform Feedback fragment shader!\n Error log:\n%s");
        if (!g_FragmentShader)
            return nullptr;
    }
    const std::string text = GenerateTFSkinningVertexShader(mask, bonesPerVertex, methodKind, boneCount);
    GLuint vs = CompileShader(GL_VERTEX_SHADER, text.c_str(),
                              "ERROR: Unable to compile Transform Feedback vertex shader!\n Error log:\n%s");
    if (!vs)
        return nullptr;
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, g_FragmentShader);
    const char* varyings[3];
    int varyingCount = 0;
    if (mask & kChannelPositionBit)
        varyings[varyingCount++] = "out_pos";
    if (mask & kChannelNormalBit)
        varyings[varyingCount++] = "out_normal";
    if (mask & kChannelTangentBit)
        varyings[varyingCount++] = "out_tangent";
    // Varyings must be named before linking to take effect. Interleaved capture writes them in
    // this order for each vertex, which is the layout RunJob sizes the output for.
    glTransformFeedbackVaryings(program, varyingCount, varyings, GL_INTERLEAVED_ATTRIBS);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        ConsolePrintf("ERROR: Unable to link Transform Feedback shader! Error: \n%s", InfoLog(program, true).c_str());
        glDeleteProgram(program);
        glDeleteShader(vs);
        return nullptr;
    }
    TFProgramRecord* record = new TFProgramRecord;
    record->program = program;
    record->vertexShader = vs;
    if (methodKind == kTFMethodUniformBuffer)
    {
        // Here bonesLocation holds a block index, not a uniform location. Bind ignores it and uses
        // binding point 0, which the next line ties to the block.
        record->bonesLocation = (GLint)glGetUniformBlockIndex(program, "MtxBlock");
        glUniformBlockBinding(program, (GLuint)record->bonesLocation, 0);
    }
    else if (methodKind == kTFMethodTexture)
    {
        // glUniform1i acts on the current program, so this one must be current first. Unit 0
        // matches GL_TEXTURE0 in TextureTFMethod::Bind.
        UseProgram(program);
        record->bonesLocation = glGetUniformLocation(program, "bones");
        glUniform1i(record->bonesLocation, 0);
    }
    else
        record->bonesLocation = glGetUniformLocation(program, "bones");
    record->vertexLocation = glGetAttribLocation(program, "in_vertex");
    record->normalLocation = glGetAttribLocation(program, "in_normal");
    record->tangentLocation = glGetAttribLocation(program, "in_tangent");
    record->boneIndicesLocation = glGetAttribLocation(program, "in_boneIndices");
    record->boneWeightsLocation = glGetAttribLocation(program, "in_boneWeights");
    while (glGetError() != GL_NO_ERROR)
    {
    }
    return record;
}
} // namespace

// --- Destination stream ---

SkinningStreamGLES30::~SkinningStreamGLES30()
{
    for (DataBufferGLES30*& slot : m_Slots)
        if (slot)
        {
            slot->Release();
            slot = nullptr;
        }
}

// Chooses the output buffer from a ring of three. If the current one is still in use, the index
// moves on one slot, which leaves the earlier output intact for draws that read it. Buffers of
// another kind or too small are released and replaced. The index is changed in place, so
// GetCurrentBuffer then names the buffer chosen here.
GLuint PrepareSkinOutputSlots(DataBufferGLES30* slots[3], int& index, int byteSize)
{
    DataBufferGLES30*& current = slots[index];
    if (current && current->GetKind() != kDataBufferSkinOutput)
    {
        current->Release();
        current = nullptr;
    }
    if (current && current->IsInUse())
    {
        index = (index + 1) % 3;
        DataBufferGLES30*& next = slots[index];
        if (next && next->GetKind() != kDataBufferSkinOutput)
        {
            next->Release();
            next = nullptr;
        }
    }
    DataBufferGLES30*& chosen = slots[index];
    if (chosen && chosen->GetSize() < byteSize)
    {
        chosen->Release();
        chosen = nullptr;
    }
    if (!chosen)
        chosen = BufferManagerGLES30::Get().GetBuffer(byteSize, kDataBufferSkinOutput);
    chosen->EnsureStorage(byteSize);
    chosen->RecordUpdate();
    chosen->RecordUse();
    return chosen->GetBuffer();
}

GLuint SkinningStreamGLES30::PrepareSkinningOutput(int byteSize)
{
    return PrepareSkinOutputSlots(m_Slots, m_Index, byteSize);
}

GLuint SkinningStreamGLES30::GetCurrentBuffer() const
{
    return m_Slots[m_Index] ? m_Slots[m_Index]->GetBuffer() : 0;
}

// --- Methods and programs ---

bool UniformTFMethodCanHandle(int boneCount)
{
    // Holds back 10 vectors and needs three per bone: 1024 components are 256 vectors, (256 - 10)
    // / 3 = 82, so counts up to 81 pass, or 80 after rounding to 8.
    return boneCount < (gGraphicsCaps.maxVertexUniformComponents / 4 - 10) / 3;
}

bool UniformBufferTFMethodCanHandle(int boneCount)
{
    // A bone takes 48 bytes, three vec4 rows, so a 16384-byte block holds 341 bones.
    return gGraphicsCaps.allowUniformBufferSkinning && gGraphicsCaps.maxUniformBlockSize / 48 >= boneCount;
}

TFMethod* CreateTFMethod(int boneCount)
{
    if (UniformTFMethodCanHandle(boneCount))
        return new UniformTFMethod;
    if (UniformBufferTFMethodCanHandle(boneCount))
        return new UniformBufferTFMethod;
    return new TextureTFMethod;
}

// Packs the fields into bit ranges: mask from bit 0, bones per vertex from 16, method from 19,
// bone count from 25. Mask 3, four bones per vertex and 24 bones give 0x30040003 before the method
// is added. Fields must stay within their ranges (mask below 0x10000, bones per vertex below 8,
// method below 64), or two setups could share a key and get the wrong program.
uint64_t MakeTFProgramKey(uint32_t channelMask, int bonesPerVertex, int methodKind, int boneCount)
{
    return (uint64_t)channelMask + (uint64_t)bonesPerVertex * 0x10000ull + (uint64_t)methodKind * 0x80000ull +
           (uint64_t)boneCount * 0x2000000ull;
}

// The input and output names must match those BuildProgram looks up and captures. Position is
// always declared, and a bonesPerVertex other than 2 or 4 means a single bone at full weight.
std::string GenerateTFSkinningVertexShader(uint32_t mask, int bonesPerVertex, int methodKind, int boneCount)
{
    std::string s;
    s += "#version 300 es\n\nconst int max_bone_count = ";
    s += std::to_string(boneCount);
    s += ";\nconst highp float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst highp float half_texel = "
         "0.5 * max_bone_count_inv; \nin vec3 in_vertex;\n";
    if (mask & kChannelNormalBit)
        s += "in vec3 in_normal;\n";
    if (mask & kChannelTangentBit)
        s += "in vec4 in_tangent;\n";
    if (bonesPerVertex == 2)
        s += "in ivec2 in_boneIndices;\nin vec2  in_boneWeights;\n";
    else if (bonesPerVertex == 4)
        s += "in ivec4 in_boneIndices;\nin vec4  in_boneWeights;\n";
    else
        s += "in int in_boneIndices;\n";
    s += "out vec3 out_pos;\n";
    if (mask & kChannelNormalBit)
        s += "out vec3 out_normal;\n";
    if (mask & kChannelTangentBit)
        s += "out vec4 out_tangent;\n";
    s += "\n";
    // Each variant leaves its mat4 call open after three rows; the text appended after this chain
    // adds the fourth vector and the closing parenthesis. In the texture variant 0.166, 0.5 and
    // 0.833 are the centres of the three texels across.
    if (methodKind == kTFMethodUniformBuffer)
        s += "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n#define GET_MATRIX(idx) mat4( "
             "Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], Matrices.bones[int(idx)*3 + 2]";
    else if (methodKind == kTFMethodTexture)
        // Vertex samplers default to lowp: without highp, drivers may fetch the
        // matrices at half precision.
        s += "uniform highp sampler2D bones;\n#define GET_MATRIX(idx) mat4("
             "textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) ";
    else
        s += "uniform vec4 bones[max_bone_count*3];\n#define GET_MATRIX(idx) mat4( bones[int(idx)*3 + 0], "
             "bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]";
    s += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    if (bonesPerVertex == 2 || bonesPerVertex == 4)
    {
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n";
        s += "\tif(in_boneWeights[1] > 0.0)\n";
        s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights[1] ;\n ";
        if (bonesPerVertex == 4)
        {
            s += "\tif(in_boneWeights[2] > 0.0)\n";
            s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * in_boneWeights[2] ;\n ";
            s += "\tif(in_boneWeights[3] > 0.0)\n";
            s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights[3] ;\n ";
        }
    }
    else
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    // The matrix rows were passed to mat4 as columns, so the vector stands on the left and each
    // result component is its dot product with one bone matrix row. Swapping the operands would
    // apply the transpose.
    s += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    // A w of 0 keeps the translation out of normals and tangents. The tangent's own w is passed on
    // unchanged.
    if (mask & kChannelNormalBit)
        s += "\tout_normal = normalize( ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix)).xyz;\n";
    if (mask & kChannelTangentBit)
        s += "\tout_tangent = vec4( normalize( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix)).xyz, "
             "in_tangent.w);\n";
    s += "}\n";
    return s;
}

size_t GetTFProgramCount()
{
    return ProgramCache().size();
}

// The cache owns the records and infos only borrow them, so an info must look its program up again
// before it runs after this. Queued jobs are dropped because their keys point at deleted records.
void ReleaseTransformFeedbackSkinningPrograms()
{
    for (auto& entry : ProgramCache())
    {
        glDeleteProgram(entry.second->program);
        glDeleteShader(entry.second->vertexShader);
        delete entry.second;
    }
    ProgramCache().clear();
    if (g_FragmentShader)
        glDeleteShader(g_FragmentShader);
    g_FragmentShader = 0;
    g_Jobs.clear();
    g_JobCount = 0;
}

// --- Skinning info ---

TransformFeedbackSkinningInfo::~TransformFeedbackSkinningInfo()
{
    // A queued job must not outlive its info.
    for (auto it = g_Jobs.begin(); it != g_Jobs.end();)
        it = std::get<2>(*it) == this ? g_Jobs.erase(it) : std::next(it);
    if (m_SourceBuffer)
        glDeleteBuffers(1, &m_SourceBuffer);
    if (m_VertexArray)
        glDeleteVertexArrays(1, &m_VertexArray);
    if (m_TransformFeedback)
        glDeleteTransformFeedbacks(1, &m_TransformFeedback);
    delete m_Method;
}

// A word is 4 bytes. One bone adds a single index word, two bones add two weights and two indices,
// and four add 8 words. A stride of 24 with four bones gives 6 + 8 = 14 words, or 56 bytes.
int TransformFeedbackSkinningInfo::GetWordsPerVertex() const
{
    const int bones = m_BonesPerVertex == 1 ? 1 : m_BonesPerVertex == 2 ? 4 : 8;
    return m_Stride / 4 + bones;
}

// Interleaves each vertex with its influence in one buffer. Data is copied only when the buffer is
// new, has grown or force is set, so edited vertices of the same size need force. Null input
// creates the storage without filling it, and a later call then needs force too.
void TransformFeedbackSkinningInfo::UpdateSourceData(const void* vertices, const void* influences, bool force)
{
    const int words = GetWordsPerVertex();
    const int size = words * 4 * m_VertexCount;
    bool fresh = false;
    if (!m_SourceBuffer)
    {
        glGenBuffers(1, &m_SourceBuffer);
        fresh = true;
    }
    if (fresh || m_SourceBufferSize < size)
    {
        // GL_UNIFORM_BUFFER is just a binding point for the upload, which leaves the array buffer
        // binding alone. Growing keeps the buffer name, so a vertex array that refers to it stays
        // valid.
        glBindBuffer(GL_UNIFORM_BUFFER, m_SourceBuffer);
        glBufferData(GL_UNIFORM_BUFFER, size, nullptr, GL_STATIC_DRAW);
        m_SourceBufferSize = size;
        fresh = true;
    }
    if (!fresh && !force)
        return;
    if (!vertices || !influences || size <= 0)
    {
        glBindBuffer(GL_UNIFORM_BUFFER, 0);
        return;
    }
    std::vector<uint32_t> records((size_t)words * m_VertexCount);
    const int vertexWords = m_Stride / 4;
    const uint8_t* src = static_cast<const uint8_t*>(vertices);
    for (int v = 0; v < m_VertexCount; ++v)
    {
        uint32_t* out = &records[(size_t)v * words];
        std::memcpy(out, src + (size_t)v * m_Stride, (size_t)vertexWords * 4);
        out += vertexWords;
        // The influence must fill exactly the words GetWordsPerVertex counts, weights before
        // indices, as the attribute offsets in SetUpProgramAndVertexArray expect.
        if (m_BonesPerVertex == 1)
            std::memcpy(out, static_cast<const int32_t*>(influences) + v, 4);
        else if (m_BonesPerVertex == 2)
            std::memcpy(out, static_cast<const BoneInfluence2*>(influences) + v, sizeof(BoneInfluence2));
        else
            std::memcpy(out, static_cast<const BoneInfluence*>(influences) + v, sizeof(BoneInfluence));
    }
    glBindBuffer(GL_UNIFORM_BUFFER, m_SourceBuffer);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, size, records.data());
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

// Stores the matrices for the next draw and rebuilds what depends on their count. The method is
// kept while it can hold the new count. A change in the rounded count drops the vertex array,
// because it means another program, whose attribute locations may differ.
void TransformFeedbackSkinningInfo::UpdateSourceBones(int count, const Matrix4x4f* matrices)
{
    const int b = RoundBones(count);
    if (b != m_BoneCount && m_Method)
    {
        if (!m_Method->CanHandle(b))
        {
            delete m_Method;
            m_Method = nullptr;
        }
        if (m_VertexArray)
            glDeleteVertexArrays(1, &m_VertexArray);
        m_VertexArray = 0;
    }
    if (b != m_BoneCount && m_VertexArray)
    {
        glDeleteVertexArrays(1, &m_VertexArray);
        m_VertexArray = 0;
    }
    m_BoneCount = b;
    if (!m_Method)
        m_Method = CreateTFMethod(b);

    float* out = m_Method->Lock(12 * b);
    if (out)
    {
        // For 20 bones b is 24: 288 floats are locked, 240 filled and the last 48 cleared, since
        // the locked memory may hold old or undefined values. Null matrices clear it all. The
        // fourth matrix row is not stored; the shader supplies it.
        const int n = matrices ? std::min(b, count) : 0;
        for (int i = 0; i < n; ++i)
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 4; ++col)
                    out[i * 12 + row * 4 + col] = matrices[i].Get(row, col);
        if (n < b)
            std::memset(out + n * 12, 0, sizeof(float) * 12 * (size_t)(b - n));
    }
    m_Method->Unlock();

    if (!m_VertexArray)
        SetUpProgramAndVertexArray();
}

// Finds or builds the program, then describes the source layout to GL. If the build fails,
// m_Program is null and no vertex array is made, so RunJob skips the mesh and the next
// UpdateSourceBones tries again.
void TransformFeedbackSkinningInfo::SetUpProgramAndVertexArray()
{
    const uint64_t key = MakeTFProgramKey(m_ChannelMask, m_BonesPerVertex, m_Method->kind, m_BoneCount);
    auto it = ProgramCache().find(key);
    if (it == ProgramCache().end())
    {
        TFProgramRecord* record = BuildProgram(m_ChannelMask, m_BonesPerVertex, m_Method->kind, m_BoneCount);
        if (!record)
        {
            m_Program = nullptr;
            return;
        }
        it = ProgramCache().emplace(key, record).first;
    }
    m_Program = it->second;

    glGenVertexArrays(1, &m_VertexArray);
    glBindVertexArray(m_VertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, m_SourceBuffer);
    const GLsizei stride = GetWordsPerVertex() * 4;
    uintptr_t offset = 0;
    // The offset advances even for a location of -1, because the data sits in the buffer whether
    // or not the shader reads it. Position, normal and four bones give offsets 0 and 12, weights
    // at 24, indices at 40 and a stride of 56.
    auto attrib = [&](GLint location, int components) {
        if (location >= 0)
        {
            glEnableVertexAttribArray((GLuint)location);
            glVertexAttribPointer((GLuint)location, components, GL_FLOAT, GL_FALSE, stride, (const void*)offset);
        }
        offset += (uintptr_t)components * 4;
    };
    attrib(m_Program->vertexLocation, 3);
    if (m_ChannelMask & kChannelNormalBit)
        attrib(m_Program->normalLocation, 3);
    if (m_ChannelMask & kChannelTangentBit)
        attrib(m_Program->tangentLocation, 4);
    if (m_BonesPerVertex == 2 || m_BonesPerVertex == 4)
        attrib(m_Program->boneWeightsLocation, m_BonesPerVertex);
    const int indexCount = m_BonesPerVertex == 1 ? 1 : m_BonesPerVertex;
    if (m_Program->boneIndicesLocation >= 0)
    {
        glEnableVertexAttribArray((GLuint)m_Program->boneIndicesLocation);
        glVertexAttribIPointer((GLuint)m_Program->boneIndicesLocation, indexCount, GL_INT, stride, (const void*)offset);
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Nothing is drawn here until a call with lastThisFrame set runs the whole queue, including jobs
// of other infos.
void TransformFeedbackSkinningInfo::SkinMesh(bool lastThisFrame)
{
    if (!m_TransformFeedback)
        glGenTransformFeedbacks(1, &m_TransformFeedback);
    g_Jobs.insert(TFSkinJob(m_TransformFeedback, m_Program, this));
    ++g_JobCount;
    if (lastThisFrame)
        RunTransformFeedbackSkinningJobs();
}

void TransformFeedbackSkinningInfo::RunJob()
{
    // A job whose program failed to build (or whose inputs are missing) is skipped.
    if (!m_Program || !m_Method || !m_VertexArray || !m_DestVBO || m_VertexCount <= 0)
        return;
    // Must agree with the captured varyings: all three channels give 3 + 3 + 4 = 10 words, or 40
    // bytes a vertex.
    int outWords = 0;
    if (m_ChannelMask & kChannelPositionBit)
        outWords += 3;
    if (m_ChannelMask & kChannelNormalBit)
        outWords += 3;
    if (m_ChannelMask & kChannelTangentBit)
        outWords += 4;
    const GLuint output = m_DestVBO->PrepareSkinningOutput(outWords * 4 * m_VertexCount);
    if (gGraphicsCaps.isMaliEmulator)
        glFlush();
    // The indexed buffer binding belongs to the bound transform feedback object, so the object is
    // bound before the output buffer.
    glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, m_TransformFeedback);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, output);
    UseProgram(m_Program->program);
    m_Method->Bind(m_Program->bonesLocation);
    glBindVertexArray(m_VertexArray);
    glBeginTransformFeedback(GL_POINTS);
    // Drawing one point per source vertex puts output vertex i at position i, so the mesh's index
    // order still applies.
    glDrawArrays(GL_POINTS, 0, m_VertexCount);
    glEndTransformFeedback();
    glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
    // Must follow the draw, because it gives up the buffer or steps to the next texture that Bind
    // selected.
    m_Method->Release();
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
}

void RunTransformFeedbackSkinningJobs()
{
    if (g_Jobs.empty())
    {
        g_JobCount = 0;
        return;
    }
    // Only the captured vertices matter, so discard covers the whole batch. It must be disabled
    // afterwards, or later draws would produce no pixels.
    glEnable(GL_RASTERIZER_DISCARD);
    for (const TFSkinJob& job : g_Jobs)
        std::get<2>(job)->RunJob();
    g_Jobs.clear();
    g_JobCount = 0;
    glDisable(GL_RASTERIZER_DISCARD);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
    glBindVertexArray(0);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
}
