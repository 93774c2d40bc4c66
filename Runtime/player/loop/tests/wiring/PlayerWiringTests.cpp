// The player's own start-up on the default data folder with an OpenGL ES 3.0
// device, as the shell runs it: the callbacks that level loading, the loading
// thread and the managers make into the engine are connected, and the frame
// does what it promises each time (coroutine releases, shader fix-up,
// temporary render textures). Nothing here installs a hook of its own.
#include <gtest/gtest.h>

#include <mono/metadata/mono-gc.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/audio/AudioManager.h"
#include "Runtime/audio/AudioSource.h"
#include "Runtime/bindings/InternalCall.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/graphics/TemporaryRenderTexturePool.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/culling/OcclusionKit.h"
#include "Runtime/meshes/culling/OcclusionPortal.h"
#include "Runtime/meshes/culling/SceneNodeRegistry.h"
#include "Runtime/meshes/culling/SceneSettings.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/persistence/AssetBundleCreation.h"
#include "Runtime/persistence/LevelLoading.h"
#include "Runtime/objects/PostLoadQueue.h"
#include "Runtime/graphics/SubstanceSystem.h"
#include "Runtime/persistence/PreloadManager.h"
#include "Runtime/player/LightmapSettings.h"
#include "Runtime/player/ManagerServices.h"
#include "Runtime/player/TimeManager.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/loop/PlayerStartup.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/tests/RecordingGfxDevice.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/persistence/ResourceManager.h"
#include "Runtime/text/Font.h"
#include "platform/occlusion/StandInOcclusionKit.h"
#include "tests/support/GLTestContext.h"

namespace
{
// The shell's start-up, in its order.
bool StartPlayer()
{
    // The steps build on each other: the occlusion kit and a GL context come first, then Mono, the
    // engine without graphics, the device, the graphics half and last the level. A failed step
    // returns false at once and leaves the later ones unrun.
    const std::string data = KAVRA_DEFAULT_DATA_PATH;
    SetOcclusionKit(&GetStandInOcclusionKit());
    // The || chain stops at the first failure, so Mono is not started without a context, nor the
    // engine without Mono.
    if (!MakeGLTestContext(3) || !PlayerInitializeMono(data + "/Managed") || !PlayerInitEngineNoGraphics(data, data))
        return false;
    // The capture lives until the function returns, so it spans the level load below as well as
    // the graphics start-up.
    LogCapture quiet;
    if (!InitializeGfxDevice(GetGLTestContext()) || !PlayerInitEngineGraphics())
        return false;
    LoadStartupLevel();
    return true;
}

// One player serves the whole suite, so levels, managers and queues carry over from test to test.
// A test that changes shared state has to put it back, and objects it makes can be handed to Track
// for removal.
class PlayerWiring : public ::testing::Test
{
protected:
    // The result is stored rather than asserted here; SetUp then turns a failed start into a
    // failure of each test.
    static void SetUpTestSuite() { s_Started = StartPlayer(); }
    static void TearDownTestSuite()
    {
        if (!s_Started)
            return;
        // Teardown mirrors start-up: the player goes while its device still exists, and the device
        // while its GL context still exists.
        ShutdownPlayer();
        DestroyGfxDevice();
        DestroyGLTestContext();
    }
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
    // half-started player. TearDown still runs, with an empty object list.
    void SetUp() override { ASSERT_TRUE(s_Started) << "the player did not start on " KAVRA_DEFAULT_DATA_PATH; }
    void TearDown() override
    {
        // Instance IDs are kept instead of pointers because a test or a frame may already have
        // destroyed the object. The lookup then gives null and the entry is skipped, where a
        // stored pointer would dangle.
        for (int id : m_Objects)
            if (Object* o = FindObjectByInstanceID(id))
                DestroyObjectImmediate(o, true);
    }
    // Returns its argument so that it can wrap a creation expression. The object must not be null,
    // since its ID is read at once.
    template<class T>
    T* Track(T* object)
    {
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }
    // Tracks the game object, not the renderer on it. The index may be -1 for a renderer without a
    // lightmap; it reads back as 255, as the lightmap test shows.
    Renderer* NewRenderer(int lightmapIndex)
    {
        Kavra::GameObject* go =
            Track(CreateGameObjectWithHideFlags("lit", true, 0, "Transform", "MeshRenderer", nullptr));
        Renderer* renderer = go->QueryComponent<Renderer>();
        renderer->SetLightmapIndex(lightmapIndex);
        return renderer;
    }

