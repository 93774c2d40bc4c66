// Script image effects on a real camera (OpenGL ES 3.0 on llvmpipe): a
// script with OnRenderImage on the camera's game object joins the camera's
// filter chain when enabled, leaves it when disabled, and draws through the
// managed Graphics blits.
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/tests/MonoManagerTestSupport.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraClasses.h"
#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/camera/ImageFilters.h"
#include "Runtime/camera/RenderLoop.h"
#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "tests/support/GLTestContext.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/graphics/TemporaryRenderTexturePool.h"
#include "Runtime/graphics/tests/TextureTestSupport.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/shaders/tests/MaterialsTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Side in pixels of the square that the cameras draw into and that is read back. The centre
// pixel's offset is worked out from it too.
const int kSize = 32;
// Filled once by the environment's SetUp and shared by the tests. Each fixture SetUp puts it back
// into its manager slot, and the environment's TearDown hands it to StopTestMonoManager.
MonoManager* s_Manager = nullptr;
// The MonoScripts that AddScript had to make. They outlive the single test and are given to
// StopTestMonoManager at the end of the run.
std::vector<MonoScript*> s_Scripts;

// A file that cannot be opened gives an empty string, so the mistake shows up later, when a shader
// fails to build or a replacement finds nothing.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The copy shader with its fragment colour inverted.
std::string InvertShaderText()
{
    std::string text = ReadFile(std::string(KAVRA_CAMERA_BUILTIN_DIR) + "/Internal-BlitCopy.shader");
    // Changes the first match only. A missing match fails the test but lets the remaining edits
    // run, so one run names each piece of text that is gone.
    auto replace = [&text](const std::string& from, const std::string& to) {
        size_t at = text.find(from);
        EXPECT_NE(std::string::npos, at) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    };
    replace("\"Hidden/BlitCopy\"", "\"Hidden/TestInvert\"");
    replace("_MainTex (\"Texture\", 2D) = \"white\" { }",
            "_MainTex (\"Texture\", 2D) = \"white\" { }\n        _Tint (\"Tint\", Color) = (1, 1, 1, 1)");
    // Gives the first program's fragment stage its tint uniform. The first declaration is then
    // followed by "uniform" rather than "in", so the later search for the declaration before "in"
    // passes over it and finds the other program's.
    replace("uniform sampler2D _MainTex;", "uniform sampler2D _MainTex;\nuniform lowp vec4 _Tint;");
    // Inverts, then multiplies by the tint. With the default white tint a channel of 204 becomes
    // 255 - 204 = 51. Alpha is fixed at 1.
    replace("gl_FragColor = texture2D(_MainTex, xlv_TEXCOORD0);",
            "gl_FragColor = vec4((1.0 - texture2D(_MainTex, xlv_TEXCOORD0).rgb) * _Tint.rgb, 1.0);");
    replace("uniform sampler2D _MainTex;\nin", "uniform sampler2D _MainTex;\nuniform lowp vec4 _Tint;\nin");
    replace("_glesFragData = texture(_MainTex, xlv_TEXCOORD0);",
            "_glesFragData = vec4((1.0 - texture(_MainTex, xlv_TEXCOORD0).rgb) * _Tint.rgb, 1.0);");
    return text;
}

class ImageEffectEnvironment : public ::testing::Environment
{
public:
    // Runs once, before the first test. Classes are registered first, then the class records,
    // callbacks and message table are set up, and only then does Mono start.
    void SetUp() override
    {
        SetDataFolder(KAVRA_IMAGE_EFFECT_TEST_DATA);
        RegisterCameraClasses();
        RegisterMeshClasses();
        RegisterEngineClasses();
        RegisterScriptingClasses();
        RegisterTextureClassesForTests();
        EnsureRenderTextureTransferRegistered();
        RegisterObjectClass<RenderTexture>();
        RegisterObjectClass<Shader>();
        RegisterObjectClass<Kavra::Material>();
        RegisterObjectClass<ScriptMapper>();
        // Registrations belong above this line, since the steps from here on work on the set of
        // classes as a whole.
        InitAllClassRecords();
        RunClassInitializeCallbacks();
        BuildMessageTable();
        InitManagerSlots();
        InstallCameraCallbacks();

        const std::string managed = std::string(KAVRA_IMAGE_EFFECT_TEST_DATA) + "/Managed";
        ASSERT_TRUE(InitializeMono({managed}, managed));
        ASSERT_TRUE(RegisterAllInternalCalls());
        // Zero means success. The fixture's SetUp checks s_Manager again, because a failed
        // assertion here does not by itself give the tests a manager.
        ASSERT_EQ(0, StartTestMonoManager(s_Manager));
    }

