using System;
using KavraEngine;
using KavraTest;
using NUnit.Framework;
using Object = KavraEngine.Object;

// The camera bindings against real cameras in the registry.
[TestFixture]
public class CameraTests : SceneFixture
{
    Camera MakeCamera(string name, float depth)
    {
        Camera camera = MakeObject(name).AddComponent<Camera>();
        camera.depth = depth;
        return camera;
    }

    [Test]
    public void SettingsRoundTrip()
    {
        Camera camera = MakeCamera("settings", 0f);
        camera.fieldOfView = 45f;
        camera.nearClipPlane = 0.5f;
        camera.farClipPlane = 200f;
        camera.orthographicSize = 7f;
        camera.orthographic = true;
        camera.cullingMask = 0x55;
        camera.eventMask = 0x0F;
        camera.clearFlags = CameraClearFlags.Depth;
        camera.renderingPath = RenderingPath.VertexLit;
        camera.transparencySortMode = TransparencySortMode.Orthographic;
        camera.depthTextureMode = DepthTextureMode.Depth;
        camera.useOcclusionCulling = false;
        camera.layerCullSpherical = true;
        camera.clearStencilAfterLightingPass = true;
        camera.stereoSeparation = 0.5f;
        camera.stereoConvergence = 3f;
        Color background = new Color(0.1f, 0.2f, 0.3f, 0.4f);
        camera.backgroundColor = background;
        camera.rect = new Rect(0.25f, 0f, 0.5f, 1f);

        Assert.AreEqual(45f, camera.fieldOfView);
        Assert.AreEqual(45f, camera.fovAlias);
        Assert.AreEqual(0.5f, camera.nearAlias);
        Assert.AreEqual(200f, camera.farAlias);
        Assert.AreEqual(7f, camera.orthographicSize);
        Assert.IsTrue(camera.isOrthographicAlias);
        Assert.AreEqual(0x55, camera.cullingMask);
        Assert.AreEqual(0x0F, camera.eventMask);
        Assert.AreEqual(CameraClearFlags.Depth, camera.clearFlags);
        Assert.AreEqual(RenderingPath.VertexLit, camera.renderingPath);
        Assert.AreEqual(TransparencySortMode.Orthographic, camera.transparencySortMode);
        Assert.AreEqual(DepthTextureMode.Depth, camera.depthTextureMode);
        Assert.IsFalse(camera.useOcclusionCulling);
        Assert.IsTrue(camera.layerCullSpherical);
        Assert.IsTrue(camera.clearStencilAfterLightingPass);
        Assert.AreEqual(0.5f, camera.stereoSeparation);
        Assert.AreEqual(3f, camera.stereoConvergence);
        Assert.IsFalse(camera.stereoEnabled);
        Assert.IsTrue(background.Equals(camera.backgroundColor));
        Assert.IsTrue(new Rect(0.25f, 0f, 0.5f, 1f) == camera.rect);
        camera.fovAlias = 30f;
        Assert.AreEqual(30f, camera.fieldOfView);
    }

    [Test]
    public void AspectFollowsThePixelRectUntilSet()
    {
        Camera camera = MakeCamera("aspect", 0f);
        Rect pixels = camera.pixelRect;
        Assert.AreEqual(pixels.width, camera.pixelWidth);
        Assert.AreEqual(pixels.width / pixels.height, camera.aspect, 1e-6);
        camera.aspect = 2.5f;
        camera.rect = new Rect(0f, 0f, 0.5f, 1f);
        Assert.AreEqual(2.5f, camera.aspect);
        camera.rect = new Rect(0f, 0f, 1f, 0f);
        camera.ResetAspect();
        Assert.AreEqual(1f, camera.aspect);
    }

