using System;
using System.Collections.Generic;
using KavraEngine;
using KavraTest;
using NUnit.Framework;
using Object = KavraEngine.Object;

public class Receiver : MonoBehaviour
{
    public List<string> heard = new List<string>();
    void Ping(string from) { heard.Add(name + "<" + from); }
}

// Components and game objects: owners, searches, tags, layers, activity.
[TestFixture]
public class ComponentTests : SceneFixture
{
    GameObject Make(string name, GameObject parent = null) { return MakeObject(name, parent); }

    [Test]
    public void FindByNameAndPath()
    {
        GameObject root = Make("Root");
        GameObject child = Make("Root", Make("Parent"));
        GameObject deep = Make("Child", root);
        GameObject player = Make("Player");
        GameObject two = Make("2", player);

        Assert.AreSame(root, GameObject.Find("/Root"), "a leading slash finds roots only");
        Assert.AreSame(deep, GameObject.Find("Root/Child"));
        Assert.AreNotSame(GameObject.Find("/Root"), GameObject.Find("Root/Child"));
        Assert.AreSame(child, GameObject.Find("Parent/Root"));
        Assert.IsNull(GameObject.Find("/"));
        Assert.IsNull(GameObject.Find(""));
        Assert.IsNull(GameObject.Find("/Child"));
        // A name that is a prefix of the text: the rest is a path below it.
        Assert.AreSame(two, GameObject.Find("Player2"));

        deep.SetActive(false);
        Assert.IsNull(GameObject.Find("Root/Child"), "inactive game objects are not found");
    }

    [Test]
    public void LayersOutsideTheRangeAreLoggedAndRefused()
    {
        GameObject go = Make("Layered");
        go.layer = 5;
        foreach (int bad in new[] { 32, -1 })
        {
            TestLog.Begin();
            go.layer = bad;
            TestLog.End();
            CollectionAssert.AreEqual(new[] { "A game object can only be in one layer. The layer needs to be in the range [0...31]" },
                                      TestLog.Messages(), "layer " + bad);
            CollectionAssert.AreEqual(new[] { 1 }, TestLog.Modes());
            Assert.AreEqual(5, go.layer);
        }
    }

    [Test]
    public void TagsByName()
    {
        GameObject first = Make("First");
        GameObject second = Make("Second");
        Assert.AreEqual("Untagged", first.tag);
        first.tag = "Player";
        second.transform.tag = "Player";
        Assert.IsTrue(first.CompareTag("Player"));
        Assert.IsTrue(second.transform.CompareTag("Player"));
        Assert.AreEqual("Player", second.tag);

        KavraException unknown = Assert.Throws<KavraException>(() => first.tag = "Nope");
        Assert.AreEqual("Tag: Nope is not defined!", unknown.Message);
        Assert.Throws<KavraException>(() => first.CompareTag("Nope"));

        CollectionAssert.AreEquivalent(new[] { first, second }, GameObject.FindGameObjectsWithTag("Player"));
        Assert.IsNotNull(GameObject.FindWithTag("Player"));
        // Untagged objects are not listed; neither are inactive ones.
        Assert.AreEqual(0, GameObject.FindGameObjectsWithTag("Untagged").Length);
        Assert.IsNull(GameObject.FindGameObjectWithTag("Untagged"));
        first.SetActive(false);
        CollectionAssert.AreEqual(new[] { second }, GameObject.FindGameObjectsWithTag("Player"));
    }

    [Test]
    public void ActiveState()
    {
        GameObject parent = Make("Parent");
        GameObject child = Make("Child", parent);
        parent.SetActive(false);
        Assert.IsFalse(child.activeInHierarchy);
        Assert.IsTrue(child.activeSelf);
        Assert.IsFalse(child.transform.active);
        parent.active = true;
        Assert.IsTrue(child.active);

        parent.SetActiveRecursively(false);
        Assert.IsFalse(child.activeSelf, "the whole subtree takes the flag");
        parent.transform.active = true;
        Assert.IsTrue(parent.activeInHierarchy);
        Assert.IsFalse(child.activeInHierarchy);
    }

    [Test]
    public void OwnerAndTypedAccessors()
    {
        GameObject go = Make("Viewer");
        Camera camera = go.AddComponent<Camera>();
        Assert.AreSame(go, camera.gameObject);
        Assert.AreSame(go.transform, camera.transform);
        Assert.AreSame(camera, go.camera);
        Assert.AreSame(camera, go.transform.camera);
        Assert.IsNull(go.light);
        Assert.IsNull(go.renderer);
        Assert.IsNull(go.GetComponent<Light>());
        Assert.IsFalse(go.isStatic);
        go.isStatic = true;
        Assert.IsFalse(go.isStatic, "static flags are the editor's");

        Object.DestroyImmediate(camera);
        Assert.Throws<NullReferenceException>(() => { GameObject owner = camera.gameObject; });
        Assert.Throws<NullReferenceException>(() => { string tag = camera.tag; });
    }

