#pragma once
// GPU skinning on OpenGL ES 3.0: a generated vertex shader transforms every
// source vertex by its bone matrices and transform feedback captures the
// result into the destination vertex stream. Bone matrices reach the shader
// through plain uniforms, a uniform buffer or a float texture, chosen by bone
// count and device limits. Jobs are queued and run in one pass.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/gfxdevice/BoneInfluence.h"
#include "Runtime/gfxdevice/GLESIncludes.h"

class DataBufferGLES30;

// Where a skinned mesh's vertices go: the transform-feedback output stream of
// the destination vertex buffer.
class SkinningDestinationGLES30
{
public:
    virtual ~SkinningDestinationGLES30() = default;
    // The GL buffer to capture into this time, marked updated.
    virtual GLuint PrepareSkinningOutput(int byteSize) = 0;
};

// Picks the transform-feedback buffer among a stream's three slots: a slot of
// another kind is replaced, and one the GPU may still read is passed over.
GLuint PrepareSkinOutputSlots(DataBufferGLES30* slots[3], int& index, int byteSize);

// One output stream rotating through up to three pooled buffers, so a buffer
// the GPU may still read is never overwritten.
class SkinningStreamGLES30 : public SkinningDestinationGLES30
{
public:
    ~SkinningStreamGLES30() override;
    GLuint PrepareSkinningOutput(int byteSize) override;
    // The buffer last captured into (0 before the first job).
    GLuint GetCurrentBuffer() const;
    int GetCurrentSlot() const { return m_Index; }

private:
    DataBufferGLES30* m_Slots[3] = {nullptr, nullptr, nullptr};
    int m_Index = 0;
};

class GPUSkinningInfo
{
public:
    virtual ~GPUSkinningInfo() = default;
    virtual int GetVertexCount() const { return m_VertexCount; }
    virtual uint32_t GetChannelMask() const { return m_ChannelMask; }
    virtual int GetStride() const { return m_Stride; }
    virtual SkinningDestinationGLES30* GetDestVBO() const { return m_DestVBO; }
    virtual int GetBonesPerVertex() const { return m_BonesPerVertex; }
    virtual void SetVertexCount(int count) { m_VertexCount = count; }
    virtual void SetChannelMask(uint32_t mask) { m_ChannelMask = mask; }
    virtual void SetStride(int stride) { m_Stride = stride; }
    virtual void SetDestVBO(SkinningDestinationGLES30* vbo) { m_DestVBO = vbo; }
    virtual void SetBonesPerVertex(int bones) { m_BonesPerVertex = bones; }
    // vertices: stride bytes per vertex (position, then normal and tangent by
    // the channel mask); influences: int32 per vertex (1 bone), BoneInfluence2
    // (2 bones) or BoneInfluence (4 bones).
    virtual void UpdateSourceData(const void* vertices, const void* influences, bool force) = 0;
    virtual void UpdateSourceBones(int boneCount, const Matrix4x4f* matrices) = 0;
    virtual void SkinMesh(bool lastThisFrame) = 0;

protected:
    int m_VertexCount = 0;
    uint32_t m_ChannelMask = 0;
    int m_Stride = 0;
    SkinningDestinationGLES30* m_DestVBO = nullptr;
    int m_BonesPerVertex = 4;
};

enum TFMethodKind
{
    kTFMethodUniforms = 0,
    kTFMethodUniformBuffer = 1,
    kTFMethodTexture = 2,
};

class TFMethod
{
public:
    explicit TFMethod(int kind_) : kind(kind_) {}
    virtual ~TFMethod() = default;
    virtual float* Lock(int floatCount) = 0;
    virtual void Unlock() = 0;
    virtual void Bind(GLint location) = 0;
    virtual void Release() = 0;
    virtual bool CanHandle(int boneCount) const = 0;
    const int kind;
};

// Method choice by device limits (the capability record).
bool UniformTFMethodCanHandle(int boneCount);
bool UniformBufferTFMethodCanHandle(int boneCount);
TFMethod* CreateTFMethod(int boneCount);

struct TFProgramRecord
{
    GLuint program = 0;
    GLuint vertexShader = 0;
    GLint bonesLocation = -1; // or the block index of "MtxBlock"
    GLint vertexLocation = -1;
    GLint normalLocation = -1;
    GLint tangentLocation = -1;
    GLint boneIndicesLocation = -1;
    GLint boneWeightsLocation = -1;
};

uint64_t MakeTFProgramKey(uint32_t channelMask, int bonesPerVertex, int methodKind, int boneCount);
// The generated vertex shader text for a program shape.
std::string GenerateTFSkinningVertexShader(uint32_t channelMask, int bonesPerVertex, int methodKind, int boneCount);
size_t GetTFProgramCount();
// Deletes every cached program and the shared fragment shader (device destruction).
void ReleaseTransformFeedbackSkinningPrograms();
// Runs the queued jobs (also done by the frame's last SkinMesh).
void RunTransformFeedbackSkinningJobs();

class TransformFeedbackSkinningInfo : public GPUSkinningInfo
{
public:
    TransformFeedbackSkinningInfo() = default;
    ~TransformFeedbackSkinningInfo() override;
    void UpdateSourceData(const void* vertices, const void* influences, bool force) override;
    void UpdateSourceBones(int boneCount, const Matrix4x4f* matrices) override;
    void SkinMesh(bool lastThisFrame) override;

    int GetWordsPerVertex() const;
    GLuint GetSourceBuffer() const { return m_SourceBuffer; }
    int GetSourceBufferSize() const { return m_SourceBufferSize; }
    const TFMethod* GetMethod() const { return m_Method; }
    int GetBoneCount() const { return m_BoneCount; }
    const TFProgramRecord* GetProgram() const { return m_Program; }
    GLuint GetVertexArray() const { return m_VertexArray; }

    // Runs one job (the queue runner calls it with rasterisation off).
    void RunJob();

private:
    void SetUpProgramAndVertexArray();

    GLuint m_SourceBuffer = 0;
    int m_SourceBufferSize = 0;
    TFMethod* m_Method = nullptr;
    int m_BoneCount = 0;
    GLuint m_VertexArray = 0;
    GLuint m_TransformFeedback = 0;
    TFProgramRecord* m_Program = nullptr;
};
