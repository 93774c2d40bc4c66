using System;
using System.Reflection;
using System.Runtime.Serialization;
using KavraEngine;
using KavraTest;
using NUnit.Framework;
using Object = KavraEngine.Object;

public class ProbeBehaviour : MonoBehaviour {}

[TestFixture]
public class ObjectWrapperTests
{
    static Texture2D NewTexture(string name)
    {
        Texture2D texture = new Texture2D(4, 4);
        texture.name = name;
        return texture;
    }

    // A second wrapper of the object with the given ID, never bound.
    static T UnboundWrapper<T>(int instanceID) where T : Object
    {
        T wrapper = (T)FormatterServices.GetUninitializedObject(typeof(T));
        typeof(Object).GetField("instanceId", BindingFlags.Instance | BindingFlags.NonPublic).SetValue(wrapper, instanceID);
        return wrapper;
    }

    [Test]
    public void DestroyedWrapperIsNullKeepsItsIDAndRaisesOnUse()
    {
        Texture2D texture = NewTexture("Doomed");
        int id = texture.GetInstanceID();
        Assert.Less(id, 0, "objects made at run time have negative IDs");
        Assert.IsTrue(texture);
        Assert.IsFalse(texture == null);

        TestObjects.DestroyNative(id);

        Assert.IsFalse(TestObjects.NativeExists(id));
        Assert.IsTrue(texture == null);
        Assert.IsFalse(texture != null);
        Assert.IsFalse(texture);
        Assert.IsTrue(!texture);
        Assert.IsTrue(texture.Equals(null));
        Assert.AreEqual(id, texture.GetInstanceID());
        Assert.AreEqual(id, texture.GetHashCode());
        Assert.AreEqual("null", texture.ToString());
        Assert.Throws<NullReferenceException>(() => { string n = texture.name; });
        Assert.Throws<NullReferenceException>(() => texture.hideFlags = HideFlags.DontSave);
        // Instantiate checks the reference only; the internal call then raises.
        Assert.Throws<NullReferenceException>(() => Object.Instantiate(texture));
        // Taking no object as null, these do not raise.
        Object.DestroyImmediate(texture);
        Object.DontDestroyOnLoad(texture);
    }

    [Test]
    public void DestroyAtTheEndOfTheFrameKillsTheWrapper()
    {
        Texture2D texture = NewTexture("Later");
        Object.Destroy(texture);
        Assert.IsTrue(texture, "Destroy waits for the frame");
        TestHost.RunFrames(1);
        Assert.IsTrue(texture == null);
        Assert.IsFalse(TestObjects.NativeExists(texture.GetInstanceID()));
    }

    [Test]
    public void EqualityFollowsTheNativeObject()
    {
        Texture2D a = NewTexture("A");
        Texture2D b = NewTexture("B");
        Texture2D sameAsA = UnboundWrapper<Texture2D>(a.GetInstanceID());

        Assert.IsFalse(a == b);
        Assert.IsTrue(a != b);
        Assert.IsTrue(a == sameAsA, "two wrappers of one live object are equal");
        Assert.IsTrue(a.Equals(sameAsA));
        Assert.IsFalse(object.ReferenceEquals(a, sameAsA));
        Assert.IsFalse(TestObjects.IsBound(sameAsA));
        Assert.AreEqual("A", sameAsA.name, "an unbound wrapper resolves by its ID");

        Assert.IsFalse(a.Equals("A"), "a live object does not equal a text");
        Object.DestroyImmediate(a);
        Object.DestroyImmediate(b);
        Assert.IsTrue(a == b, "two destroyed objects are equal");
        Assert.IsTrue(a.Equals("A"), "a text counts as null");
        Assert.IsTrue(sameAsA == null);
    }

    [Test]
    public void ScriptWrapperWhoseHandleWasClearedIsDead()
    {
        ProbeBehaviour first = (ProbeBehaviour)TestObjects.AddScript(typeof(ProbeBehaviour));
        ProbeBehaviour second = (ProbeBehaviour)TestObjects.AddScript(typeof(ProbeBehaviour));
        Assert.IsTrue(first);
        Assert.IsFalse(first == second);

        TestObjects.ReleaseBinding(first);
        TestObjects.ReleaseBinding(second);

        Assert.IsTrue(TestObjects.NativeExists(first.GetInstanceID()), "the script component itself lives on");
        Assert.IsTrue(first == null);
        Assert.IsFalse(first);
        Assert.IsTrue(first == second, "two dead wrappers are equal");
    }

    [Test]
    public void NameHideFlagsAndText()
    {
        Texture2D texture = NewTexture("Ship");
        Assert.AreEqual("Ship", texture.name);
        Assert.AreEqual("Ship (KavraEngine.Texture2D)", texture.ToString());
        texture.name = "Schiff \u00fcber See";
        Assert.AreEqual("Schiff \u00fcber See", texture.name);

        texture.hideFlags = (HideFlags)5;
        Assert.AreEqual(5, (int)texture.hideFlags);
        texture.hideFlags = (HideFlags)31;
        Assert.AreEqual(15, (int)texture.hideFlags, "four bits are kept");
        Object.DestroyImmediate(texture);
    }

    [Test]
    public void InstantiateNamesEveryCopyAfterItsSource()
    {
        Texture2D ship = NewTexture("Ship");
        Object copy = Object.Instantiate(ship);
        Object copyOfCopy = Object.Instantiate(copy);
        Assert.AreEqual("Ship(Clone)", copy.name);
        Assert.AreEqual("Ship(Clone)(Clone)", copyOfCopy.name);
        Assert.IsInstanceOf<Texture2D>(copy);
        Assert.AreNotEqual(ship.GetInstanceID(), copy.GetInstanceID());

        Assert.Throws<ArgumentException>(() => Object.Instantiate(null));
        Assert.Throws<ArgumentException>(() => Object.Instantiate(null, new Vector3(), new Quaternion()));
        Object.DestroyImmediate(copyOfCopy);
        Object.DestroyImmediate(copy);
        Object.DestroyImmediate(ship);
    }

    [Test]
    public void FindReturnsLiveObjectsNewestFirst()
    {
        Texture2D older = NewTexture("Older");
        Texture2D newer = NewTexture("Newer");
        Texture2D[] found = Object.FindObjectsOfType<Texture2D>();
        CollectionAssert.IsOrdered(Array.ConvertAll(found, t => t.GetInstanceID()));
        CollectionAssert.Contains(found, older);
        Assert.AreEqual(newer, Object.FindObjectOfType<Texture2D>(), "the lowest ID is the newest run-time object");

        Object.DestroyImmediate(older);
        Object.DestroyImmediate(newer);
        CollectionAssert.DoesNotContain(Object.FindObjectsOfType(typeof(Texture2D)), older);
        Assert.IsNull(Object.FindObjectOfType(typeof(Sprite)), "nothing of the type: null, no exception");
    }
}
