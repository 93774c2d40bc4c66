using System.Collections.Generic;
using KavraEngine;
using KavraTest;
using NUnit.Framework;
using Object = KavraEngine.Object;

// Fixtures that build small scenes: the root game objects a test makes are
// destroyed after it, with everything below them.
public abstract class SceneFixture
{
    protected readonly List<Object> made = new List<Object>();

    [SetUp]
    public void PinCulture() { TestHost.PinInvariantCulture(); }

    [TearDown]
    public void DestroyMade()
    {
        TestLog.End();
        foreach (Object o in made)
            Object.DestroyImmediate(o);
        made.Clear();
    }

    // A game object below the parent (keeping its local values), or a root.
    protected GameObject MakeObject(string name, GameObject parent = null)
    {
        GameObject go = new GameObject(name);
        if (parent != null)
            go.transform.SetParent(parent.transform, false);
        else
            made.Add(go);
        return go;
    }

    protected static Vector3 V(float x, float y, float z)
    {
        Vector3 v;
        v.x = x;
        v.y = y;
        v.z = z;
        return v;
    }
}
