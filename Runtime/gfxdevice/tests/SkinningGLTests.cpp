/*
 * Runs transform feedback skinning on a real OpenGL ES 3.0 context and compares the captured
 * vertices with a plain CPU version. A TransformFeedbackSkinningInfo is given its vertex layout,
 * source data, bones and destination stream, from which it picks a method and a program; SkinMesh
 * then writes the result into the destination buffer, which ReadBuffer maps back. The method
 * depends on limits in the global gGraphicsCaps, so the tests overwrite those and put them back
 * afterwards. The last test needs no context, as it looks only at shader text, program keys and
 * limits.
 */
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/TransformFeedbackSkinning.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Interleaved layout of 24 bytes, used both for the source data and as the shape of the skinned
// output: six floats a vertex, position first.
struct Vertex
{
    float pos[3];
    float normal[3];
};

// Rotation about the z axis plus a translation in column 3. Get takes row and column; the flat
// loop first writes the identity, whose diagonal lies at indices 0, 5, 10 and 15, the multiples of
// 5.
Matrix4x4f MakeBone(float angle, float tx, float ty, float tz)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    const float c = std::cos(angle), s = std::sin(angle);
    m.Get(0, 0) = c;
    m.Get(0, 1) = -s;
    m.Get(1, 0) = s;
    m.Get(1, 1) = c;
    m.Get(0, 3) = tx;
    m.Get(1, 3) = ty;
    m.Get(2, 3) = tz;
    return m;
}

// Reference result for the GPU path. Translation applies to positions but not to normals. The
// weighted position is not divided by the sum of the weights, so they must add up to 1.
void CpuSkin(const Vertex& v, const BoneInfluence2& inf, const Matrix4x4f* bones, float outPos[3], float outNrm[3])
{
    float p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
    for (int k = 0; k < 2; ++k)
    {
        const Matrix4x4f& m = bones[inf.boneIndex[k]];
        const float w = inf.weight[k];
        for (int r = 0; r < 3; ++r)
        {
            p[r] += w * (m.Get(r, 0) * v.pos[0] + m.Get(r, 1) * v.pos[1] + m.Get(r, 2) * v.pos[2] + m.Get(r, 3));
            n[r] += w * (m.Get(r, 0) * v.normal[0] + m.Get(r, 1) * v.normal[1] + m.Get(r, 2) * v.normal[2]);
        }
    }
    // Blending two rotated normals shortens them, so the sum is scaled back to unit length. The
    // blended normal must not be zero.
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int r = 0; r < 3; ++r)
    {
        outPos[r] = p[r];
        outNrm[r] = n[r] / len;
    }
}

// Maps the buffer through GL_COPY_READ_BUFFER, which leaves the vertex and transform feedback
// bindings alone. The size is given in floats of 4 bytes, and the result stays all zeros if
// mapping fails.
std::vector<float> ReadBuffer(GLuint buffer, int floats)
{
    std::vector<float> out((size_t)floats);
    glBindBuffer(GL_COPY_READ_BUFFER, buffer);
    const void* mapped = glMapBufferRange(GL_COPY_READ_BUFFER, 0, floats * 4, GL_MAP_READ_BIT);
    if (mapped)
        std::memcpy(out.data(), mapped, (size_t)floats * 4);
    glUnmapBuffer(GL_COPY_READ_BUFFER);
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    return out;
}

// Saves the global capabilities before each test changes them. Skinning programs are shared
// between infos and not tied to one of them, so TearDown releases them explicitly.
class SkinningGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakeGLTestContext(3)) << "no OpenGL ES 3.0 context";
        saved = gGraphicsCaps;
    }
    void TearDown() override
    {
        ReleaseTransformFeedbackSkinningPrograms();
        gGraphicsCaps = saved;
    }
    GfxDeviceCaps saved;
};
} // namespace