    // Static because gtest makes a new fixture object for each test, while the player is started
    // once per suite.
    static bool s_Started;
    std::vector<int> m_Objects;
};
bool PlayerWiring::s_Started = false;

// A device that counts invalidations and otherwise records nothing of use.
class InvalidationCounter : public RecordingGfxDevice
{
public:
    // Overrides the implementation hook, so a call that arrives through the GfxDevice interface is
    // counted without touching GL.
    void InvalidateStateImpl() override { ++invalidations; }
    int invalidations = 0;
};

// The default level carries occlusion data naming the lit quad's renderer
// and a closed doorway portal: the first camera binds it, the quad's node
// moves to the front, and the portal's state reaches the gate.
TEST_F(PlayerWiring, TheLevelsOcclusionDataBindsToTheSceneNodes)
{
    // Running a frame here makes the test independent of order: the data is bound whether or not
    // an earlier test has already rendered.
    ASSERT_TRUE(PlayerLoop());
    SceneSettings* settings = GetSceneSettingsPtr();
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(settings->GetOcclusionData(), nullptr);
    SceneNodeRegistry& registry = GetSceneNodeRegistry();
    EXPECT_EQ(registry.GetOcclusionData(), settings->GetOcclusionData());
    // With exactly one static node, index 0 in the checks below can mean nothing but the quad.
    ASSERT_EQ(registry.GetStaticNodeCount(), 1u);
    Object* quad = FindObjectByInstanceID(settings->GetPVSObjects()[0].GetInstanceID());
    ASSERT_NE(quad, nullptr);
    // The registry stores BaseRenderer pointers. The cast goes down to Renderer first and then up
    // to BaseRenderer, so the compiler applies the right pointer adjustment before the two
    // addresses are compared.
    EXPECT_EQ(registry.GetNodes()[0].renderer, static_cast<BaseRenderer*>(static_cast<Renderer*>(quad)));
    // The handle is the node's position in the registry, so it has to agree with the GetNodes()[0]
    // check above.
    EXPECT_EQ(static_cast<Renderer*>(quad)->GetSceneHandle(), 0);
    EXPECT_TRUE(static_cast<Renderer*>(quad)->IsVisibleInScene()); // the query let the camera see it

    OcclusionPortal* door = settings->GetPVSPortal(0);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->GetPortalIndex(), 0);
    // Gates are indexed by portal index, hence the 0 that was just checked. The door starts closed
    // in the level data.
    EXPECT_FALSE(StandInOcclusionKit::IsGateOpen(registry.GetGateStates(), 0));
    door->SetOpen(true);
    EXPECT_TRUE(StandInOcclusionKit::IsGateOpen(registry.GetGateStates(), 0));
    // Closed again first, so that the open gate seen after the deactivation can come only from the
    // deactivation.
    door->SetOpen(false);
    // A closed portal whose game object goes inactive opens its gate.
    door->GetGameObject().Deactivate(kNormalDeactivate);
    EXPECT_TRUE(StandInOcclusionKit::IsGateOpen(registry.GetGateStates(), 0));
    // The level is shared with the other tests, so the door is left as it was found: active and
    // closed.
    door->GetGameObject().Activate();
    door->SetOpen(false);
    EXPECT_FALSE(StandInOcclusionKit::IsGateOpen(registry.GetGateStates(), 0));
}

