using System;
using System.Reflection;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

// Quality, render and lightmap settings, light probes, occlusion components
// and the frustum-plane helpers.
[TestFixture]
public class RenderingSettingsTests : SceneFixture
{
    int m_SavedLevel;

    [SetUp]
    public void RememberLevel() { m_SavedLevel = QualitySettings.GetQualityLevel(); }

    [TearDown]
    public void RestoreLevel() { QualitySettings.SetQualityLevel(m_SavedLevel, false); }

    [Test]
    public void QualityLevelsAreClampedAndRemembered()
    {
        Assert.AreEqual(6, QualitySettings.names.Length);
        Assert.AreEqual("Fastest", QualitySettings.names[0]);
        QualitySettings.SetQualityLevel(99);
        Assert.AreEqual(5, QualitySettings.GetQualityLevel());
        Assert.AreEqual(QualityLevel.Fantastic, QualitySettings.currentLevel);
        Assert.AreEqual(5, TestHost.PreferenceInt("KavraGraphicsQuality", -1));
        QualitySettings.IncreaseLevel();
        Assert.AreEqual(5, QualitySettings.GetQualityLevel());
        QualitySettings.SetQualityLevel(-3, false);
        Assert.AreEqual(0, QualitySettings.GetQualityLevel());
        QualitySettings.DecreaseLevel();
        Assert.AreEqual(0, QualitySettings.GetQualityLevel());
        QualitySettings.currentLevel = QualityLevel.Good;
        Assert.AreEqual(3, QualitySettings.GetQualityLevel());
        Assert.AreEqual(3, TestHost.PreferenceInt("KavraGraphicsQuality", -1));
    }

    [TestCase(3, 2)]
    [TestCase(0, 1)]
    [TestCase(9, 4)]
    [TestCase(4, 4)]
    public void ShadowCascadesAreOneTwoOrFour(int value, int stored)
    {
        QualitySettings.shadowCascades = value;
        Assert.AreEqual(stored, QualitySettings.shadowCascades);
    }

    [TestCase(50, 10)]
    [TestCase(-7, -1)]
    [TestCase(3, 3)]
    public void MaxQueuedFramesAreClamped(int value, int stored)
    {
        QualitySettings.maxQueuedFrames = value;
        Assert.AreEqual(stored, QualitySettings.maxQueuedFrames);
    }

    [Test]
    public void PerLevelSettingsWriteTheCurrentLevel()
    {
        QualitySettings.SetQualityLevel(1, false);
        QualitySettings.shadowDistance = -5f;
        Assert.AreEqual(0f, QualitySettings.shadowDistance);
        QualitySettings.shadowProjection = (ShadowProjection)7;
        Assert.AreEqual(ShadowProjection.StableFit, QualitySettings.shadowProjection);
        QualitySettings.pixelLightCount = 3;
        QualitySettings.lodBias = 1.5f;
        QualitySettings.maximumLODLevel = 1;
        QualitySettings.particleRaycastBudget = 64;
        QualitySettings.softVegetation = true;
        QualitySettings.blendWeights = BlendWeights.TwoBones;
        QualitySettings.anisotropicFiltering = AnisotropicFiltering.Enable;
        QualitySettings.masterTextureLimit = 1;
        Assert.AreEqual(3, QualitySettings.pixelLightCount);
        Assert.AreEqual(1.5f, QualitySettings.lodBias);
        Assert.AreEqual(1, QualitySettings.maximumLODLevel);
        Assert.AreEqual(64, QualitySettings.particleRaycastBudget);
        Assert.IsTrue(QualitySettings.softVegetation);
        Assert.AreEqual(BlendWeights.TwoBones, QualitySettings.blendWeights);
        Assert.AreEqual(AnisotropicFiltering.Enable, QualitySettings.anisotropicFiltering);
        Assert.AreEqual(1, QualitySettings.masterTextureLimit);
        QualitySettings.SetQualityLevel(2, false);
        Assert.AreNotEqual(1.5f, QualitySettings.lodBias, "another level's own value");
        Assert.AreEqual(ColorSpace.Gamma, QualitySettings.desiredColorSpace);
        Assert.AreEqual(ColorSpace.Gamma, QualitySettings.activeColorSpace);
    }

    [Test]
    public void RenderSettingsRoundTrip()
    {
        bool fog = RenderSettings.fog;
        Color ambient = RenderSettings.ambientLight;
        try
        {
            RenderSettings.fog = true;
            RenderSettings.fogMode = FogMode.Exponential;
            RenderSettings.fogColor = Color.red;
            RenderSettings.fogDensity = 0.5f;
            RenderSettings.fogStartDistance = 2f;
            RenderSettings.fogEndDistance = 20f;
            RenderSettings.ambientLight = Color.blue;
            RenderSettings.haloStrength = 0.25f;
            RenderSettings.flareStrength = 0.75f;
            RenderSettings.flareFadeSpeed = 4f;
            RenderSettings.skybox = null;
            Assert.IsTrue(RenderSettings.fog);
            Assert.AreEqual(FogMode.Exponential, RenderSettings.fogMode);
            Assert.IsTrue(Color.red.Equals(RenderSettings.fogColor));
            Assert.AreEqual(0.5f, RenderSettings.fogDensity);
            Assert.AreEqual(2f, RenderSettings.fogStartDistance);
            Assert.AreEqual(20f, RenderSettings.fogEndDistance);
            Assert.IsTrue(Color.blue.Equals(RenderSettings.ambientLight));
            Assert.AreEqual(0.25f, RenderSettings.haloStrength);
            Assert.AreEqual(0.75f, RenderSettings.flareStrength);
            Assert.AreEqual(4f, RenderSettings.flareFadeSpeed);
            Assert.IsNull(RenderSettings.skybox);
        }
        finally
        {
            RenderSettings.fog = fog;
            RenderSettings.ambientLight = ambient;
        }
    }