// The three ways of feeding bone matrices, each forced through the device
// limits, give the CPU result.
TEST_F(SkinningGL, TwoBoneMeshMatchesCpuSkinningForEveryMethod)
{
    struct Case
    {
        int components;
        bool allowUBO;
        int expectedKind;
    };
    // Each row leaves one method as the choice: enough uniform components selects plain uniforms,
    // none with uniform buffers allowed selects those, and neither falls back to a texture.
    const Case cases[] = {
        {1024, false, kTFMethodUniforms},
        {0, true, kTFMethodUniformBuffer},
        {0, false, kTFMethodTexture},
    };
    const Vertex vertices[] = {
        {{0, 0, 0}, {0, 0, 1}},
        {{1, 2, 3}, {1, 0, 0}},
        {{-1, 0.5f, 2}, {0, 1, 0}},
        {{4, -3, 1}, {0.6f, 0.8f, 0}},
        {{0.25f, 0.5f, -2}, {0, 0.6f, 0.8f}},
    };
    // Some entries list bone 1 before bone 0, so a shader that paired weights with the wrong
    // indices would not match the CPU result.
    const BoneInfluence2 influences[] = {
        {{1.0f, 0.0f}, {0, 1}}, {{0.5f, 0.5f}, {0, 1}}, {{0.25f, 0.75f}, {1, 0}},
        {{0.0f, 1.0f}, {0, 1}}, {{0.9f, 0.1f}, {1, 0}},
    };
    const Matrix4x4f bones[2] = {MakeBone(0.3f, 1.0f, -2.0f, 0.5f), MakeBone(-1.1f, 0.0f, 3.0f, -1.0f)};
    const int vertexCount = 5;

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expectedKind);
        gGraphicsCaps.maxVertexUniformComponents = c.components;
        gGraphicsCaps.allowUniformBufferSkinning = c.allowUBO;
        gGraphicsCaps.maxUniformBlockSize = 16384;
        gGraphicsCaps.maxTextureSize = 2048;

        // Declared before the info that keeps a pointer to it, so the info is destroyed first.
        SkinningStreamGLES30 destination;
        TransformFeedbackSkinningInfo info;
        info.SetVertexCount(vertexCount);
        info.SetChannelMask(1 | 2);
        info.SetStride(sizeof(Vertex));
        info.SetBonesPerVertex(2);
        info.SetDestVBO(&destination);
        info.UpdateSourceData(vertices, influences, false);
        info.UpdateSourceBones(2, bones);
        ASSERT_NE(nullptr, info.GetMethod());
        EXPECT_EQ(c.expectedKind, info.GetMethod()->kind);
        // Two bones are rounded up to the next multiple of 8, which lets meshes with similar bone
        // counts share a program.
        EXPECT_EQ(8, info.GetBoneCount());
        ASSERT_NE(nullptr, info.GetProgram());
        info.SkinMesh(true);
        ASSERT_EQ((GLenum)GL_NO_ERROR, glGetError());

        const std::vector<float> out = ReadBuffer(destination.GetCurrentBuffer(), vertexCount * 6);
        for (int v = 0; v < vertexCount; ++v)
        {
            float p[3], n[3];
            CpuSkin(vertices[v], influences[v], bones, p, n);
            for (int r = 0; r < 3; ++r)
            {
                // Each vertex takes six floats, with the normal three after the position. For
                // vertex 2 and r = 1 the indices are 13 and 16.
                EXPECT_NEAR(p[r], out[v * 6 + r], 1e-5) << "vertex " << v;
                EXPECT_NEAR(n[r], out[v * 6 + 3 + r], 1e-5) << "vertex " << v;
            }
        }
        ReleaseTransformFeedbackSkinningPrograms();
    }
}