TEST_F(PlayerWiring, LoadingAndManagerCallbacksAreConnected)
{
    const LevelLoadingHooks& level = GetLevelLoadingHooks();
    // The entries have different function types, so they are cast to void* to go through one loop.
    // The list is kept by hand: a hook added to the struct is not checked until it is added here,
    // and the index in the failure message follows this order.
    const void* levelEntries[] = {(void*)level.getLevelCount,
                                  (void*)level.getLevelFileName,
                                  (void*)level.getLevelName,
                                  (void*)level.getLevelIndexByName,
                                  (void*)level.hideOnScreenKeyboard,
                                  (void*)level.resetPlatformInput,
                                  (void*)level.pauseVideoTextures,
                                  (void*)level.clearTextLayoutCache,
                                  (void*)level.garbageCollectTemporaryRenderTextures,
                                  (void*)level.invalidateGraphicsState,
                                  (void*)level.collectManagedGarbage,
                                  (void*)level.updateParticlesAndRenderers,
                                  (void*)level.reapplyPhysicsSettings,
                                  (void*)level.applyQualityLevel,
                                  (void*)level.timeDidLoadLevel,
                                  (void*)level.getLightmapCount,
                                  (void*)level.getLightmapsMode,
                                  (void*)level.getLightmapsModeName,
                                  (void*)level.appendLightmaps,
                                  (void*)level.getRendererLightmapIndex,
                                  (void*)level.setRendererLightmapIndex,
                                  (void*)level.shiftScriptLightmapIndex};
    for (size_t i = 0; i < std::size(levelEntries); ++i)
        EXPECT_NE(levelEntries[i], nullptr) << "level loading entry " << i;

    const PreloadManagerHooks& preload = GetPreloadManagerHooks();
    for (const void* entry :
         {(void*)preload.textureUploadStep, (void*)preload.getCurrentDomain, (void*)preload.attachThread,
          (void*)preload.detachThread, (void*)preload.proceduralIsReady, (void*)preload.proceduralMainThreadStep,
          (void*)preload.proceduralLoadStarted, (void*)preload.proceduralFinishLoad})
        EXPECT_NE(entry, nullptr);
    EXPECT_NE(GetAssetBundleCompatibilityHooks().runtimeClassHash, nullptr);

    const PlayerManagerServices& services = GetPlayerManagerServices();
    for (const void* entry :
         {(void*)services.isGfxDeviceCreated, (void*)services.deviceSupportsSRGB, (void*)services.beforePluginEvent,
          (void*)services.afterPluginEvent, (void*)services.textureIDOf, (void*)services.setGlobalAnisotropicMode,
          (void*)services.setGlobalMipmapLimit, (void*)services.setLODBias, (void*)services.setMaximumLODLevel})
        EXPECT_NE(entry, nullptr);
    // This one is called and not just compared with null, so it also shows that the answer is
    // right while the device exists.
    EXPECT_TRUE(ManagerIsGfxDeviceCreated());
    EXPECT_NE(GetErrorShader(), nullptr) << "loaded during graphics start-up";
    EXPECT_NE(GetSubstanceSystem(), nullptr) << "made when the procedural classes initialise";

    // Scripts reach the engine API and cameras hear of image-effect scripts.
    EXPECT_NE(FindRegisteredInternalCall("KavraEngine.Application::Quit"), nullptr);
    EXPECT_NE(GetScriptComponentHooks().addImageFilter, nullptr);
    EXPECT_NE(GetScriptComponentHooks().removeImageFilter, nullptr);
}

TEST_F(PlayerWiring, TheGUIIsCreatedAndEveryFrameEmptiesItsEventQueue)
{
    ASSERT_NE(GetGUIManagerPtr(), nullptr);
    const ScriptComponentHooks& scripts = GetScriptComponentHooks();
    for (const void* entry :
         {(void*)scripts.currentEventType, (void*)scripts.beginGUIObjectScope, (void*)scripts.endGUIObjectScope,
          (void*)scripts.createGUIState, (void*)scripts.deleteGUIState})
        EXPECT_NE(entry, nullptr);
    EventRecord press;
    press.type = kEventMouseDown;
    press.mousePosition = Vector2f(12, 34);
    GetGUIEventQueue().QueueEvent(press);
    ASSERT_TRUE(PlayerLoop());
    EXPECT_EQ(GetGUIEventQueue().GetCount(), 0);
    // An empty queue alone would also fit an event that was thrown away. The distinctive position
    // shows that the GUI manager processed this very press.
    EXPECT_EQ(GetGUIManager().GetLastInputEvent().mousePosition, Vector2f(12, 34));
}

