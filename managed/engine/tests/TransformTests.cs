using System;
using System.Collections.Generic;
using KavraEngine;
using KavraTest;
using NUnit.Framework;
using Object = KavraEngine.Object;

// Detaches its parent's children while the parent is being activated.
public class DetachOnEnable : MonoBehaviour
{
    public static Transform target;
    public static int calls;
    void OnEnable()
    {
        ++calls;
        target.DetachChildren();
    }
}

// Moves its transform in Update, as game scripts do.
public class Mover : MonoBehaviour
{
    void Update()
    {
        Vector3 p;
        p.x = 3.0f;
        p.y = 4.0f;
        p.z = 5.0f;
        transform.position = p;
    }
}

[TestFixture]
public class TransformTests : SceneFixture
{
    Transform Make(string name, Transform parent = null)
    {
        return MakeObject(name, parent != null ? parent.gameObject : null).transform;
    }

    static void AreNear(Vector3 expected, Vector3 actual, string message = null)
    {
        Assert.AreEqual(expected.x, actual.x, 1e-4f, message);
        Assert.AreEqual(expected.y, actual.y, 1e-4f, message);
        Assert.AreEqual(expected.z, actual.z, 1e-4f, message);
    }

    [Test]
    public void GetChildOutsideTheChildrenRaises()
    {
        Transform root = Make("Root");
        Make("A", root);
        Transform last = Make("B", root);
        Assert.AreSame(last, root.GetChild(root.childCount - 1));
        foreach (int index in new[] { -1, 2 })
        {
            KavraException raised = Assert.Throws<KavraException>(() => root.GetChild(index));
            Assert.AreEqual("Transform child out of bounds", raised.Message);
        }
        Assert.AreEqual(2, root.GetChildCount());
    }

    [Test]
    public void ParentingKeepsWorldOrLocalValues()
    {
        Transform parent = Make("Parent");
        parent.position = V(10, 0, 0);
        parent.localScale = V(2, 2, 2);
        Transform child = Make("Child", parent);
        child.localPosition = V(1, 0, 0);
        AreNear(V(12, 0, 0), child.position);
        AreNear(V(2, 2, 2), child.lossyScale);
        AreNear(V(12, 0, 0), parent.TransformPoint(V(1, 0, 0)));
        AreNear(V(1, 0, 0), parent.InverseTransformPoint(12, 0, 0));
        AreNear(V(2, 0, 0), parent.TransformVector(1, 0, 0));
        AreNear(V(1, 0, 0), parent.TransformDirection(V(1, 0, 0)));

        child.parent = null;
        Assert.IsNull(child.parent);
        AreNear(V(12, 0, 0), child.position, "world position kept");
        made.Add(child.gameObject);

        child.SetParent(parent, false);
        AreNear(V(12, 0, 0), child.localPosition, "local values kept");
        Assert.AreSame(parent, child.root);
        Assert.IsTrue(child.IsChildOf(parent));
        Assert.IsTrue(child.IsChildOf(child));
        Assert.Throws<NullReferenceException>(() => child.IsChildOf(null));

        // A transform cannot go below its own child.
        parent.SetParent(child, true);
        Assert.IsNull(parent.parent);
        Assert.AreSame(child, parent.Find("Child"));
    }

    [Test]
    public void SiblingOrderAndPaths()
    {
        Transform root = Make("Root");
        Transform a = Make("A", root);
        Transform b = Make("B", root);
        Transform c = Make("C", b);
        b.SetAsFirstSibling();
        Assert.AreEqual(0, b.GetSiblingIndex());
        Assert.AreEqual(1, a.GetSiblingIndex());
        b.SetSiblingIndex(5);
        Assert.AreEqual(1, b.GetSiblingIndex(), "clamped to the last place");
        Assert.AreSame(c, root.Find("B/C"));
        Assert.AreSame(c, root.FindChild("B/C"));
        Assert.IsNull(root.Find("C"));
    }

    [Test]
    public void RotationsThatCannotTurnChangeNothing()
    {
        Transform t = Make("Still");
        t.position = V(1, 2, 3);
        Quaternion before = t.rotation;
        t.LookAt(V(1, 2, 3));
        t.RotateAroundLocal(V(0, 0, 0), 45.0f);
        Assert.AreEqual(before, t.rotation);

        t.LookAt(V(1, 2, 13));
        AreNear(V(0, 0, 1), t.TransformDirection(0, 0, 1), "already facing +z");
        t.LookAt(V(11, 2, 3));
        AreNear(V(1, 0, 0), t.TransformDirection(0, 0, 1), "now facing +x");
        // Straight up the up vector still turns the forward axis there.
        t.LookAt(V(1, 12, 3));
        AreNear(V(0, 1, 0), t.TransformDirection(0, 0, 1));
    }

    [Test]
    public void ChangedFlagIsSetByEveryChange()
    {
        Transform parent = Make("Parent");
        Transform child = Make("Child", parent);
        parent.hasChanged = false;
        child.hasChanged = false;
        Assert.IsFalse(child.hasChanged);
        parent.localPosition = V(0, 1, 0);
        Assert.IsTrue(parent.hasChanged);
        Assert.IsTrue(child.hasChanged, "children move with their parent");
    }

    [Test]
    public void DetachChildrenKeepsWorldValues()
    {
        Transform parent = Make("Parent");
        parent.position = V(0, 5, 0);
        Transform a = Make("A", parent);
        Transform b = Make("B", parent);
        b.localPosition = V(1, 0, 0);
        parent.DetachChildren();
        made.Add(a.gameObject);
        made.Add(b.gameObject);
        Assert.AreEqual(0, parent.childCount);
        Assert.IsNull(a.parent);
        AreNear(V(1, 5, 0), b.position);
    }