TEST_F(SkinningGL, ProgramsAreSharedAndSourceDataIsUploadedOnlyWhenNeeded)
{
    gGraphicsCaps.maxVertexUniformComponents = 1024;
    const Vertex vertices[2] = {{{1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, 1}}};
    // With one bone per vertex the influences are bare 32-bit indices without weights, unlike the
    // BoneInfluence2 records used for two bones.
    const int32_t indices[2] = {0, 0};
    const Matrix4x4f bone = MakeBone(0.0f, 0, 0, 0);
    SkinningStreamGLES30 d1, d2;
    TransformFeedbackSkinningInfo a, b;
    for (TransformFeedbackSkinningInfo* info : {&a, &b})
    {
        info->SetVertexCount(2);
        info->SetChannelMask(1 | 2);
        info->SetStride(sizeof(Vertex));
        info->SetBonesPerVertex(1);
        info->UpdateSourceData(vertices, indices, false);
        info->UpdateSourceBones(1, &bone);
    }
    a.SetDestVBO(&d1);
    b.SetDestVBO(&d2);
    // Both infos have the same channels, bones per vertex, method and bone count, so they resolve
    // to a single program.
    EXPECT_EQ(1u, GetTFProgramCount());
    EXPECT_EQ(a.GetProgram(), b.GetProgram());
    // Six floats of position and normal plus one bone index make 7 values of 4 bytes, 28 bytes a
    // vertex and 56 for two.
    EXPECT_EQ(7 * 4 * 2, a.GetSourceBufferSize());

    // A source buffer large enough is neither reallocated nor, without force, rewritten.
    const GLuint buffer = a.GetSourceBuffer();
    const Vertex moved[2] = {{{9, 9, 9}, {0, 0, 1}}, {{9, 9, 9}, {0, 0, 1}}};
    a.UpdateSourceData(moved, indices, false);
    EXPECT_EQ(buffer, a.GetSourceBuffer());
    // Seven floats are one interleaved source vertex, and element 0 is its x position: still 1
    // after the unforced update, and 9 after the forced one.
    EXPECT_FLOAT_EQ(1.0f, ReadBuffer(buffer, 7)[0]);
    a.UpdateSourceData(moved, indices, true);
    EXPECT_FLOAT_EQ(9.0f, ReadBuffer(buffer, 7)[0]);

    a.SkinMesh(false);
    b.SkinMesh(true);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
    // The bone is an identity matrix, so the output repeats the source. The 9 from a and the 1
    // from b show that a shared program still reads separate source buffers.
    EXPECT_FLOAT_EQ(9.0f, ReadBuffer(d1.GetCurrentBuffer(), 6)[0]);
    EXPECT_FLOAT_EQ(1.0f, ReadBuffer(d2.GetCurrentBuffer(), 6)[0]);
}

TEST(SkinningText, BoneCountsRoundToEightAndChooseTheMethodByLimits)
{
    // There is no fixture here, so the capabilities are saved and restored by hand.
    const GfxDeviceCaps saved = gGraphicsCaps;
    const std::string text = GenerateTFSkinningVertexShader(1, 4, kTFMethodUniforms, 24);
    EXPECT_NE(std::string::npos, text.find("const int max_bone_count = 24;"));
    EXPECT_NE(std::string::npos, text.find("in ivec4 in_boneIndices;"));
    const std::string one = GenerateTFSkinningVertexShader(1, 1, kTFMethodTexture, 8);
    // A single bone needs no blending, so its index goes straight to the matrix lookup and the
    // weight attribute is left out.
    EXPECT_NE(std::string::npos, one.find("GET_MATRIX(in_boneIndices);"));
    EXPECT_EQ(std::string::npos, one.find("in_boneWeights"));
    // The key packs its fields at fixed bits: the 2 sits at bit 16, the 24 at bit 25, and the two
    // ones at bits 0 and 19. It needs 64 bits, since a bone count of 128 at bit 25 already equals
    // 2 to the power 32.
    EXPECT_EQ(1u + 2 * 0x10000ull + 1 * 0x80000ull + 24 * 0x2000000ull, MakeTFProgramKey(1, 2, 1, 24));

    // At 12 floats a bone, 80 bones take 960 of the 1024 components, while 88 would take 1056.
    gGraphicsCaps.maxVertexUniformComponents = 1024;
    EXPECT_TRUE(UniformTFMethodCanHandle(80));
    EXPECT_FALSE(UniformTFMethodCanHandle(88));
    gGraphicsCaps.allowUniformBufferSkinning = true;
    // The same 12 floats are 48 bytes in a uniform block. The limit is set to exactly 88 bones, so
    // 88 must still pass and 96 must not.
    gGraphicsCaps.maxUniformBlockSize = 48 * 88;
    EXPECT_TRUE(UniformBufferTFMethodCanHandle(88));
    EXPECT_FALSE(UniformBufferTFMethodCanHandle(96));
    gGraphicsCaps = saved;
}
