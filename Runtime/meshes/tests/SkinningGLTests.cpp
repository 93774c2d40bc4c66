// Skinning on the OpenGL ES 3.0 device through transform feedback gives the
// CPU kernels' vertices.
#include <gtest/gtest.h>

#include <random>

#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/gfxdevice/VBOGLES30.h"
#include "Runtime/meshes/MeshSkinning.h"
#include "Runtime/meshes/tests/SkinningTestSupport.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/player/PlayerSettings.h"
#include "tests/support/GLTestContext.h"

namespace
{
// Both the CPU copy and the mapped GPU buffer are cast to this type, so the member order and size
// must match the layout of vertex stream 0.
struct GLSkinVertex
{
    Vector3f position, normal;
    Vector4f tangent;
};
} // namespace

TEST(SkinningGL, GpuSkinningMatchesTheCpuKernels)
{
    EnsureMeshTestClasses();
    // Another test in the same process may already have registered the class, so registration
    // happens only when no record is found.
    if (FindClassRecord(PlayerSettings::GetClassIDStatic()) == nullptr)
    {
        RegisterObjectClass<PlayerSettings>();
        InitAllClassRecords();
    }
    // The device is initialised from this context, so the context has to come first.
    ASSERT_TRUE(MakeGLTestContext(3));
    {
        LogCapture quiet;
        ASSERT_TRUE(InitializeGfxDevice(GetGLTestContext()));
    }
    // GTEST_SKIP returns from the test, so the device is destroyed before it.
    if (!gGraphicsCaps.hasTransformFeedbackSkinning)
    {
        DestroyGfxDevice();
        GTEST_SKIP() << "no transform feedback";
    }
    PlayerSettings* settings = NewObjectFromCode<PlayerSettings>();
    settings->ResetToDefaults();
    settings->gpuSkinning = true;
    // The settings with GPU skinning switched on are installed before any renderer is created or
    // loaded.
    SetManagerAtIndex(kPlayerSettings, settings);
    {
        // This scope closes before DestroyGfxDevice, so whatever the objects release on
        // destruction goes while the device still exists.
        TestObjects objects;
        // A fixed seed repeats the same bones and weights on each run, so a failure can be
        // reproduced.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int quality : {1, 2, 4})
        {
            BoneInfluence influences[3];
            for (BoneInfluence& b : influences)
            {
                float total = 0;
                for (int k = 0; k < 4; ++k)
                {
                    // With four slots and two bones, a vertex always names some bone more than
                    // once, so repeated indices are covered too.
                    b.boneIndex[k] = int(random() % 2);
                    b.weight[k] = unit(random);
                    total += b.weight[k];
                }
                // Scales the weights to a sum of 1: 0.2, 0.4, 0.6, 0.8 add up to 2 and become 0.1,
                // 0.2, 0.3, 0.4.
                for (float& w : b.weight)
                    w /= total;
            }
            SkinnedBar bar(objects, influences);
            bar.Bend();
            // At rest bone 0 would contribute an identity matrix, which could hide a wrong or
            // missing matrix. Moving it makes both bones count.
            bar.bones[0]->GetTransform().SetPosition(Vector3f(0.25f, -0.5f, 0.125f));
            bar.renderer->SetQuality(quality);
            bar.renderer->FinishLoad(kFinishLoadCreated);
            ASSERT_NE(bar.renderer->GetGPUSkinningInfo(), nullptr);

            SkinJob cpu;
            cpu.Clear();
            ASSERT_TRUE(bar.renderer->PrepareSkin(0, kSkinCPUOnly | kSkinKeepCPUCopy, cpu));
            DeformSkinnedMesh(cpu);
            cpu.ReleaseScratch();
            // Borrows the renderer's own storage, so nothing may refill the CPU copy before the
            // comparison below is done.
            const GLSkinVertex* expected =
                reinterpret_cast<const GLSkinVertex*>(bar.renderer->GetCPUVertexCopy().data());

            GfxDevice& device = GetGfxDevice();
            SkinJob gpu;
            gpu.Clear();
            device.BeginSkinning(1);
            ASSERT_TRUE(bar.renderer->PrepareSkinGPU(0, kSkinAllowGPU, gpu));
            // Without this check a fall back to the CPU could pass unnoticed, as the test would
            // compare the CPU result with itself.
            ASSERT_TRUE(gpu.onGpu);
            bar.renderer->SkinOne(gpu, true, 0, kSkinAllowGPU);
            device.EndSkinning();

            // The cast checks the buffer's real type, since the GL buffer name is read from the
            // GLES3 class.
            GLES3VBO* vbo = dynamic_cast<GLES3VBO*>(bar.renderer->GetSkinBuffer());
            ASSERT_NE(vbo, nullptr);
            // The copy-read target is separate from the vertex array bindings, so the readback
            // leaves those alone. Mapping without the unsynchronized flag waits until the GPU has
            // finished writing.
            glBindBuffer(GL_COPY_READ_BUFFER, vbo->GetStreamBuffer(0));
            const GLSkinVertex* skinned = static_cast<const GLSkinVertex*>(
                glMapBufferRange(GL_COPY_READ_BUFFER, 0, 3 * sizeof(GLSkinVertex), GL_MAP_READ_BIT));
            ASSERT_NE(skinned, nullptr);
            // The device's program renormalises directions; the CPU kernels
            // leave blended directions at their length.
            for (int v = 0; v < 3; ++v)
            {
                // An equal blend of an unturned bone and one turned 90 degrees takes +y to (-0.5,
                // 0.5, 0), of length 0.71, so the expected value is brought to length 1 first.
                const Vector3f normal = Normalize(expected[v].normal);
                const Vector3f tangent =
                    Normalize(Vector3f(expected[v].tangent.x, expected[v].tangent.y, expected[v].tangent.z));
                for (int c = 0; c < 3; ++c)
                {
                    EXPECT_NEAR(skinned[v].position[c], expected[v].position[c], 1e-5f) << quality << " " << v;
                    EXPECT_NEAR(skinned[v].normal[c], normal[c], 1e-5f) << quality << " " << v;
                    EXPECT_NEAR(skinned[v].tangent[c], tangent[c], 1e-5f) << quality << " " << v;
                }
            }
            glUnmapBuffer(GL_COPY_READ_BUFFER);
            glBindBuffer(GL_COPY_READ_BUFFER, 0);
            // GL keeps an error flag until it is read, so this one query also covers the earlier
            // calls of the pass.
            EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
        }
    }
    SetManagerAtIndex(kPlayerSettings, nullptr);
    DestroySingleObject(settings);
    DestroyGfxDevice();
}
