using System;
using System.Reflection;
using System.Runtime.InteropServices;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

[TestFixture]
public class InputTests
{
    [TearDown]
    public void StopCapture() { TestLog.End(); }

    [Test]
    public void KeyCodesOutsideTheTableAreRefused()
    {
        var refused = new Func<int, bool>[] {
            code => Input.GetKey((KeyCode)code), code => Input.GetKeyDown((KeyCode)code), code => Input.GetKeyUp((KeyCode)code) };
        foreach (Func<int, bool> test in refused)
        {
            foreach (int code in new[] { 570, -1, int.MinValue })
            {
                KavraException e = Assert.Throws<KavraException>(() => test(code), "key code " + code);
                Assert.AreEqual("Invalid KeyCode enum.", e.Message);
            }
            Assert.IsFalse(test(0), "no key");
            Assert.IsFalse(test(569), "the last key");
        }
        KavraException unknown = Assert.Throws<KavraException>(() => Input.GetKeyDown("no such key"));
        Assert.AreEqual("Input Key named: no such key is unknown", unknown.Message);
        Assert.IsFalse(Input.GetKey("a"));
    }

    // Buttons whose key code would lie outside the key table read as up
    // instead of reading past it.
    [Test]
    public void MouseButtonsOutsideTheKeyTableAreUp()
    {
        foreach (int button in new[] { -324, -1000, 247, 1000, int.MaxValue, int.MinValue })
        {
            Assert.IsFalse(Input.GetMouseButton(button), "button " + button);
            Assert.IsFalse(Input.GetMouseButtonDown(button), "button " + button);
            Assert.IsFalse(Input.GetMouseButtonUp(button), "button " + button);
        }
        Assert.AreEqual(Input.GetKey(KeyCode.Mouse0), Input.GetMouseButton(0));
    }

    [Test]
    public void AxesAndButtonsOfUnknownNamesReadAsRest()
    {
        Assert.AreEqual(0f, Input.GetAxis("No Such Axis"));
        Assert.AreEqual(0f, Input.GetAxisRaw("No Such Axis"));
        Assert.IsFalse(Input.GetButton("No Such Axis"));
        Assert.IsFalse(Input.GetButtonDown("No Such Axis"));
        Input.ResetInputAxes();
        Assert.IsNotNull(Input.GetJoystickNames());
    }

    [Test]
    public void ATouchOnTheViewReachesScriptsWhole()
    {
        Assert.AreEqual(40, Marshal.SizeOf(typeof(Touch)));
        TestHost.RunFrames(2);
        Assert.AreEqual(0, Input.touchCount);
        Assert.AreEqual(0, Input.touches.Length);
        KavraException none = Assert.Throws<KavraException>(() => Input.GetTouch(0));
        Assert.AreEqual("Index out of bounds.", none.Message);

        TestHost.Touch(3, 0, 10, 20);
        TestHost.RunFrames(1);
        try
        {
            Assert.AreEqual(1, Input.touchCount);
            Touch touch = Input.GetTouch(0);
            Assert.AreEqual(TouchPhase.Began, touch.phase);
            Assert.That(touch.fingerId, Is.InRange(0, 127));
            Assert.AreEqual(new Vector2(10, 20), touch.rawPosition);
            // Pixels from the bottom left, at the view's scale.
            float scale = touch.position.x / 10f;
            Assert.That(scale, Is.GreaterThan(0f));
            Assert.AreEqual(Display.main.renderingHeight - 20f * scale, touch.position.y, 1e-3f);
            Assert.AreEqual(1, touch.tapCount);
            Assert.That(touch.deltaTime, Is.GreaterThanOrEqualTo(0f));
            Assert.AreEqual(touch.fingerId, Input.touches[0].fingerId);
            Assert.Throws<KavraException>(() => Input.GetTouch(1));
            Assert.Throws<KavraException>(() => Input.GetTouch(-1));

            TestHost.Touch(3, 1, 15, 20);
            TestHost.RunFrames(1);
            touch = Input.GetTouch(0);
            Assert.AreEqual(TouchPhase.Moved, touch.phase);
            Assert.AreEqual(new Vector2(5, 0), touch.deltaPosition);
        }
        finally
        {
            TestHost.Touch(3, 3, 15, 20);
            TestHost.RunFrames(2);
        }
        Assert.AreEqual(0, Input.touchCount);
    }

    [Test]
    public void AccelerationEventsAreBoundsChecked()
    {
        Assert.AreEqual(16, Marshal.SizeOf(typeof(AccelerationEvent)));
        int count = Input.accelerationEventCount;
        Assert.AreEqual(count, Input.accelerationEvents.Length);
        KavraException e = Assert.Throws<KavraException>(() => Input.GetAccelerationEvent(count));
        Assert.AreEqual("Index out of bounds.", e.Message);
        Assert.Throws<KavraException>(() => Input.GetAccelerationEvent(-1));
    }

    [Test]
    public void SensorsAreMadeOnceAndShareOneDevice()
    {
        Assert.AreSame(Input.gyro, Input.gyro);
        Assert.AreSame(Input.location, Input.location);
        Assert.AreSame(Input.compass, Input.compass);

        // The index is carried but there is one gyroscope.
        ConstructorInfo make = typeof(Gyroscope).GetConstructor(BindingFlags.Instance | BindingFlags.NonPublic, null,
                                                                new[] { typeof(int) }, null);
        Gyroscope other = (Gyroscope)make.Invoke(new object[] { 5 });
        Assert.AreEqual(Input.gyro.attitude, other.attitude);
        Assert.AreEqual(Input.gyro.gravity, other.gravity);
        Assert.AreEqual(Input.gyro.enabled, other.enabled);
        Assert.AreEqual(Input.isGyroAvailable, SystemInfo.supportsGyroscope);
    }

    [Test]
    public void LastLocationBeforeStartWarnsAndReturnsTheStoredData()
    {
        Input.location.Stop();
        Assert.AreNotEqual(LocationServiceStatus.Running, Input.location.status);
        TestLog.Begin();
        LocationInfo data = Input.location.lastData;
        TestLog.End();
        StringAssert.Contains("Location service updates are not enabled. Check Handheld.locationServiceStatus before " +
                              "querying last location.", TestLog.ConsoleText());
        Assert.AreEqual(0.0, data.timestamp);
    }
}
