using System;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

// Procedural materials made by scripts: no package, so no inputs and no
// outputs, and a player without a substance kit generates nothing.
[TestFixture]
public class ProceduralMaterialTests : SceneFixture
{
    ProceduralMaterial Make()
    {
        ProceduralMaterial m = new ProceduralMaterial();
        made.Add(m);
        return m;
    }

    [Test]
    public void ConstructedWithDefaults()
    {
        ProceduralMaterial m = Make();
        Assert.IsNotNull(m.shader);
        Assert.AreEqual(0, m.GetProceduralPropertyDescriptions().Length);
        Assert.AreEqual(ProceduralCacheSize.None, m.cacheSize);
        Assert.AreEqual(42, m.animationUpdateRate);
        Assert.AreEqual(ProceduralLoadingBehavior.Generate, m.loadingBehavior);
        Assert.IsTrue(m.isLoadTimeGenerated);
        Assert.IsFalse(m.isReadable);
        Assert.AreEqual("", m.preset);
        // Still a material: the material calls reach the same native object.
        m.renderQueue = 2100;
        Assert.AreEqual(2100, m.renderQueue);
    }

    [Test]
    public void UnknownNamesReadNeutralAndAreIgnoredSilently()
    {
        ProceduralMaterial m = Make();
        TestLog.Begin();
        Assert.IsFalse(m.HasProceduralProperty("$outputsize"));
        m.SetProceduralFloat("missing", 3f);
        m.SetProceduralBoolean("missing", true);
        m.SetProceduralVector("missing", new Vector4(1, 2, 3, 4));
        m.SetProceduralColor("missing", Color.red);
        m.SetProceduralEnum("missing", 0);
        m.SetProceduralTexture("missing", null);
        m.CacheProceduralProperty("missing", true);
        Assert.AreEqual(0f, m.GetProceduralFloat("missing"));
        Assert.IsFalse(m.GetProceduralBoolean("missing"));
        Assert.AreEqual(new Vector4(0, 0, 0, 0), m.GetProceduralVector("missing"));
        Assert.AreEqual(new Color(0, 0, 0, 0), m.GetProceduralColor("missing"));
        Assert.AreEqual(-1, m.GetProceduralEnum("missing"));
        Assert.IsNull(m.GetProceduralTexture("missing"));
        Assert.IsFalse(m.IsProceduralPropertyCached("missing"));
        Assert.IsNull(m.GetGeneratedTexture("missing"));
        Assert.AreEqual(0, TestLog.Messages().Length);
    }

    [Test]
    public void RebuildsFinishAtOnceWithNothingGenerated()
    {
        ProceduralMaterial m = Make();
        Assert.IsFalse(ProceduralMaterial.isSupported);
        m.RebuildTextures();
        m.RebuildTexturesImmediately();
        Assert.IsFalse(m.isProcessing);
        TestHost.RunFrames(1);
        Assert.IsFalse(m.isProcessing);
        Assert.AreEqual(0, m.GetGeneratedTextures().Length);
        Assert.IsFalse(m.isCachedDataAvailable);
        ProceduralMaterial.StopRebuilds();
    }

    [Test]
    public void SettingsRoundTrip()
    {
        ProceduralMaterial m = Make();
        m.cacheSize = ProceduralCacheSize.Tiny;
        Assert.AreEqual(ProceduralCacheSize.Tiny, m.cacheSize);
        m.animationUpdateRate = 0;
        Assert.AreEqual(0, m.animationUpdateRate);
        m.isLoadTimeGenerated = false;
        Assert.AreEqual(ProceduralLoadingBehavior.DoNothing, m.loadingBehavior);
        Assert.IsFalse(m.isLoadTimeGenerated);
        m.isReadable = true;
        Assert.IsTrue(m.isReadable);
        ProceduralProcessorUsage usage = ProceduralMaterial.substanceProcessorUsage;
        Assert.AreEqual(ProceduralProcessorUsage.One, usage);
        ProceduralMaterial.substanceProcessorUsage = ProceduralProcessorUsage.All;
        Assert.AreEqual(ProceduralProcessorUsage.All, ProceduralMaterial.substanceProcessorUsage);
        ProceduralMaterial.substanceProcessorUsage = usage;
    }

    [Test]
    public void ARendererCopyIsAProceduralMaterialOfItsOwn()
    {
        ProceduralMaterial m = Make();
        m.name = "Rock";
        m.animationUpdateRate = 7;
        m.isLoadTimeGenerated = false;
        MeshRenderer renderer = MakeObject("holder").AddComponent<MeshRenderer>();
        renderer.sharedMaterial = m;
        Material copy = renderer.material;
        Assert.AreNotEqual(m, copy);
        Assert.IsInstanceOf<ProceduralMaterial>(copy);
        ProceduralMaterial clone = (ProceduralMaterial)copy;
        made.Add(clone);
        Assert.AreEqual("Rock (Instance)", clone.name);
        Assert.AreEqual(7, clone.animationUpdateRate);
        Assert.AreEqual(ProceduralLoadingBehavior.DoNothing, clone.loadingBehavior);
        Assert.AreEqual(m.shader, clone.shader);
        Assert.AreSame(copy, renderer.material);
        clone.RebuildTextures();
        Assert.AreEqual(0, clone.GetGeneratedTextures().Length);
    }

    [Test]
    public void ADestroyedMaterialRaises()
    {
        ProceduralMaterial m = Make();
        KavraEngine.Object.DestroyImmediate(m);
        Assert.Throws<NullReferenceException>(() => m.GetProceduralFloat("x"));
    }
}