TEST_F(PlayerWiring, EveryFrameReleasesTheCoroutinesTheFinalizerLetGo)
{
    // A record whose managed object was collected and that nothing else holds.
    Coroutine* released = new Coroutine();
    // The two fields are set by hand, which spares the test a real managed object and a wait for
    // the finalizer.
    released->m_RefCount = 0;
    released->m_IsReferencedByMono = true;
    // From here the queue owns the raw pointer. The frame deletes the record, so the test must
    // neither delete it nor read it after PlayerLoop.
    QueueCoroutineRelease(released);
    ASSERT_EQ(GetQueuedCoroutineReleaseCount(), 1u);
    ASSERT_TRUE(PlayerLoop());
    EXPECT_EQ(GetQueuedCoroutineReleaseCount(), 0u) << "the record is deleted by the frame (ASan checks the leak)";
}

TEST_F(PlayerWiring, EveryFrameAppliesQueuedShaderFallbacks)
{
    // Without this check, two null runtime shaders would compare equal at the end and the test
    // would pass for nothing.
    ASSERT_NE(GetErrorRuntimeShader(), nullptr);
    Shader* shader = Track(NewObjectFromCode<Shader>());
    {
        LogCapture quiet;
        shader->SetScriptDefault("Shader \"Test/FallsBack\" { SubShader { Pass { } } }");
    }
    QueueShaderForErrorFallback(shader);
    // Queuing by itself must not swap the shader; the change seen after PlayerLoop is then the
    // work of the frame.
    ASSERT_NE(shader->GetRuntimeShader(), GetErrorRuntimeShader());
    ASSERT_TRUE(PlayerLoop());
    EXPECT_EQ(shader->GetRuntimeShader(), GetErrorRuntimeShader());
}

TEST_F(PlayerWiring, LevelLoadsInvalidateTheDeviceAndCollectTheManagedHeap)
{
    const LevelLoadingHooks& hooks = GetLevelLoadingHooks();
    GfxDevice* device = CurrentGfxDevice();
    InvalidationCounter counter;
    // The hook acts on whatever device is current, so the counter takes its place for this single
    // call.
    SetGfxDevice(&counter);
    hooks.invalidateGraphicsState();
    // The real device is restored before any check. An ASSERT that returned early would otherwise
    // leave the engine pointing at a counter on this test's stack.
    SetGfxDevice(device);
    EXPECT_EQ(counter.invalidations, 1);

    // The loading thread is alive and attached to the runtime: the collection
    // must not wait for it.
    ASSERT_NE(GetPreloadManagerPtr(), nullptr);
    ASSERT_TRUE(IsMonoInitialized());
    // The count of the oldest generation is used, so a collection of young objects alone would not
    // satisfy the check. It is compared with "greater than" because the runtime may also collect
    // on its own in between.
    const int collections = mono_gc_collection_count(mono_gc_max_generation());
    hooks.collectManagedGarbage();
    EXPECT_GT(mono_gc_collection_count(mono_gc_max_generation()), collections);
}

