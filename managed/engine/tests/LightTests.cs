using System;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

// The light bindings on real light components in the light registry.
[TestFixture]
public class LightTests : SceneFixture
{
    Light MakeLight(string name, LightType type)
    {
        Light light = MakeObject(name).AddComponent<Light>();
        light.type = type;
        return light;
    }

    [TestCase(12f, 8f)]
    [TestCase(-1f, 0f)]
    [TestCase(3.5f, 3.5f)]
    public void IntensityIsKeptInZeroToEight(float value, float stored)
    {
        Light light = MakeLight("intensity", LightType.Point);
        light.intensity = value;
        Assert.AreEqual(stored, light.intensity);
    }

    [Test]
    public void RangeIsNeverNegative()
    {
        Light light = MakeLight("range", LightType.Point);
        light.range = -5f;
        Assert.AreEqual(0f, light.range);
        light.range = 7f;
        Assert.AreEqual(7f, light.range);
    }

    [TestCase(3)]
    [TestCase(-1)]
    public void AnUndefinedRenderModeIsRefused(int mode)
    {
        Light light = MakeLight("mode", LightType.Point);
        light.renderMode = LightRenderMode.ForceVertex;
        ArgumentException refused = Assert.Throws<ArgumentException>(() => light.renderMode = (LightRenderMode)mode);
        Assert.AreEqual("Invalid value for renderMode", refused.Message);
        Assert.AreEqual(LightRenderMode.ForceVertex, light.renderMode);
    }

    [Test]
    public void SettingsRoundTrip()
    {
        Light light = MakeLight("settings", LightType.Spot);
        Assert.AreEqual(LightType.Spot, light.type);
        Color c = new Color(0.2f, 0.4f, 0.6f, 0.8f);
        light.color = c;
        Assert.IsTrue(c.Equals(light.color));
        light.shadows = LightShadows.Soft;
        light.shadowStrength = 0.5f;
        light.shadowBias = 0.1f;
        light.shadowSoftness = 2f;
        light.shadowSoftnessFade = 3f;
        light.spotAngle = 45f;
        light.cookieSize = 4f;
        light.alreadyLightmapped = true;
        light.cullingMask = 0x0F;
        Assert.AreEqual(LightShadows.Soft, light.shadows);
        Assert.AreEqual(0.5f, light.shadowStrength);
        Assert.AreEqual(0.1f, light.shadowBias);
        Assert.AreEqual(2f, light.shadowSoftness);
        Assert.AreEqual(3f, light.shadowSoftnessFade);
        Assert.AreEqual(45f, light.spotAngle);
        Assert.AreEqual(4f, light.cookieSize);
        Assert.IsTrue(light.alreadyLightmapped);
        Assert.AreEqual(0x0F, light.cullingMask);
        light.cookie = null;
        light.flare = null;
        Assert.IsNull(light.cookie);
        Assert.IsNull(light.flare);
    }

    [Test]
    public void RetiredSettingsReadFixedValues()
    {
        Light light = MakeLight("retired", LightType.Point);
        light.retiredFloat1 = 5f;
        light.retiredFloat2 = 5f;
        light.retiredFlag = false;
        Assert.AreEqual(0f, light.retiredFloat1);
        Assert.AreEqual(0f, light.retiredFloat2);
        Assert.IsTrue(light.retiredFlag);
    }

    [Test]
    public void GetLightsByTypeAndLayer()
    {
        Light a = MakeLight("a", LightType.Directional);
        Light b = MakeLight("b", LightType.Directional);
        Light point = MakeLight("p", LightType.Point);
        a.cullingMask = 1 << 3;
        b.cullingMask = (1 << 3) | (1 << 31);
        point.cullingMask = -1;
        CollectionAssert.AreEqual(new[] { a, b }, Light.GetLights(LightType.Directional, 3));
        CollectionAssert.AreEqual(new[] { b }, Light.GetLights(LightType.Directional, 31));
        Assert.AreEqual(0, Light.GetLights(LightType.Directional, 4).Length);
        Assert.AreEqual(0, Light.GetLights(LightType.Point, 40).Length);
        Assert.AreEqual(0, Light.GetLights(LightType.Point, -1).Length);
        b.enabled = false;
        CollectionAssert.AreEqual(new[] { a }, Light.GetLights(LightType.Directional, 3));
    }

    [Test]
    public void PixelLightCountIsTheQualityLevels()
    {
        int before = Light.pixelLightCount;
        Light.pixelLightCount = 6;
        Assert.AreEqual(6, Light.pixelLightCount);
        Assert.AreEqual(6, QualitySettings.pixelLightCount);
        Light.pixelLightCount = before;
    }

    [Test]
    public void ProbePositionsAreNotKept()
    {
        LightProbeGroup group = MakeObject("probes").AddComponent<LightProbeGroup>();
        group.probePositions = new[] { Vector3.one, Vector3.up };
        Assert.AreEqual(0, group.probePositions.Length);
    }

    [Test]
    public void ADestroyedLightRaises()
    {
        Light light = MakeLight("dead", LightType.Point);
        KavraEngine.Object.DestroyImmediate(light);
        Assert.Throws<NullReferenceException>(() => { float f = light.intensity; });
        Assert.Throws<NullReferenceException>(() => light.renderMode = (LightRenderMode)7);
    }
}
