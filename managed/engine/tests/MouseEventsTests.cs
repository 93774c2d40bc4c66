using System;
using System.Collections.Generic;
using System.Reflection;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

public class MouseRecorder : MonoBehaviour
{
    public static readonly List<string> heard = new List<string>();
    void Note(string message) { heard.Add(message + " " + name); }
    void OnMouseDown() { Note("down"); }
    void OnMouseUpAsButton() { Note("upAsButton"); }
    void OnMouseUp() { Note("up"); }
    void OnMouseDrag() { Note("drag"); }
    void OnMouseEnter() { Note("enter"); }
    void OnMouseOver() { Note("over"); }
    void OnMouseExit() { Note("exit"); }
}

// Runs the sender inside the frame, where the button state of the frame is
// still readable, as the player loop does.
public class MouseSenderDriver : MonoBehaviour
{
    public static bool armed;
    public static int mouseUsed;
    static readonly MethodInfo s_Send =
        Type.GetType("KavraEngine.SendMouseEvents, KavraEngine").GetMethod("DoSendMouseEvents", BindingFlags.Static | BindingFlags.NonPublic);
    void Update()
    {
        if (armed)
            s_Send.Invoke(null, new object[] { mouseUsed, 1 });
    }
}

// Per-object mouse messages from the primary touch: GUI elements under a
// camera's GUI layer, and the physics channels through a stand-in raycast.
[TestFixture]
public class MouseEventsTests : SceneFixture
{
    Camera camera;
    float scale;

    // Touch positions are view points from the top left.
    Vector2 left, right, outside;

    [SetUp]
    public void MakeLayer()
    {
        MouseRecorder.heard.Clear();
        camera = MakeObject("camera").AddComponent<Camera>();
        camera.gameObject.AddComponent<GUILayer>();
        camera.gameObject.AddComponent<MouseSenderDriver>();
        MouseSenderDriver.armed = false;
        camera.eventMask = 0;
        int width = Display.main.renderingWidth, height = Display.main.renderingHeight;
        MakeElement("A", new Rect(0, 0, width / 2, height / 2));
        MakeElement("B", new Rect(width / 2, 0, width / 2, height / 2));

        // Learn the view's scale from one tap that hits nothing.
        TestHost.Touch(0, 0, 10, 10);
        TestHost.RunFrames(1);
        scale = Input.mousePosition.x / 10f;
        TestHost.Touch(0, 3, 10, 10);
        TestHost.RunFrames(2);
        left = new Vector2(width * 0.25f / scale, height * 0.75f / scale);
        right = new Vector2(width * 0.75f / scale, height * 0.75f / scale);
        outside = new Vector2(width * 0.5f / scale, height * 0.25f / scale);
        MouseSenderDriver.armed = true;
        Idle();
    }

    [TearDown]
    public void ForgetRaycasts()
    {
        MouseEventRaycasts.physics3D = null;
        MouseEventRaycasts.physics2D = null;
        MouseSenderDriver.armed = false;
    }

    GameObject MakeElement(string name, Rect inset)
    {
        GameObject go = MakeObject(name);
        go.transform.localScale = Vector3.zero;
        go.AddComponent<GUITexture>().pixelInset = inset;
        go.AddComponent<MouseRecorder>();
        return go;
    }

    // One frame with the finger at the point, then the sender's pass.
    List<string> Frame(int phase, Vector2 at, int mouseUsed = 0)
    {
        MouseRecorder.heard.Clear();
        TestHost.Touch(0, phase, at.x, at.y);
        MouseSenderDriver.mouseUsed = mouseUsed;
        TestHost.RunFrames(1);
        return new List<string>(MouseRecorder.heard);
    }

    List<string> Idle(int mouseUsed = 0)
    {
        MouseRecorder.heard.Clear();
        MouseSenderDriver.mouseUsed = mouseUsed;
        TestHost.RunFrames(1);
        return new List<string>(MouseRecorder.heard);
    }

    [Test]
    public void PressAndReleaseOnOneElementIsAButton()
    {
        CollectionAssert.AreEqual(new[] { "down A", "enter A", "over A" }, Frame(0, left));
        CollectionAssert.AreEqual(new[] { "drag A", "over A" }, Idle());
        CollectionAssert.AreEqual(new[] { "upAsButton A", "up A", "over A" }, Frame(3, left));
    }

    [Test]
    public void MovingFromAToBExitsAndEntersInOneFrame()
    {
        Frame(0, left);
        CollectionAssert.AreEqual(new[] { "drag A", "exit A", "enter B", "over B" }, Frame(1, right));
        // Released away from where it went down: up only, and to A.
        CollectionAssert.AreEqual(new[] { "up A", "over B" }, Frame(3, right));
        CollectionAssert.AreEqual(new[] { "exit B" }, Frame(0, outside));
        Frame(3, outside);
    }

    [Test]
    public void WhenTheGUIUsedTheMouseUpComesWithoutUpAsButton()
    {
        Frame(0, left);
        CollectionAssert.AreEqual(new[] { "drag A", "exit A" }, Idle(1));
        CollectionAssert.AreEqual(new[] { "drag A" }, Idle(1));
        CollectionAssert.AreEqual(new[] { "up A" }, Frame(3, left, 1));
    }

    [Test]
    public void PhysicsChannelsAskTheRaycastWithTheCameraMask()
    {
        GameObject target = MakeObject("P");
        target.AddComponent<MouseRecorder>();
        camera.eventMask = ~0;
        camera.cullingMask = 0x0F;
        var asked = new List<string>();
        MouseEventRaycasts.physics3D = (ray, distance, mask) => { asked.Add("3d " + mask + " " + (distance > 1f)); return target; };
        MouseEventRaycasts.physics2D = (ray, distance, mask) => { asked.Add("2d " + mask); return null; };

        CollectionAssert.AreEqual(new[] { "down A", "enter A", "over A", "down P", "enter P", "over P" }, Frame(0, left));
        CollectionAssert.AreEqual(new[] { "3d 11 True", "2d 11" }, asked, "layer 2 never takes part");

        // A miss through a camera that clears with a colour ends the hit.
        camera.clearFlags = CameraClearFlags.SolidColor;
        MouseEventRaycasts.physics3D = (ray, distance, mask) => null;
        CollectionAssert.AreEqual(new[] { "upAsButton A", "up A", "over A", "up P", "exit P" }, Frame(3, left));

        // Without a physics world both channels only miss, and the GUI layer still works.
        MouseEventRaycasts.physics3D = null;
        MouseEventRaycasts.physics2D = null;
        CollectionAssert.AreEqual(new[] { "down B", "exit A", "enter B", "over B" }, Frame(0, right));
        Frame(3, right);
    }
}