    [Test]
    public void DetachChildrenWhileTheyAreActivatedReturns()
    {
        Transform parent = Make("Parent");
        parent.gameObject.SetActive(false);
        Transform a = Make("A", parent);
        Transform b = Make("B", parent);
        a.gameObject.AddComponent<DetachOnEnable>();
        DetachOnEnable.target = parent;
        DetachOnEnable.calls = 0;

        // Every child refuses to move while it is activated; the call still
        // returns instead of retrying the first child for ever.
        TestLog.Begin();
        parent.gameObject.SetActive(true);
        TestLog.End();
        Assert.AreEqual(1, DetachOnEnable.calls);
        Assert.AreEqual(2, parent.childCount);
        CollectionAssert.AreEqual(new[] { "Cannot change GameObject hierarchy while activating or deactivating the parent.",
                                          "Cannot change GameObject hierarchy while activating or deactivating the parent." },
                                  TestLog.Messages());

        parent.DetachChildren();
        Assert.AreEqual(0, parent.childCount);
        made.Add(a.gameObject);
        made.Add(b.gameObject);
    }

    [Test]
    public void EnumerationEndsEarlyWhenAChildLeaves()
    {
        Transform root = Make("Root");
        Transform a = Make("A", root);
        Make("B", root);
        Make("C", root);
        List<string> seen = new List<string>();
        foreach (Transform child in root)
        {
            seen.Add(child.name);
            if (child == a)
                Object.DestroyImmediate(root.GetChild(2).gameObject);
        }
        CollectionAssert.AreEqual(new[] { "A", "B" }, seen, "the count is read again on every step");

        System.Collections.IEnumerator walk = root.GetEnumerator();
        Assert.Throws<KavraException>(() => { object before = walk.Current; });
        Assert.IsTrue(walk.MoveNext());
        Assert.AreSame(a, walk.Current);
        walk.Reset();
        Assert.IsTrue(walk.MoveNext());
        Assert.AreSame(a, walk.Current);
    }

    [Test]
    public void AnUpdateThatMovesATransformMovesWhatIsDrawn()
    {
        GameObject viewer = new GameObject("Viewer");
        made.Add(viewer);
        viewer.AddComponent<Camera>();
        GameObject cube = GameObject.CreatePrimitive(PrimitiveType.Cube);
        made.Add(cube);
        cube.AddComponent<Mover>();
        TestHost.RunFrames(2);
        float[] world = TestObjects.RendererWorldMatrix(cube.renderer);
        CollectionAssert.AreEqual(new[] { 3.0f, 4.0f, 5.0f, 1.0f }, new[] { world[12], world[13], world[14], world[15] },
                                  "the drawn matrix carries the position the script set");
    }

    [Test]
    public void TranslateAlongOwnOrWorldAxes()
    {
        Transform t = Make("Mover");
        t.rotation = Quaternion.Euler(0, 90, 0);
        t.Translate(V(0, 0, 1));
        AreNear(V(1, 0, 0), t.position, "forward is +x after a quarter turn about y");
        t.Translate(V(0, 0, 1), Space.World);
        AreNear(V(1, 0, 1), t.position);
        t.Translate(0, 0, 1, (Transform)null);
        AreNear(V(1, 0, 2), t.position, "no transform: world axes");

        Transform other = Make("Other");
        other.rotation = Quaternion.Euler(0, -90, 0);
        t.Translate(0, 0, 1, other);
        AreNear(V(0, 0, 2), t.position, "along the other's forward (-x)");
    }

    [Test]
    public void RotateTurnsByDegrees()
    {
        Transform t = Make("Turner");
        t.Rotate(V(0, 1, 0), 90.0f);
        AreNear(V(1, 0, 0), t.forward, "a quarter turn, not a quarter radian");
        t.Rotate(0, 90, 0, Space.World);
        AreNear(V(0, 0, -1), t.forward);
        t.Rotate(V(90, 0, 0));
        AreNear(V(0, -1, 0), t.forward, "pitched down about its own x");
        AreNear(V(-1, 0, 0), t.right);

        Transform orbit = Make("Orbit");
        orbit.position = V(2, 0, 0);
        orbit.RotateAround(V(1, 0, 0), V(0, 1, 0), 180.0f);
        AreNear(V(0, 0, 0), orbit.position, "moved round the point");
        AreNear(V(0, 0, -1), orbit.forward, "and turned with it");
    }

    [Test]
    public void AxesAndEulerAngles()
    {
        Transform t = Make("Axes");
        t.eulerAngles = V(0, 90, 0);
        AreNear(V(0, 90, 0), t.eulerAngles);
        AreNear(V(0, 0, -1), t.right);
        t.forward = V(0, 0, -1);
        AreNear(V(0, 0, -1), t.forward);
        AreNear(V(0, 1, 0), t.up);
        t.up = V(1, 0, 0);
        AreNear(V(1, 0, 0), t.up);
        t.right = V(0, 1, 0);
        AreNear(V(0, 1, 0), t.right);
    }

    [Test]
    public void LookAtADestroyedTargetDoesNothing()
    {
        Transform t = Make("Looker");
        Transform target = Make("Target");
        target.position = V(5, 0, 0);
        t.LookAt(target);
        AreNear(V(1, 0, 0), t.forward);
        Object.DestroyImmediate(target.gameObject);
        Quaternion before = t.rotation;
        t.LookAt(target);
        t.LookAt(target, V(0, 0, 1));
        Assert.AreEqual(before, t.rotation);
    }
}
