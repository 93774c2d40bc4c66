// 1,000 small meshes a frame through MeshRenderer::RenderMultiple, the batch
// operation of the render loops: with dynamic batching (one transform into
// the device's dynamic buffer, a few draws) and without (one draw each).
// Reports the draw calls of a frame; the time is the whole frame's CPU time,
// finished on the (software) GPU. Runs on the headless ES 2.0 context.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GLESIncludes.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/player/BuildSettings.h"
#include "tests/support/GLTestContext.h"

namespace
{
const int kMeshes = 1000;
const int kSurface = 256;

// A cube of 24 vertices with normals.
Mesh* NewCube()
{
    // The vertices are built in plain vectors first and then handed to the mesh in one go: 3 axes
    // x 2 sides x 4 corners gives 24 vertices, and 6 faces x 6 indices gives 36 indices.
    Mesh* mesh = NewObjectFromCode<Mesh>();
    mesh->FinishLoad(kFinishLoadCreated);
    std::vector<Vector3f> v, n;
    std::vector<UInt16> indices;
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-0.5f, 0.5f})
        {
            // Taken before the four corners are pushed, so the face's indices 0 to 3 count from
            // its own first vertex.
            const UInt16 base = (UInt16)v.size();
            for (int corner = 0; corner < 4; ++corner)
            {
                Vector3f p, normal(0, 0, 0);
                p[axis] = side;
                // Doubling a side of -0.5 or 0.5 gives a normal of length 1.
                normal[axis] = side * 2;
                // Bit 0 of the corner picks the sign on the next axis and bit 1 on the one after.
                // With axis 0, side 0.5 and corner 1 the vertex is (0.5, 0.5, -0.5).
                p[(axis + 1) % 3] = corner & 1 ? 0.5f : -0.5f;
                p[(axis + 2) % 3] = corner & 2 ? 0.5f : -0.5f;
                v.push_back(p);
                n.push_back(normal);
            }
            // Two triangles that share the diagonal from corner 0 to corner 3.
            for (UInt16 i : {0, 1, 3, 0, 3, 2})
                indices.push_back((UInt16)(base + i));
        }
    mesh->SetVertices(v.data(), v.size());
    mesh->SetNormals(n.data(), n.size());
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(indices.data(), indices.size(), 0, kPrimitiveTopologyTriangles, kIndicesAre16Bit);
    return mesh;
}

// Everything both runs share. If the device cannot be created the constructor returns early, with
// settings null and items empty, so callers must test ok before they use anything else.
struct Scene
{
    BuildSettings* settings = nullptr;
    std::vector<BatchInstance> items;
    ChannelBindings bindings;
    bool ok = false;

    Scene()
    {
        SelectGLTestAPI(kRenderingAPIGLES2);
        SetGLTestSurfaceSize(kSurface, kSurface);
        {
            // The capture lives only in this block, so messages logged during the later setup are
            // not held by it.
            LogCapture quiet;
            if (!InitializeGfxDevice(GetGLTestContext()))
                return;
        }
        // Class registration, class records and the message table are all set up before the first
        // NewObjectFromCode below.
        RegisterMeshClasses();
        RegisterBuildAndGraphicsSettingsClasses();
        RegisterEngineClasses();
        InitAllClassRecords();
        BuildMessageTable();
        RunClassInitializeCallbacks();
        InitManagerSlots();
        settings = NewObjectFromCode<BuildSettings>();
        SetManagerAtIndex(kBuildSettings, settings);
        Mesh* cube = NewCube();
        for (int i = 0; i < kMeshes; ++i)
        {
            Kavra::GameObject* go =
                CreateGameObjectWithHideFlags("cube", true, 0, "Transform", "MeshFilter", "MeshRenderer", nullptr);
            go->QueryComponent<MeshFilter>()->SetSharedMesh(cube);
            BatchInstance item;
            item.renderer = go->QueryComponent<MeshRenderer>();
            // A grid of 40 columns and 25 rows. Mesh 999 is in column 39, row 24, at (1.0, 0.25).
            // Cubes are 0.03 wide and 0.05 apart, so neighbours do not overlap.
            item.xform.SetTRS(Vector3f(-0.95f + (i % 40) * 0.05f, -0.95f + (i / 40) * 0.05f, 0),
                              Quaternionf::identity(), Vector3f(0.03f, 0.03f, 0.03f));
            items.push_back(item);
        }
        bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
        bindings.Bind(kShaderChannelNormal, kVertexCompNormal);
        ok = true;
    }
};

Scene& GetScene()
{
    // Built on the first call and reused afterwards, so the setup stays out of the timed loop and
    // happens once for both arguments.
    static Scene scene;
    return scene;
}

void BM_RenderThousandSmallMeshes(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (!scene.ok)
    {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    // The scene outlives a run, so the switch has to be written each time or the previous
    // argument's value would remain.
    scene.settings->enableDynamicBatching = state.range(0) != 0;
    GfxDevice& device = GetGfxDevice();
    int calls = 0;
    for (auto _ : state)
    {
        device.BeginFrame();
        device.SetViewport(0, 0, kSurface, kSurface);
        const float clear[4] = {0, 0, 0, 1};
        device.Clear(kClearColor | kClearDepth, clear, 1.0f, 0);
        // Reset after the clear and read before EndFrame, so the count covers just the
        // RenderMultiple call.
        device.ResetFrameStats();
        MeshRenderer::RenderMultiple(scene.items.data(), scene.items.size(), scene.bindings);
        calls = device.GetFrameStats().GetDrawStats().calls;
        device.EndFrame();
        // Waits until the submitted GL work is done. Without it part of a frame's cost could fall
        // into a later iteration or outside the timing.
        glFinish();
    }
    state.counters["draw_calls"] = calls;
    state.counters["meshes"] = kMeshes;
}
BENCHMARK(BM_RenderThousandSmallMeshes)->ArgName("batching")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
