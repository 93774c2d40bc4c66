/*
 * Runs the batched skinning update over many renderers with a live job scheduler and checks the
 * deformed positions after each frame. Every frame moves one bone per bar, updates all visible
 * renderers and then reads the skin buffers back. The scheduler is created first and destroyed
 * last, and the inner scope makes sure that the renderers and the device are gone before it stops.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/foundation/JobScheduler.h"
#include "Runtime/meshes/tests/SkinningTestSupport.h"

// 64 visible skinned renderers deformed by the batch on four workers, a few
// frames in a row with the bones moving between them.
TEST(SkinningThreadsTest, SixtyFourRenderersOnWorkers)
{
    EnsureMeshClassesRegistered();
    CreateJobScheduler(4);
    {
        // Destruction runs in reverse order: the bars go first, then the objects, then the device.
        ScopedSkinningDevice device;
        TestObjects objects;
        // Each of the three vertices is tied half to bone 0 and half to bone 1, so it follows half
        // of a move of bone 1.
        BoneInfluence influences[3];
        for (int i = 0; i < 3; ++i)
        {
            influences[i].weight[0] = 0.5f;
            influences[i].boneIndex[0] = 0;
            influences[i].weight[1] = 0.5f;
            influences[i].boneIndex[1] = 1;
        }
        std::vector<SkinnedBar> bars;
        // Reserving up front keeps emplace_back from relocating bars that are already built.
        bars.reserve(64);
        for (int i = 0; i < 64; ++i)
        {
            bars.emplace_back(objects, influences, Vector3f(float(i), 0, 0));
            bars.back().renderer->SetQuality(2);
            bars.back().renderer->FinishLoad(kFinishLoadCreated);
            bars.back().renderer->RendererBecameVisible();
        }
        EXPECT_EQ(SkinnedMeshRenderer::GetVisibleSkinnedMeshCount(), 64u);
        for (int frame = 0; frame < 4; ++frame)
        {
            // Bone 1 is placed relative to bone 0, one unit away in frame 0 and one more in each
            // later frame.
            for (SkinnedBar& bar : bars)
                bar.bones[1]->GetTransform().SetPosition(Vector3f(1.0f + float(frame), 0, 0) +
                                                         bar.bones[0]->GetTransform().GetPosition());
            DynamicArray<SkinnedMeshRenderer*> prepared;
            SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, &prepared);
            ASSERT_EQ(prepared.size(), 64u);
            for (SkinnedBar& bar : bars)
            {
                // Half of bone 1's move: the root vertex sits at frame / 2 in the
                // renderer's space.
                const MemoryVBO* vbo = static_cast<const MemoryVBO*>(bar.renderer->GetSkinBuffer());
                ASSERT_NE(vbo, nullptr);
                // In frame 3 bone 1 has moved 3 units, so the vertex is at 1.5. The value is the
                // same for all bars, although they stand at x = 0 to 63, because it is in renderer
                // space; the tolerance covers float rounding.
                EXPECT_NEAR(vbo->Position(0).x, 0.5f * float(frame), 1e-4f);
            }
        }
        for (SkinnedBar& bar : bars)
            bar.renderer->RendererBecameInvisible();
    }
    DestroyJobScheduler();
}