    [Test]
    public void ExplicitMatricesUntilReset()
    {
        Camera camera = MakeCamera("matrices", 0f);
        camera.transform.position = new Vector3(1f, 2f, 3f);
        Matrix4x4 view = camera.worldToCameraMatrix;
        Assert.IsTrue(Matrix4x4.identity == view * camera.cameraToWorldMatrix);
        Matrix4x4 fixedProjection = Matrix4x4.Ortho(-1f, 1f, -1f, 1f, 0.1f, 10f);
        camera.projectionMatrix = fixedProjection;
        camera.fieldOfView = 10f;
        Assert.IsTrue(fixedProjection.Equals(camera.projectionMatrix));
        camera.ResetProjectionMatrix();
        Assert.IsFalse(fixedProjection == camera.projectionMatrix);
        camera.worldToCameraMatrix = Matrix4x4.identity;
        camera.transform.position = new Vector3(5f, 5f, 5f);
        Assert.IsTrue(Matrix4x4.identity.Equals(camera.worldToCameraMatrix));
        camera.ResetWorldToCameraMatrix();
        Assert.IsFalse(Matrix4x4.identity == camera.worldToCameraMatrix);
    }

    [Test]
    public void PointConversions()
    {
        Camera camera = MakeCamera("points", 0f);
        Vector3 world = new Vector3(0.5f, -0.25f, 10f);
        Vector3 viewport = camera.WorldToViewportPoint(world);
        Assert.AreEqual(10f, viewport.z, 1e-4);
        Vector3 back = camera.ViewportToWorldPoint(viewport);
        Assert.AreEqual(world.x, back.x, 1e-4);
        Assert.AreEqual(world.y, back.y, 1e-4);
        Vector3 screen = camera.WorldToScreenPoint(world);
        Assert.IsTrue(screen == camera.ViewportToScreenPoint(viewport));
        Assert.IsTrue(viewport == camera.ScreenToViewportPoint(screen));
        Assert.AreEqual(world.x, camera.ScreenToWorldPoint(screen).x, 1e-4);
        Ray ray = camera.ViewportPointToRay(new Vector3(0.5f, 0.5f, 99f));
        Assert.IsTrue(Vector3.forward == ray.direction);
        Ray screenRay = camera.ScreenPointToRay(camera.ViewportToScreenPoint(new Vector3(0.5f, 0.5f, 0f)));
        Assert.IsTrue(Vector3.forward == screenRay.direction);
    }

    [Test]
    public void AllCamerasKeepsTheRegistryOrder()
    {
        Camera late = MakeCamera("late", 5f);
        Camera early = MakeCamera("early", -1f);
        Camera offscreen = MakeCamera("offscreen", -10f);
        RenderTexture target = RenderTexture.GetTemporary(16, 16);
        try
        {
            offscreen.targetTexture = target;
            Assert.AreSame(target, offscreen.targetTexture);
            Camera[] all = Camera.allCameras;
            CollectionAssert.AreEqual(new Camera[] { early, late, offscreen }, all);
            Assert.AreEqual(3, Camera.allCamerasCount);
            Camera[] filled = new Camera[] { late, late, late, late, late };
            Assert.AreEqual(3, Camera.GetAllCameras(filled));
            CollectionAssert.AreEqual(new Camera[] { early, late, offscreen, null, null }, filled);
            Assert.Throws<ArgumentException>(() => Camera.GetAllCameras(new Camera[2]));
            Assert.Throws<NullReferenceException>(() => Camera.GetAllCameras(null));
            late.depth = -5f;
            CollectionAssert.AreEqual(new Camera[] { late, early, offscreen }, Camera.allCameras);
            offscreen.targetTexture = null;
            Assert.IsNull(offscreen.targetTexture);
            CollectionAssert.AreEqual(new Camera[] { offscreen, late, early }, Camera.allCameras);
        }
        finally
        {
            offscreen.targetTexture = null;
            RenderTexture.ReleaseTemporary(target);
        }
    }

    [Test]
    public void MainSkipsDisabledTaggedCameras()
    {
        Camera disabled = MakeCamera("first", 0f);
        disabled.gameObject.tag = "MainCamera";
        disabled.enabled = false;
        Camera enabled = MakeCamera("second", 0f);
        enabled.gameObject.tag = "MainCamera";
        Assert.AreSame(enabled, Camera.main);
        Assert.AreSame(enabled, Camera.mainCameraAlias);
        enabled.enabled = false;
        Assert.IsNull(Camera.main);
        Assert.IsNull(Camera.current);
    }

