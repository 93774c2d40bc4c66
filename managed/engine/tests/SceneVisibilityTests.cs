using System.Collections.Generic;
using KavraEngine;
using KavraTest;
using NUnit.Framework;
using Object = KavraEngine.Object;

// Destroys renderers (its own and others) from inside the visibility
// notifications that the frame sends while it walks the scene nodes.
public class VanishWhenUnseen : MonoBehaviour
{
    public static int unseen;
    public static int seen;
    public static readonly List<Renderer> alsoDestroy = new List<Renderer>();

    void OnBecameVisible()
    {
        seen++;
    }

    void OnBecameInvisible()
    {
        unseen++;
        foreach (Renderer r in alsoDestroy)
            if (r != null)
                Object.DestroyImmediate(r);
        alsoDestroy.Clear();
        Renderer own = GetComponent<Renderer>();
        if (own != null)
            Object.DestroyImmediate(own);
    }
}

// The scene node registry as scripts meet it through the frame.
[TestFixture]
public class SceneVisibilityTests : SceneFixture
{
    Mesh quad;

    [SetUp]
    public void MakeQuad()
    {
        quad = new Mesh();
        made.Add(quad);
        quad.vertices = new[] { V(-0.5f, -0.5f, 0), V(0.5f, -0.5f, 0), V(0.5f, 0.5f, 0), V(-0.5f, 0.5f, 0) };
        quad.triangles = new[] { 0, 1, 2, 0, 2, 3 };
    }

    Renderer MakeQuadObject(string name, float x, bool vanishes)
    {
        GameObject go = MakeObject(name);
        go.transform.position = V(x, 0, 6);
        go.AddComponent<MeshFilter>().sharedMesh = quad;
        Renderer r = go.AddComponent<MeshRenderer>();
        if (vanishes)
            go.AddComponent<VanishWhenUnseen>();
        return r;
    }

    [Test]
    public void RenderersDestroyedInsideOnBecameInvisibleLeaveTheSceneCleanly()
    {
        VanishWhenUnseen.unseen = VanishWhenUnseen.seen = 0;
        Camera camera = MakeObject("eye").AddComponent<Camera>();
        camera.transform.position = V(0, 0, 0);
        List<Renderer> renderers = new List<Renderer>();
        for (int i = 0; i < 8; i++)
            renderers.Add(MakeQuadObject("quad " + i, -1.75f + 0.5f * i, i % 3 == 0));
        // The first vanishing quad takes two plain ones (one of them the
        // last node, which must still move) with it.
        VanishWhenUnseen.alsoDestroy.Add(renderers[7]);
        VanishWhenUnseen.alsoDestroy.Add(renderers[4]);

        TestLog.Begin();
        TestHost.RunFrames(2);
        Assert.AreEqual(3, VanishWhenUnseen.seen);
        foreach (Renderer r in renderers)
            Assert.IsTrue(r.isVisible, r.name);

        camera.transform.position = V(0, 0, 20); // everything behind the camera now
        TestHost.RunFrames(3);
        TestLog.End();
        Assert.IsEmpty(TestLog.Messages());
        Assert.AreEqual(3, VanishWhenUnseen.unseen, "each vanishing quad heard it once");
        int left = 0;
        foreach (Renderer r in renderers)
            if (r != null)
            {
                left++;
                Assert.IsFalse(r.isVisible, r.name);
            }
        Assert.AreEqual(3, left, "quads 1, 2 and 5 keep their renderers");

        // The scene keeps working: the ones left come back into view.
        camera.transform.position = V(0, 0, 0);
        TestHost.RunFrames(2);
        foreach (Renderer r in renderers)
            if (r != null)
                Assert.IsTrue(r.isVisible, r.name);
    }
}