    void TearDown() override { StopTestMonoManager(s_Manager, s_Scripts); }
};

// The initialiser runs before main, which is how the environment gets registered in time.
// GoogleTest takes ownership of the object, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new ImageEffectEnvironment);

class ImageEffectScripts : public materials_test::MaterialsFixture
{
protected:
    // Builds from the bottom up: GL context, device, built-in shader text, base fixture, shaders,
    // then a camera with a known background. TearDown undoes this in roughly the reverse order.
    void SetUp() override
    {
        ASSERT_NE(nullptr, s_Manager);
        ASSERT_TRUE(MakeGLTestContext(3));
        {
            // Captures the log only while the device starts. The scope ends before the tests open
            // captures of their own.
            LogCapture quiet;
            ASSERT_TRUE(InitializeGfxDevice(GetGLTestContext()));
        }
        // Partial-target clears draw with the built-in clear shader.
        materials_test::BuiltinTexts()["Internal-Clear.shader"] =
            ReadFile(std::string(KAVRA_CAMERA_BUILTIN_DIR) + "/Internal-Clear.shader");
        MaterialsFixture::SetUp();
        // The fixture starts from empty manager slots.
        SetManagerAtIndex(kMonoManager, s_Manager);
        ASSERT_TRUE(
            MakeShader(ReadFile(std::string(KAVRA_CAMERA_BUILTIN_DIR) + "/Internal-BlitCopy.shader"))->IsSupported());
        // The inverting shader carries its own name, so it can exist beside the plain copy shader
        // made just above.
        ASSERT_TRUE(MakeShader(InvertShaderText())->IsSupported());
        // Opens one device frame that lasts for the whole test, however often it renders. TearDown
        // closes it.
        GetGfxDevice().BeginFrame();
        GetCameraRegistry().SetScreenViewportRect(Rectf(0, 0, kSize, kSize));

        Kavra::GameObject* go = CreateGameObjectWithHideFlags("cam", true, 0, "Transform", "Camera", nullptr);
        m_GameObjects.push_back(go->GetInstanceID());
        m_Camera = go->QueryComponent<Camera>();
        m_Camera->SetClearFlags(kCameraClearSolidColor);
        // In bytes this is 0.8 * 255 = 204, 0.2 * 255 = 51 and 0.4 * 255 = 102, the colour
        // expected without an effect. Inverted it is 51, 204, 153.
        m_Camera->SetBackgroundColor(ColorRGBAf(0.8f, 0.2f, 0.4f, 1.0f));
    }

    void TearDown() override
    {
        // Newest first, and by instance ID, so an object that is already gone is skipped instead
        // of being reached through a stale pointer.
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            if (Object* o = FindObjectByInstanceID(*it))
                DestroyObjectImmediate(o, true);
        m_GameObjects.clear();
        GetGfxDevice().EndFrame();
        // Filter resources, the active target and the pooled textures are let go while the device
        // still exists. The device in turn goes before its GL context.
        ImageFilters::CleanupClass();
        RenderTexture::SetActive(nullptr);
        DestroyTemporaryRenderTexturePool();
        MaterialsFixture::TearDown();
        DestroyGfxDevice();
        DestroyGLTestContext();
    }