TEST_F(PlayerWiring, AdditiveLoadsShiftRendererLightmapsPastTheCurrentOnes)
{
    LightmapSettings* current = GetLightmapSettingsPtr();
    ASSERT_NE(current, nullptr) << "made from code at start-up";
    // Saved because the settings belong to the shared player; the last line of the test puts them
    // back.
    const std::vector<LightmapData> saved = current->GetLightmaps();
    current->SetLightmaps(std::vector<LightmapData>(5));
    // Not tracked, because the merge destroys this object.
    LightmapSettings* loaded = NewObjectFromCode<LightmapSettings>();
    loaded->SetLightmapsMode(current->GetLightmapsMode());
    loaded->SetLightmaps(std::vector<LightmapData>(3));

    Renderer* first = NewRenderer(0);
    Renderer* third = NewRenderer(2);
    Renderer* unlit = NewRenderer(-1);
    // The queue plays the part of one additive load: it carries the loaded settings together with
    // the renderers whose indices refer to them.
    PostLoadQueue queue(kMemSerialization);
    for (Object* o : {static_cast<Object*>(loaded), static_cast<Object*>(first), static_cast<Object*>(third),
                      static_cast<Object*>(unlit)})
        queue.Add(*o);
    // Read before the merge, as the pointer is dead afterwards and only the ID can still be looked
    // up.
    const int loadedID = loaded->GetInstanceID();
    MergeLoadedLightmaps(queue);

    // The five current lightmaps stay in front, so loaded indices move up by 5: 0 becomes 5 and 2
    // becomes 7. The renderer made with -1 has no lightmap and is not shifted; it reads as 255.
    // The list grows to 5 + 3 = 8.
    EXPECT_EQ(first->GetLightmapIndex(), 5);
    EXPECT_EQ(third->GetLightmapIndex(), 7);
    EXPECT_EQ(unlit->GetLightmapIndex(), 255);
    EXPECT_EQ(current->GetLightmaps().size(), 8u);
    EXPECT_EQ(FindObjectByInstanceID(loadedID), nullptr) << "the loaded settings are merged, then destroyed";
    current->SetLightmaps(saved);
}

TEST_F(PlayerWiring, TemporaryRenderTexturesAgeWithFramesAndGoWithLevelLoads)
{
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePoolOrNull();
    ASSERT_NE(pool, nullptr) << "created by engine start-up";
    // Takes a texture and gives it straight back, so it starts ageing unused. Release only returns
    // it to the pool, which is why its ID can still be read afterwards.
    auto released = [&] {
        RenderTexture* rt = pool->Get(64, 64, 0, 0, 0, TemporaryRenderTexturePool::kReadWriteLinear, 1);
        pool->Release(rt);
        return rt->GetInstanceID();
    };
    const int aged = released();
    // The checks on both sides of the last frame pin the limit exactly: an age limit one frame
    // shorter fails the first, one frame longer the second.
    for (int frame = 0; frame < 15; ++frame)
        ASSERT_TRUE(PlayerLoop());
    EXPECT_NE(FindObjectByInstanceID(aged), nullptr) << "kept for 15 frames";
    ASSERT_TRUE(PlayerLoop());
    EXPECT_EQ(FindObjectByInstanceID(aged), nullptr) << "collected on the 16th";

    // Released just now, so frame ageing cannot remove it. Its disappearance below is due to the
    // hook being called with 0.
    const int idle = released();
    // A different size from the idle texture, so the pool cannot satisfy this request by handing
    // the idle one out again.
    RenderTexture* taken = pool->Get(16, 16, 0, 0, 0, TemporaryRenderTexturePool::kReadWriteLinear, 1);
    GetLevelLoadingHooks().garbageCollectTemporaryRenderTextures(0);
    EXPECT_EQ(FindObjectByInstanceID(idle), nullptr);
    EXPECT_NE(FindObjectByInstanceID(taken->GetInstanceID()), nullptr) << "handed out: never collected";
    pool->Release(taken);
}
TEST_F(PlayerWiring, TheBuiltinFontRendersIntoItsDeviceTexture)
{
    Font* font = GetBuiltinResource<Font>("Arial.ttf");
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->IsDynamic());
    ASSERT_FALSE(font->GetFontNames().empty());
    EXPECT_EQ(font->GetFontNames()[0], "Liberation Sans");
    EXPECT_NE(font->GetDefaultMaterial().Dereference(), nullptr);
    const UInt16 text[] = {'K', 'a', 'v', 'r', 'a'};
    // Glyphs have to be cached before they can be queried. The same two trailing zeros go to all
    // three font calls, so they ask about the same variant of the glyph.
    ASSERT_TRUE(font->CacheFontForText(text, 5, 0, 0));
    EXPECT_TRUE(font->HasCharacterInTexture('K', 0, 0));
    Texture2D* texture = static_cast<Texture2D*>(font->GetTexture().Dereference());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatAlpha8);
    // A nonzero native pointer means that the texture exists on the GL device and not just as
    // pixels in memory.
    EXPECT_NE(GetGfxDevice().GetNativeTexturePointer(texture->GetTextureID()), 0);
    Rectf vert, uv;
    bool flipped = false;
    font->GetCharacterRenderInfo('K', 0, 0, vert, uv, flipped);
    EXPECT_GT(uv.width, 0.0f);
    // The vertex rectangle of a visible glyph has a negative height, so code using it must not
    // take that for an empty one.
    EXPECT_LT(vert.height, 0.0f);
}

