using System;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

// LOD groups: the level list a script sets, its refusals, forcing a level and
// the bounds taken from the renderers.
[TestFixture]
public class LODGroupTests : SceneFixture
{
    LODGroup MakeGroup()
    {
        return MakeObject("group").AddComponent<LODGroup>();
    }

    static LODLevel[] Levels(params float[] heights)
    {
        LODLevel[] levels = new LODLevel[heights.Length];
        for (int i = 0; i < heights.Length; i++)
            levels[i] = new LODLevel(heights[i], new Renderer[0]);
        return levels;
    }

    [Test]
    public void StrictlyFallingHeightsAreTaken()
    {
        LODGroup group = MakeGroup();
        group.SetLODS(Levels(0.6f, 0.3f, 0.1f));
        Assert.AreEqual(3, group.lodCount);
    }

    [TestCase(new float[] { 0.5f, 0.5f })]
    [TestCase(new float[] { 0.2f, 0.4f })]
    [TestCase(new float[] { -1f, -3f })]
    [TestCase(new float[] { 1.7f, 1f })]
    public void OtherHeightsAreRefusedAndTheLevelsStay(float[] heights)
    {
        LODGroup group = MakeGroup();
        group.SetLODS(Levels(0.6f, 0.3f, 0.1f));
        TestLog.Begin();
        group.SetLODS(Levels(heights));
        TestLog.End();
        CollectionAssert.AreEqual(new[] { "SetLODs: Attempting to set LOD where the screen relative size is greater then or equal to a higher detail LOD level." },
                                  TestLog.Messages());
        Assert.AreEqual(3, group.lodCount);
    }

    [Test]
    public void MoreThanEightLevelsAreCut()
    {
        LODGroup group = MakeGroup();
        TestLog.Begin();
        group.SetLODS(Levels(0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0.05f));
        TestLog.End();
        CollectionAssert.AreEqual(new[] { "SetLODs: Attempting to set more then the maximum number of LODS (8) clamping" },
                                  TestLog.Messages());
        Assert.AreEqual(8, group.lodCount);
        TestLog.Begin();
        group.SetLODS(Levels(0.3f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f));
        TestLog.End();
        Assert.AreEqual(2, TestLog.Messages().Length, "the clamping warning, then the order error");
        Assert.AreEqual(8, group.lodCount);
    }

    [Test]
    public void ForcingALevelOutsideTheListIsReported()
    {
        LODGroup group = MakeGroup();
        group.SetLODS(Levels(0.6f, 0.3f));
        TestLog.Begin();
        group.ForceLOD(1);
        group.ForceLOD(-1);
        group.ForceLOD(2);
        TestLog.End();
        CollectionAssert.AreEqual(new[] { "SetLODs: Attempting to force a LOD outside the number available LODs" },
                                  TestLog.Messages());
    }

    [Test]
    public void BoundsComeFromTheRenderers()
    {
        LODGroup group = MakeGroup();
        group.transform.position = new Vector3(10f, 0f, 0f);
        GameObject cube = GameObject.CreatePrimitive(PrimitiveType.Cube);
        made.Add(cube);
        cube.transform.position = new Vector3(12f, 1f, 0f);
        cube.transform.localScale = new Vector3(4f, 1f, 1f);
        group.SetLODS(new[] { new LODLevel(0.5f, new Renderer[] { cube.GetComponent<Renderer>(), null }) });
        Assert.AreEqual(1, group.lodCount);
        Vector3 point = group.localReferencePoint;
        Assert.AreEqual(2f, point.x, 1e-5);
        Assert.AreEqual(1f, point.y, 1e-5);
        Assert.AreEqual(4f, group.size, 1e-5);
    }

    [Test]
    public void SettingsRoundTrip()
    {
        LODGroup group = MakeGroup();
        group.localReferencePoint = new Vector3(1f, 2f, 3f);
        group.size = 5f;
        group.enabled = false;
        Assert.IsTrue(new Vector3(1f, 2f, 3f).Equals(group.localReferencePoint));
        Assert.AreEqual(5f, group.size);
        Assert.IsFalse(group.enabled);
        group.RecalculateBounds();
        Assert.AreEqual(5f, group.size, "no renderers: nothing to measure");
    }
}