    [TestCase(4)]
    [TestCase(-1)]
    public void AnUndefinedLightmapsModeIsRefused(int mode)
    {
        LightmapSettings.lightmapsMode = LightmapsMode.Directional;
        ArgumentException refused = Assert.Throws<ArgumentException>(() => LightmapSettings.lightmapsMode = (LightmapsMode)mode);
        Assert.AreEqual("Invalid value for lightmapsmode", refused.Message);
        Assert.AreEqual(LightmapsMode.Directional, LightmapSettings.lightmapsMode);
    }

    [Test]
    public void Lightmaps()
    {
        ColorSpace baked = LightmapSettings.bakedColorSpace;
        LightmapSettings.bakedColorSpace = baked == ColorSpace.Gamma ? ColorSpace.Linear : ColorSpace.Gamma;
        Assert.AreEqual(baked, LightmapSettings.bakedColorSpace);
        LightmapData data = new LightmapData();
        data.lightmapAlias = null;
        LightmapSettings.lightmaps = new[] { data, new LightmapData() };
        LightmapData[] read = LightmapSettings.lightmaps;
        Assert.AreEqual(2, read.Length);
        Assert.IsNull(read[0].lightmap);
        NullReferenceException refused =
            Assert.Throws<NullReferenceException>(() => LightmapSettings.lightmaps = new LightmapData[] { data, null });
        Assert.AreEqual("Element 1 is null", refused.Message);
        LightmapSettings.lightmaps = new LightmapData[0];
        Assert.AreEqual(0, LightmapSettings.lightmaps.Length);
        Assert.IsNull(LightmapSettings.lightProbes);
        LightmapSettings.lightProbes = null;
    }

    [Test]
    public void LightProbeCoefficientsAreCheckedFirst()
    {
        LightProbes unbound = new LightProbes();
        ArgumentException refused = Assert.Throws<ArgumentException>(
            () => unbound.GetInterpolatedLightProbe(Vector3.zero, null, new float[9]));
        Assert.AreEqual("Coefficients array must have 9*3 elements", refused.Message);
        Assert.Throws<NullReferenceException>(() => unbound.GetInterpolatedLightProbe(Vector3.zero, null, new float[27]));
        Assert.Throws<NullReferenceException>(() => { int n = unbound.count; });
    }

    [Test]
    public void OcclusionComponents()
    {
        OcclusionArea area = MakeObject("area").AddComponent<OcclusionArea>();
        area.center = new Vector3(1f, 2f, 3f);
        area.size = new Vector3(4f, 5f, 6f);
        Assert.IsTrue(new Vector3(1f, 2f, 3f).Equals(area.center));
        Assert.IsTrue(new Vector3(4f, 5f, 6f).Equals(area.size));
        OcclusionPortal portal = MakeObject("portal").AddComponent<OcclusionPortal>();
        Assert.IsTrue(portal.open);
        portal.open = false;
        Assert.IsFalse(portal.open);
    }

    [Test]
    public void FrustumPlanesAndBoxTests()
    {
        Camera camera = MakeObject("eye").AddComponent<Camera>();
        Plane[] planes = GeometryUtility.FrustumPlanes(camera);
        Assert.AreEqual(6, planes.Length);
        Assert.AreEqual(6, GeometryUtility.FrustumPlanes(Matrix4x4.identity).Length);
        Bounds behind = new Bounds(new Vector3(0f, 0f, -50f), Vector3.one);
        Bounds straddling = new Bounds(new Vector3(0f, 0f, camera.nearClipPlane), Vector3.one);
        Bounds ahead = new Bounds(new Vector3(0f, 0f, 10f), Vector3.one);
        Assert.IsFalse(GeometryUtility.TestPlanesAABB(planes, behind));
        Assert.IsTrue(GeometryUtility.TestPlanesAABB(planes, straddling));
        Assert.IsTrue(GeometryUtility.TestPlanesAABB(planes, ahead));
        // Every plane of a long array takes part, the 40th too.
        Plane[] many = new Plane[40];
        for (int i = 0; i < many.Length; i++)
            many[i] = new Plane(Vector3.up, 100f);
        many[39] = new Plane(Vector3.down, -100f);
        Assert.IsFalse(GeometryUtility.TestPlanesAABB(many, ahead));
    }

    [Test]
    public void ExtractingIntoAShortArrayIsRefused()
    {
        MethodInfo extract = typeof(GeometryUtility).GetMethod("INTERNAL_CALL_Internal_ExtractPlanes",
                                                               BindingFlags.NonPublic | BindingFlags.Static);
        Matrix4x4 m = Matrix4x4.identity;
        TargetInvocationException refused =
            Assert.Throws<TargetInvocationException>(() => extract.Invoke(null, new object[] { new Plane[5], m }));
        Assert.IsInstanceOf<ArgumentException>(refused.InnerException);
        Assert.Throws<TargetInvocationException>(() => extract.Invoke(null, new object[] { null, m }));
        Plane[] longer = new Plane[8];
        extract.Invoke(null, new object[] { longer, m });
        Assert.IsTrue(Vector3.zero.Equals(longer[7].normal), "only the first six are written");
        Assert.IsFalse(Vector3.zero.Equals(longer[0].normal));
    }
}