// The audio module is open from start-up; the player's pause holds every
// sound and the frame's audio update lets ended one-shots go.
TEST_F(PlayerWiring, TheFrameDrivesAudioAndThePlayerPauseHoldsIt)
{
    AudioManager* manager = GetAudioManagerPtr();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->IsOpen());
    // A 10 ms WAV of 8 kHz 8-bit silence.
    std::string wav = "RIFF";
    // Appends the low n bytes of v, lowest first, as WAV fields are little-endian: put(8000, 4)
    // writes 40 1F 00 00 in hex.
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            wav.push_back(char((v >> (8 * i)) & 0xff));
    };
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk header make 36, and the 80 samples follow.
    put(36 + 80, 4);
    wav += "WAVEfmt ";
    // In order: format chunk size, PCM, one channel, sample rate, bytes per second, bytes per
    // sample frame and bits per sample. The width is picked by value: the 16 and both 8000s take
    // four bytes, the rest two. A 16-bit format would therefore need a different rule.
    for (uint32_t v : {16u, 1u, 1u, 8000u, 8000u, 1u, 8u})
        put(v, v == 16u || v == 8000u ? 4 : 2);
    wav += "data";
    put(80, 4);
    // Unsigned 8-bit samples have their midpoint at 128, so that is silence, not 0. 80 samples at
    // 8000 per second last 10 ms.
    wav.append(80, char(128));
    AudioClip* clip = NewObjectFromCode<AudioClip>();
    ASSERT_TRUE(clip->LoadFromMemory(wav.data(), wav.size(), false, AudioKit::kSoundTypeWav, 0));
    Kavra::GameObject* go = CreateGameObjectWithHideFlags("audio", true, 0, "Transform", "AudioSource", nullptr);
    AudioSource* source = go->QueryComponent<AudioSource>();

    // Paused before the sound is started, so the one-shot is held from its first sample.
    PlayerSetPause(2);
    EXPECT_TRUE(manager->GetPause());
    source->PlayOneShot(*clip, 1.0f);
    const double held = manager->GetDSPTime();
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(PlayerLoop());
    // Exact equality is meant: while paused, the mixer clock must not advance at all.
    EXPECT_EQ(manager->GetDSPTime(), held);
    EXPECT_EQ(source->GetOneShotCount(), 1) << "held by the pause";

    PlayerSetPause(0);
    EXPECT_FALSE(manager->GetPause());
    // The sound needs real time to play, hence the sleeps. The loop leaves as soon as the one-shot
    // is gone and gives up after 50 frames, at least 250 ms, so a stuck sound fails the check
    // below instead of hanging.
    for (int frame = 0; frame < 50 && source->GetOneShotCount() != 0; ++frame)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(PlayerLoop());
    }
    EXPECT_EQ(source->GetOneShotCount(), 0) << "the 10 ms sound ended";
    EXPECT_GT(manager->GetDSPTime(), held);
    // The source goes before the clip that it played.
    DestroyObjectImmediate(go, true);
    DestroyObjectImmediate(clip, true);
}
} // namespace