    [Test]
    public void LayerCullDistancesTakeExactlyThirtyTwo()
    {
        Camera camera = MakeCamera("layers", 0f);
        Assert.AreEqual(32, camera.layerCullDistances.Length);
        float[] distances = new float[32];
        distances[3] = 50f;
        camera.layerCullDistances = distances;
        Assert.AreEqual(50f, camera.layerCullDistances[3]);
        KavraException refused = Assert.Throws<KavraException>(() => camera.layerCullDistances = new float[31]);
        Assert.AreEqual(" Array needs to contain exactly 32 floats for layerCullDistances.", refused.Message);
        Assert.AreEqual(50f, camera.layerCullDistances[3]);
        Assert.Throws<NullReferenceException>(() => camera.layerCullDistances = null);
    }

    [Test]
    public void RefusalsThatOnlyLog()
    {
        Camera camera = MakeCamera("refusals", 0f);
        TestLog.Begin();
        Assert.IsFalse(camera.RenderToCubemap((Cubemap)null));
        Assert.IsFalse(camera.RenderToCubemap((RenderTexture)null, 1));
        camera.CopyFrom(null);
        camera.SetTargetBuffers(new RenderBuffer[5], new RenderBuffer());
        TestLog.End();
        CollectionAssert.AreEqual(new[] { "Cubemap must not be null", "Cubemap must not be null",
                                          "Camera to copy from must not be null",
                                          "Invalid color buffer count for SetTargetBuffers" },
                                  TestLog.Messages());
    }

    [Test]
    public void CopyFromTakesTheSettings()
    {
        Camera source = MakeCamera("source", 3f);
        source.fieldOfView = 20f;
        source.backgroundColor = Color.red;
        Camera copy = MakeCamera("copy", 0f);
        copy.CopyFrom(source);
        Assert.AreEqual(20f, copy.fieldOfView);
        Assert.AreEqual(3f, copy.depth);
        Assert.IsTrue(Color.red.Equals(copy.backgroundColor));
    }

    [Test]
    public void ObliqueProjectionMovesTheNearPlane()
    {
        Camera camera = MakeCamera("oblique", 0f);
        // Camera space looks down -z: the plane y - z - 2 = 0 in front.
        Vector4 plane = new Vector4(0f, 1f, -1f, -2f);
        Matrix4x4 oblique = camera.CalculateObliqueMatrix(plane);
        Vector4 onPlane = oblique * new Vector4(0f, 1f, -1f, 1f);
        Assert.AreEqual(-1f, onPlane.z / onPlane.w, 1e-4);
        Assert.IsTrue(camera.projectionMatrix.GetRow(3).Equals(oblique.GetRow(3)));
    }

    [Test]
    public void ReplacementShadersAndRenders()
    {
        Camera camera = MakeCamera("render", 0f);
        RenderTexture target = RenderTexture.GetTemporary(8, 8);
        try
        {
            camera.targetTexture = target;
            camera.SetReplacementShader(null, "RenderType");
            camera.ResetReplacementShader();
            camera.Render();
            camera.RenderWithShader(null, "");
            camera.DoClear();
            Camera.SetupCurrent(camera);
            Assert.AreSame(camera, Camera.current);
            Camera.SetupCurrent(null);
            Assert.IsNull(Camera.current);
        }
        finally
        {
            camera.targetTexture = null;
            RenderTexture.ReleaseTemporary(target);
        }
    }

    [Test]
    public void ADestroyedCameraRaises()
    {
        Camera camera = MakeCamera("dead", 0f);
        Object.DestroyImmediate(camera);
        Assert.Throws<NullReferenceException>(() => { float f = camera.fieldOfView; });
        Assert.Throws<NullReferenceException>(() => camera.WorldToScreenPoint(Vector3.zero));
        Assert.Throws<NullReferenceException>(() => { Color c = camera.backgroundColor; });
    }
}