    // On the camera's game object unless another is given.
    MonoBehaviour* AddScript(const char* className, Kavra::GameObject* go = nullptr)
    {
        // Looks the class up by its bare name in the test script assembly, so effect classes must
        // sit in the global namespace.
        MonoImage* image = s_Manager->GetScriptImage(kScriptAssemblies);
        MonoClass* klass = image ? mono_class_from_name(image, "", className) : nullptr;
        EXPECT_NE(nullptr, klass) << className;
        MonoScript* script = GetScriptingManager().FindScriptForClass(klass);
        // A MonoScript already known for the class is used again. Only a newly made one enters
        // s_Scripts, so a class used by several tests is not listed twice.
        if (!script)
        {
            script = CreateMonoScriptForClass(klass);
            s_Scripts.push_back(script);
        }
        return static_cast<MonoBehaviour*>(
            AddComponentWithClassID(go ? *go : *m_Camera->GetGameObjectPtr(), kClassMonoBehaviour, script));
    }

    // The centre pixel of the back buffer after one frame of the camera
    // (the effects' final destination is the back buffer: null).
    std::vector<int> RenderAndReadCentre()
    {
        // Each call renders a complete new frame, so a change made to the effects since the last
        // call shows in the result.
        GetCameraRegistry().RenderCameras();
        RenderTexture::SetActive(nullptr);
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        EXPECT_TRUE(GetGfxDevice().CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        // Row 16, column 16 of four-byte pixels: (16 * 32 + 16) * 4 = 2112. Alpha is left out of
        // the result.
        const uint8_t* p = &pixels[((kSize / 2) * kSize + kSize / 2) * 4];
        return {p[0], p[1], p[2]};
    }

    // Allows 3 steps per channel for rounding on the way through the targets. The size assertion
    // leaves only this helper, not the calling test.
    static void ExpectColour(const std::vector<int>& actual, int r, int g, int b)
    {
        ASSERT_EQ(3u, actual.size());
        EXPECT_NEAR(actual[0], r, 3);
        EXPECT_NEAR(actual[1], g, 3);
        EXPECT_NEAR(actual[2], b, 3);
    }

    // Owned by its game object, which TearDown destroys. Do not delete it.
    Camera* m_Camera = nullptr;
    // Instance IDs in order of creation. A test that makes another game object must add it here to
    // have it destroyed.
    std::vector<int> m_GameObjects;
};

TEST_F(ImageEffectScripts, EnabledEffectInvertsTheFrameAndDisablingRemovesIt)
{
    ExpectColour(RenderAndReadCentre(), 204, 51, 102);

    MonoBehaviour* effect = AddScript("InvertEffect");
    ASSERT_NE(nullptr, effect);
    // A reference to the camera's live lists, so the checks after disabling and enabling see the
    // current state without fetching it again.
    const ImageFilters& filters = m_Camera->GetRenderLoop().imageFilters;
    ASSERT_EQ(1u, filters.GetAfterEverythingFilters().size());
    EXPECT_EQ(effect, filters.GetAfterEverythingFilters()[0].component);
    {
        LogCapture log;
        ExpectColour(RenderAndReadCentre(), 51, 204, 153);
        // The shortened word matches both "Error" and "error".
        EXPECT_EQ(0u, log.CountContaining("rror")) << "no errors while the effect runs";
    }

    effect->SetEnabled(false);
    EXPECT_FALSE(filters.HasAnyFilter());
    ExpectColour(RenderAndReadCentre(), 204, 51, 102);

    effect->SetEnabled(true);
    EXPECT_EQ(1u, filters.GetAfterEverythingFilters().size());
    ExpectColour(RenderAndReadCentre(), 51, 204, 153);
}

TEST_F(ImageEffectScripts, EffectDrawsThroughATemporaryAndReturnsIt)
{
    AddScript("TemporaryInvertEffect");
    ExpectColour(RenderAndReadCentre(), 51, 204, 153);
    // GetSizes is called on the class without an instance, so it reports what the effect stored
    // during the frame rendered above.
    ScriptingInvocation sizes(
        mono_class_from_name(s_Manager->GetScriptImage(kScriptAssemblies), "", "TemporaryInvertEffect"), "GetSizes");
    MonoObject* text = sizes.Invoke();
    EXPECT_EQ("32x32 passes 1", std::string(ScriptingStringToCpp(reinterpret_cast<MonoString*>(text)).c_str()));
    // A count of zero shows that the temporary the effect took was handed back to the pool.
    EXPECT_EQ(0u, GetTemporaryRenderTexturePool().GetTakenCount());
}

TEST_F(ImageEffectScripts, NullMaterialIsReportedAndTheCopyStillDraws)
{
    AddScript("NullMaterialEffect");
    // Opened after the script is added and followed by a single frame, so one message from each
    // blit is the exact count to expect.
    LogCapture log;
    ExpectColour(RenderAndReadCentre(), 204, 51, 102);
    EXPECT_EQ(1u, log.CountContaining("Graphics.Blit: material is null"));
    EXPECT_EQ(1u, log.CountContaining("Graphics.BlitMultiTap: material is null"));
}

TEST_F(ImageEffectScripts, MultiTapBlitDrawsWithTheScriptsMaterialColour)
{
    AddScript("TintedMultiTapEffect");
    // The inverted frame is 51, 204, 153. Here green is halved, 204 / 2 = 102, as the inverting
    // shader does with a tint of (1, 0.5, 1).
    ExpectColour(RenderAndReadCentre(), 51, 102, 153);
}

TEST_F(ImageEffectScripts, WrongArgumentsRaiseOrAnswerNull)
{
    ScriptingInvocation run(mono_class_from_name(s_Manager->GetScriptImage(kScriptAssemblies), "", "BadArguments"),
                            "Run");
    MonoObject* text = run.Invoke();
    // The managed method joins its outcomes with "|", and the comparison is exact, so changing the
    // wording of the exception message also breaks this test.
    EXPECT_EQ("RenderTexture.GetTemporary: size 0x16 is out of range|null shader|True|",
              std::string(ScriptingStringToCpp(reinterpret_cast<MonoString*>(text)).c_str()));
}

TEST_F(ImageEffectScripts, MethodAttributesSetTheFilterFlags)
{
    MonoBehaviour* ldr = AddScript("LDREffect");
    MonoBehaviour* opaque = AddScript("OpaqueEffect");
    const ImageFilters& filters = m_Camera->GetRenderLoop().imageFilters;
    // Both scripts sit on the same camera, yet each list holds exactly one entry: the method's
    // attribute decides which chain an effect joins.
    ASSERT_EQ(1u, filters.GetAfterEverythingFilters().size());
    EXPECT_EQ(ldr, filters.GetAfterEverythingFilters()[0].component);
    EXPECT_TRUE(filters.GetAfterEverythingFilters()[0].transformsToLDR);
    ASSERT_EQ(1u, filters.GetAfterOpaqueFilters().size());
    EXPECT_EQ(opaque, filters.GetAfterOpaqueFilters()[0].component);
    EXPECT_FALSE(filters.GetAfterOpaqueFilters()[0].transformsToLDR);
    // Both only copy: the frame keeps its colour through both chains.
    ExpectColour(RenderAndReadCentre(), 204, 51, 102);
}

TEST_F(ImageEffectScripts, ScriptWithoutCameraRegistersNothing)
{
    Kavra::GameObject* go = CreateGameObjectWithHideFlags("plain", true, 0, "Transform", nullptr);
    // Recorded before the assertion below, so the object is destroyed even when that assertion
    // ends the test early.
    m_GameObjects.push_back(go->GetInstanceID());
    ASSERT_NE(nullptr, AddScript("InvertEffect", go));
    EXPECT_FALSE(m_Camera->GetRenderLoop().imageFilters.HasAnyFilter());
    ExpectColour(RenderAndReadCentre(), 204, 51, 102);
}
} // namespace
