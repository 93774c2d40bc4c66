using System;
using KavraEngine;
using KavraTest;
using NUnit.Framework;
using Object = KavraEngine.Object;

public class AddedByType : MonoBehaviour
{
    public static int awakes;
    void Awake() { ++awakes; }
}

[TestFixture]
public class GameObjectTests
{
    [SetUp]
    public void PinCulture() { TestHost.PinInvariantCulture(); }

    [Test]
    public void NewGameObjectsHaveATransformAndTheirName()
    {
        GameObject named = new GameObject("Named");
        GameObject unnamed = new GameObject();
        Assert.AreEqual("Named Transform", TestObjects.Describe(named));
        Assert.AreEqual("New Game Object Transform", TestObjects.Describe(unnamed));
        Object.DestroyImmediate(named);
        Object.DestroyImmediate(unnamed);
    }

    [Test]
    public void AddComponentByTypeMakesScriptsAndEngineComponents()
    {
        GameObject go = new GameObject("Adder");
        AddedByType.awakes = 0;
        // A script class no script asset names gets one made at run time.
        AddedByType script = go.AddComponent<AddedByType>();
        Assert.IsNotNull(script);
        Assert.AreEqual(1, AddedByType.awakes);
        Assert.AreSame(script, go.GetComponent<AddedByType>());
        Assert.AreSame(go, script.gameObject);

        Camera camera = go.AddComponent(typeof(Camera)) as Camera;
        Assert.IsNotNull(camera);
        Assert.AreSame(camera, go.GetComponent<Camera>());
        Assert.AreEqual("Adder Transform AddedByType Camera", TestObjects.Describe(go).Replace("MonoBehaviour", "AddedByType"));
        Object.DestroyImmediate(go);
    }

    [Test]
    public void AddComponentByTypeLogsWhatItCannotAdd()
    {
        GameObject go = new GameObject("Refuser");
        var cases = new[] {
            new { type = typeof(Texture2D), message = "Can't add component because 'Texture2D' is not derived from Component." },
            new { type = typeof(string), message = "Can't add component because class 'String' doesn't exist!" },
            new { type = (Type)null, message = "Can't add component because the type is null." },
        };
        foreach (var c in cases)
        {
            TestLog.Begin();
            Component added = go.AddComponent(c.type);
            TestLog.End();
            Assert.IsNull(added, c.message);
            CollectionAssert.AreEqual(new[] { c.message }, TestLog.Messages());
            CollectionAssert.AreEqual(new[] { 4 }, TestLog.Modes(), c.message);
            CollectionAssert.AreEqual(new[] { go.GetInstanceID() }, TestLog.Contexts(), c.message);
        }
        Assert.AreEqual("Refuser Transform", TestObjects.Describe(go));
        Object.DestroyImmediate(go);
    }

    [Test]
    public void CreatePrimitiveBuildsEachShapeWithItsBuiltinMesh()
    {
        var shapes = new[] {
            new { type = PrimitiveType.Sphere, name = "Sphere" },
            new { type = PrimitiveType.Capsule, name = "Capsule" },
            new { type = PrimitiveType.Cylinder, name = "Cylinder" },
            new { type = PrimitiveType.Cube, name = "Cube" },
            new { type = PrimitiveType.Plane, name = "Plane" },
            new { type = PrimitiveType.Quad, name = "Quad" },
        };
        foreach (var shape in shapes)
        {
            GameObject go = GameObject.CreatePrimitive(shape.type);
            Assert.IsNotNull(go, shape.name);
            Assert.AreEqual(shape.name, go.name);
            // No physics in this player: the shapes come without colliders.
            StringAssert.IsMatch("^" + shape.name + " Transform MeshFilter\\(" + shape.name + " [0-9]+\\) MeshRenderer$",
                                 TestObjects.Describe(go));
            Object.DestroyImmediate(go);
        }
        Assert.IsNull(GameObject.CreatePrimitive((PrimitiveType)6));
        Assert.IsNull(GameObject.CreatePrimitive((PrimitiveType)(-1)));
    }
}
