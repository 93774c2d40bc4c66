using System;
using System.Collections;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

[TestFixture]
public class HandheldTests
{
    [TearDown]
    public void Clean()
    {
        TestLog.End();
        NotificationServices.CancelAllLocalNotifications();
        NotificationServices.ClearLocalNotifications();
    }

    // There is one on-screen keyboard: every keyboard object shows it.
    [Test]
    public void KeyboardObjectsShareTheOneKeyboard()
    {
        Assert.AreEqual(new Rect(0, 0, 0, 0), TouchScreenKeyboard.area);
        TouchScreenKeyboard first = TouchScreenKeyboard.Open("first", TouchScreenKeyboardType.Default, false);
        TouchScreenKeyboard second = TouchScreenKeyboard.Present("second");
        Assert.AreEqual("second", first.text);
        Assert.AreEqual("second", second.text);
        first.text = "typed";
        Assert.AreEqual("typed", second.text);
        Assert.IsTrue(second.active);
        second.active = false;
        Assert.IsFalse(first.active);
    }

    // Shown again after the user finished, the keyboard comes back with its
    // settings but without the text it was opened with.
    [Test]
    public void AFinishedKeyboardReopensWithoutTheOpeningText()
    {
        TouchScreenKeyboard keyboard = TouchScreenKeyboard.Open("abc");
        try
        {
            TestHost.FinishKeyboard("xyz");
            Assert.IsTrue(keyboard.done);
            Assert.IsFalse(keyboard.active);
            Assert.AreEqual("abcxyz", keyboard.text);
            keyboard.active = true;
            Assert.IsTrue(keyboard.active);
            Assert.IsFalse(keyboard.done);
            Assert.AreEqual("", keyboard.text);
        }
        finally
        {
            keyboard.active = false;
        }
        Assert.AreEqual(new Rect(0, 0, 0, 0), TouchScreenKeyboard.area);
    }

    [Test]
    public void MoviesAndTheActivityIndicator()
    {
        TestLog.Begin();
        Assert.IsTrue(Handheld.PlayFullScreenMovie("intro.mp4", new Color(2, -1, 0.5f, 1)));
        Assert.IsTrue(Handheld.PlayFullScreenMovie("", Color.black));
        TestLog.End();
        StringAssert.Contains("Data/Raw/intro.mp4", TestLog.ConsoleText());
        // Colour channels are clamped into bytes; an empty path plays nothing.
        StringAssert.EndsWith("/Data/Raw/intro.mp4 255 0 128 255", TestHost.LastMovie());
        Handheld.StartActivityIndicator();
        Handheld.StartActivityIndicator();
        Handheld.StopActivityIndicator();
        Handheld.StopActivityIndicator();
        Handheld.Vibrate();
    }

    [Test]
    public void LocalNotificationsAreKeptAndReceived()
    {
        Assert.AreEqual(0, NotificationServices.localNotificationCount);
        Assert.AreEqual(0, NotificationServices.ReceivedLocalNotifications.Length);
        foreach (int bad in new[] { -1, 0 })
        {
            KavraException e = Assert.Throws<KavraException>(() => NotificationServices.GetLocalNotification(bad));
            Assert.AreEqual("Index out of bounds.", e.Message);
        }
        NullReferenceException missing = Assert.Throws<NullReferenceException>(() => NotificationServices.ScheduleLocalNotification(null));
        Assert.AreEqual("(null)", missing.Message);

        LocalNotification notification = new LocalNotification();
        notification.alertBody = "wake up";
        notification.applicationIconBadgeNumber = 3;
        DateTime when = new DateTime(2030, 1, 2, 3, 4, 5, DateTimeKind.Utc);
        notification.FireDate = when;
        Assert.AreEqual(when, DateTime.SpecifyKind(notification.FireDate, DateTimeKind.Utc));
        Hashtable info = new Hashtable();
        info["level"] = 4;
        info["name"] = "castle";
        notification.userInfo = info;
        NotificationServices.ScheduleLocalNotification(notification);
        Assert.AreEqual(1, NotificationServices.scheduledLocalNotifications.Length);
        Assert.AreEqual("wake up", NotificationServices.scheduledLocalNotifications[0].alertBody);

        NotificationServices.PresentLocalNotificationNow(notification);
        Assert.AreEqual(1, NotificationServices.localNotificationCount);
        LocalNotification received = NotificationServices.GetLocalNotification(0);
        Assert.AreEqual(3, received.applicationIconBadgeNumber);
        Assert.AreEqual("castle", received.userInfo["name"]);
        Assert.AreEqual(4, Convert.ToInt32(received.userInfo["level"]));

        NotificationServices.CancelLocalNotification(notification);
        Assert.AreEqual(0, NotificationServices.scheduledLocalNotifications.Length);
    }

    [Test]
    public void OlderSettingsFace()
    {
        iPhoneScreenOrientation before = iPhoneSettings.screenOrientation;
        iPhoneSettings.verticalOrientation = before != iPhoneScreenOrientation.Portrait;
        Assert.AreEqual(before, iPhoneSettings.screenOrientation, "verticalOrientation never turns the screen");
        Assert.AreEqual(before == iPhoneScreenOrientation.Portrait, iPhoneSettings.verticalOrientation);

        Assert.AreEqual(SystemInfo.deviceModel, iPhoneSettings.model);
        Assert.AreEqual(0, Input.touchCount);
        Assert.Throws<KavraException>(() => iPhoneInput.GetTouch(0));
        Assert.AreEqual(0, iPhoneInput.CurrentTouches.Length);
        Assert.IsNotNull(iPhoneInput.PendingAccelerationEvents);

        // Location services are switched off on this device: a start fails.
        Assert.IsFalse(iPhoneSettings.locationServiceEnabledByUser);
        iPhoneSettings.StartLocationServiceUpdates();
        Assert.AreEqual(iPhoneLocationServiceStatus.Failed, iPhoneSettings.locationServiceStatus);
        iPhoneSettings.StopLocationServiceUpdates();
        Assert.AreEqual(iPhoneLocationServiceStatus.Failed, iPhoneSettings.locationServiceStatus);
    }

    [Test]
    public void RemoteRegistration()
    {
        Assert.IsNull(NotificationServices.deviceToken);
        Assert.AreEqual(0, NotificationServices.remoteNotificationCount);
        Assert.Throws<KavraException>(() => NotificationServices.GetRemoteNotification(0));
        TestLog.Begin();
        NotificationServices.RegisterForLocalNotificationTypes(LocalNotificationType.Alert | LocalNotificationType.Badge | LocalNotificationType.Sound);
        NotificationServices.RegisterForRemoteNotificationTypes(RemoteNotificationType.Badge | RemoteNotificationType.Sound);
        TestLog.End();
        Assert.AreEqual(1, TestLog.Messages().Length);
        Assert.AreEqual(RemoteNotificationType.Badge | RemoteNotificationType.Sound, NotificationServices.enabledRemoteNotificationTypes);
        NotificationServices.UnregisterForRemoteNotifications();
        Assert.IsNull(NotificationServices.deviceToken);
    }
}