    [Test]
    public void AddComponentByClassName()
    {
        GameObject go = Make("Named");
        Component first = go.AddComponent("KavraEngine.Camera");
        Assert.IsInstanceOf<Camera>(first);
        Object.DestroyImmediate(first);
        Assert.IsInstanceOf<Camera>(go.AddComponent("Camera"));
        // A script class by name, once the engine has a script for it.
        go.AddComponent<Receiver>();
        Assert.IsInstanceOf<Receiver>(go.AddComponent("Receiver"));

        TestLog.Begin();
        Assert.IsNull(go.AddComponent("Camrea"));
        Assert.IsNull(go.AddComponent("Texture2D"));
        TestLog.End();
        CollectionAssert.AreEqual(new[] { "Can't add component because class 'Camrea' doesn't exist!",
                                          "Can't add component because 'Texture2D' is not derived from Component." },
                                  TestLog.Messages());
        CollectionAssert.AreEqual(new[] { go.GetInstanceID(), go.GetInstanceID() }, TestLog.Contexts());
    }

    [Test]
    public void CloningACloneAppendsTheSuffixAgain()
    {
        GameObject ship = Make("Ship");
        Make("Hull", ship);
        GameObject copy = (GameObject)Object.Instantiate(ship);
        made.Add(copy);
        GameObject copyOfCopy = (GameObject)Object.Instantiate(copy);
        made.Add(copyOfCopy);
        Assert.AreEqual("Ship(Clone)", copy.name);
        Assert.AreEqual("Ship(Clone)(Clone)", copyOfCopy.name);
        Assert.AreEqual("Hull", copyOfCopy.transform.GetChild(0).name, "children keep their names");
    }

    [Test]
    public void ComponentSearchesOnTheOwnerAndBelow()
    {
        GameObject root = Make("Root");
        GameObject first = Make("First", root);
        GameObject deep = Make("Deep", first);
        GameObject second = Make("Second", root);
        Receiver deepReceiver = deep.AddComponent<Receiver>();
        Receiver secondReceiver = second.AddComponent<Receiver>();

        Assert.AreSame(deepReceiver, root.GetComponentInChildren<Receiver>(), "depth first");
        Receiver own = root.AddComponent<Receiver>();
        Assert.AreSame(own, root.transform.GetComponentInChildren(typeof(Receiver)), "the owner first");
        Assert.AreSame(deepReceiver, deep.GetComponentInParent<Receiver>());
        Assert.AreSame(own, first.GetComponentInParent<Receiver>());

        CollectionAssert.AreEqual(new[] { own, deepReceiver, secondReceiver }, root.GetComponentsInChildren<Receiver>());
        CollectionAssert.AreEqual(new[] { deepReceiver, own }, deep.GetComponentsInParent<Receiver>());

        // Inactive game objects: skipped by the searches below, kept by GetComponents.
        first.SetActive(false);
        CollectionAssert.AreEqual(new[] { own, secondReceiver }, root.GetComponentsInChildren<Receiver>());
        Assert.AreEqual(3, root.GetComponentsInChildren<Receiver>(true).Length);
        Assert.AreEqual(1, deepReceiver.GetComponents<Receiver>().Length);
        Assert.AreEqual(2, deepReceiver.GetComponents(typeof(Component)).Length);

        List<Receiver> list = new List<Receiver> { null, null, null, null };
        deepReceiver.GetComponents(list);
        CollectionAssert.AreEqual(new[] { deepReceiver }, list, "the list is refilled, not appended to");
        foreach (TestDelegate call in new TestDelegate[] {
                     () => deepReceiver.GetComponents<Receiver>(null),
                     () => deepReceiver.GetComponents(typeof(Receiver), null),
                     () => deep.GetComponents<Receiver>(null) })
        {
            ArgumentException noList = Assert.Throws<ArgumentException>(call);
            Assert.AreEqual("The results list cannot be null", noList.Message);
        }
        ArgumentException noType = Assert.Throws<ArgumentException>(() => root.GetComponent((Type)null));
        Assert.AreEqual("Type cannot be null.", noType.Message);
    }

    [Test]
    public void MessagesReachScriptsUpAndDown()
    {
        GameObject root = Make("Root");
        GameObject child = Make("Child", root);
        Receiver top = root.AddComponent<Receiver>();
        Receiver below = child.AddComponent<Receiver>();

        TestLog.Begin();
        child.SendMessageUpwards("Ping", "up");
        root.BroadcastMessage("Ping", "down");
        below.SendMessage("Ping", "self");
        root.SendMessage("NoSuchMethod");
        TestLog.End();
        CollectionAssert.AreEqual(new[] { "Root<up", "Root<down" }, top.heard);
        CollectionAssert.AreEqual(new[] { "Child<up", "Child<down", "Child<self" }, below.heard);
        CollectionAssert.IsEmpty(TestLog.Messages(), "a message no script takes is dropped silently");
    }
}
