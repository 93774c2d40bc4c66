using System;
using System.Linq;
using KavraEngine;
using KavraTest;
using NUnit.Framework;
using Object = KavraEngine.Object;

// The test data's resources: data/levels and data/blob (text assets),
// data/prefab (a game object), sprites, sprites/ui/button and spritesheet.
[TestFixture]
public class ResourcesTests
{
    [SetUp]
    public void PinCulture() { TestHost.PinInvariantCulture(); }

    [TearDown]
    public void StopCapture() { TestLog.End(); }

    [Test]
    public void LoadComparesPathsWithoutCase()
    {
        TextAsset lower = Resources.Load<TextAsset>("data/levels");
        Assert.IsNotNull(lower);
        Assert.AreEqual("Levels", lower.name);
        Assert.AreSame(lower, Resources.Load("Data/Levels"));
        Assert.AreSame(lower, Resources.Load("DATA/LEVELS", typeof(TextAsset)));
        Assert.IsNull(Resources.Load("data/levels.txt"), "no extensions");
        Assert.IsNull(Resources.Load("data/nothing"));
        Assert.IsNull(Resources.Load("data/levels", typeof(Texture2D)), "another type gives null");
        Assert.IsNull(Resources.Load("data/prefab", typeof(Transform)), "an asset game object is never active");
        Assert.IsInstanceOf<GameObject>(Resources.Load("data/prefab"));
        Assert.IsNull(Resources.Load<GameObject>("data/levels"));
        NullReferenceException noType = Assert.Throws<NullReferenceException>(() => Resources.Load("data/levels", null));
        Assert.AreEqual("(null)", noType.Message);
    }

    [Test]
    public void TextAssetBytesKeepZeroBytes()
    {
        TextAsset blob = Resources.Load<TextAsset>("data/blob");
        CollectionAssert.AreEqual(new byte[] { (byte)'A', 0, (byte)'B' }, blob.bytes);
        Assert.AreEqual("A", blob.text, "the text ends at the first zero byte");
        Assert.AreEqual("first level\nsecond level", Resources.Load<TextAsset>("data/levels").text);
    }

    [Test]
    public void LoadAllTakesAFolderAndWhatIsBelowIt()
    {
        string[] names = Resources.LoadAll("sprites").Select(o => o.name).ToArray();
        CollectionAssert.AreEquivalent(new[] { "Sprites", "Button" }, names, "not spritesheet");
        Assert.AreEqual(2, Resources.LoadAll<TextAsset>("data").Length);
        Assert.AreEqual(3, Resources.LoadAll("data").Length, "the text assets and the game object");
        Assert.AreEqual(7, Resources.LoadAll("").Length, "everything, the monospaced font among it");
        Assert.AreEqual(0, Resources.LoadAll<Texture2D>("data").Length, "an empty array, not null");
    }

    [Test]
    public void LoadAsyncFinishesWithTheAsset()
    {
        ResourceRequest request = Resources.LoadAsync<TextAsset>("Data/Levels");
        // The loading thread may be slow to get its turn on a busy machine.
        System.Diagnostics.Stopwatch waited = System.Diagnostics.Stopwatch.StartNew();
        while (!request.isDone && waited.Elapsed.TotalSeconds < 30)
            TestHost.RunFrames(1);
        Assert.IsTrue(request.isDone);
        Assert.AreEqual(1.0f, request.progress);
        Assert.AreEqual("Levels", request.asset.name);
    }

    [Test]
    public void BuiltinResourcesAndEditorPaths()
    {
        Assert.IsNull(Resources.LoadAssetAtPath<TextAsset>("Assets/Data/levels.txt"));
        Assert.Throws<NullReferenceException>(() => Resources.GetBuiltinResource(null, "x"));
        Assert.IsNull(Resources.GetBuiltinResource<TextAsset>("no such resource"));
    }

    [Test]
    public void LayerNames()
    {
        Assert.AreEqual("Default", LayerMask.LayerToName(0));
        Assert.AreEqual(4, LayerMask.NameToLayer("Water"));
        Assert.AreEqual(-1, LayerMask.NameToLayer("Lava"));
        Assert.AreEqual((1 << 0) | (1 << 4), LayerMask.MaskFromNames("Default", "Water", "Lava"));
        TestLog.Begin();
        Assert.AreEqual("", LayerMask.LayerToName(32));
        TestLog.End();
        CollectionAssert.AreEqual(new[] { "Layer index out of bounds" }, TestLog.Messages());

        LayerMask mask = 6;
        Assert.AreEqual(6, mask.bits);
        int bits = mask;
        Assert.AreEqual(6, bits);
    }
}
