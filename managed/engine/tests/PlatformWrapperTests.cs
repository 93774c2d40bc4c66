using System;
using System.Reflection;
using System.Runtime.CompilerServices;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

[TestFixture]
public class PlatformWrapperTests
{
    [TearDown]
    public void Reset()
    {
        TestLog.End();
        TestHost.FakeNativeUnhandledHandler(false);
    }

    static double SentSeconds(LocalNotification notification)
    {
        return (double)typeof(LocalNotification).GetMethod("GetFireDate", BindingFlags.Instance | BindingFlags.NonPublic)
            .Invoke(notification, null);
    }

    // Fire dates cross as seconds since 1 January 2001, universal time.
    [TestCase(0, 0.0)]
    [TestCase(1500, 1.5)]
    [TestCase(-86400000, -86400.0)]
    public void FireDatesAreSecondsSinceTheReferenceDate(long milliseconds, double seconds)
    {
        DateTime when = new DateTime(2001, 1, 1, 0, 0, 0, DateTimeKind.Utc).AddMilliseconds(milliseconds);
        LocalNotification notification = new LocalNotification();
        notification.FireDate = when;
        Assert.AreEqual(seconds, SentSeconds(notification));
        Assert.AreEqual(when.Ticks, notification.FireDate.Ticks);
    }

    [Test]
    public void ALocalFireDateIsSentAsUniversalTime()
    {
        DateTime local = new DateTime(2020, 6, 1, 12, 0, 0, DateTimeKind.Local);
        LocalNotification notification = new LocalNotification();
        notification.FireDate = local;
        Assert.AreEqual(local.ToUniversalTime().Ticks, notification.FireDate.Ticks);
    }

    static void RaiseUnhandled(object exceptionObject)
    {
        Type handler = typeof(Debug).Assembly.GetType("KavraEngine.UnhandledExceptionHandler");
        handler.GetMethod("HandleUnhandledException", BindingFlags.Static | BindingFlags.NonPublic)
            .Invoke(null, new object[] { null, new UnhandledExceptionEventArgs(exceptionObject, true) });
    }

    // The chain is logged as errors, outermost first, then the native end runs.
    [Test]
    public void UnhandledExceptionsAreLoggedThenHandedToTheNativeEnd()
    {
        TestHost.FakeNativeUnhandledHandler(true);
        TestLog.Begin();
        RaiseUnhandled(new InvalidOperationException("outer", new ArgumentException("middle", new Exception("inner"))));
        TestLog.End();
        string[] lines = TestLog.Messages();
        Assert.AreEqual(3, lines.Length);
        StringAssert.StartsWith("Unhandled Exception: System.InvalidOperationException: outer", lines[0]);
        StringAssert.StartsWith("Inner Exception: System.ArgumentException: middle", lines[1]);
        StringAssert.StartsWith("Inner Exception: System.Exception: inner", lines[2]);
        Assert.AreEqual(1, TestHost.NativeUnhandledHandlerCalls());

        TestLog.Begin();
        RaiseUnhandled("not an exception");
        TestLog.End();
        Assert.AreEqual(0, TestLog.Messages().Length);
        Assert.AreEqual(2, TestHost.NativeUnhandledHandlerCalls());
    }

    [MethodImpl(MethodImplOptions.NoInlining)]
    static void WrapTwice(IntPtr error)
    {
        iPhone.NSError first = iPhone.NSError.CreateNSError(error);
        iPhone.NSError second = iPhone.NSError.CreateNSError(error);
        Assert.AreEqual(3, TestHost.PlatformObjectReferences(error), "one retain per wrapper");
        Assert.AreEqual(-7, first.code);
        Assert.AreEqual("disk full", second.localizedDescription);
        Assert.AreEqual("no space left", first.localizedFailureReason);
    }

    [MethodImpl(MethodImplOptions.NoInlining)]
    static void WrapNotification(IntPtr notification)
    {
        Assert.AreEqual("didBecomeActive", iPhone.NSNotification.CreateNSNotification(notification).name);
    }

    // Each wrapper holds one reference of the native object until finalized.
    [Test]
    public void PlatformObjectWrappersHoldOneReferenceEach()
    {
        Assert.IsNull(iPhone.NSError.CreateNSError(IntPtr.Zero));
        Assert.IsNull(iPhone.NSNotification.CreateNSNotification(IntPtr.Zero));
        IntPtr error = TestHost.CreatePlatformError(-7, "disk full", "no space left");
        IntPtr notification = TestHost.CreatePlatformNotification("didBecomeActive");
        WrapTwice(error);
        WrapNotification(notification);
        for (int i = 0; i < 10 && TestHost.PlatformObjectReferences(error) != 1; i++)
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }
        Assert.AreEqual(1, TestHost.PlatformObjectReferences(error), "both released after collection");
        Assert.AreEqual(1, TestHost.PlatformObjectReferences(notification));
    }

    class Handle : TrackedNativeReference
    {
        public Handle(long pointer)
        {
            typeof(TrackedNativeReference).GetField("m_Ptr", BindingFlags.Instance | BindingFlags.NonPublic)
                .SetValue(this, new IntPtr(pointer));
        }
    }

    [Test]
    public void TrackedReferencesCompareByPointer()
    {
        Handle none = new Handle(0);
        Assert.IsTrue(none == null);
        Assert.IsTrue(null == none);
        Assert.IsFalse(none);
        Handle a = new Handle(0x1234), b = new Handle(0x1234);
        Assert.IsTrue(a);
        Assert.IsTrue(a == b);
        Assert.IsTrue(a.Equals(b));
        Assert.AreEqual(a.GetHashCode(), b.GetHashCode());
        Assert.IsTrue(a != new Handle(0x1235));
        Assert.IsFalse(a.Equals("text"));

        Assert.AreEqual(new ParameterDefaultValueAttribute("x"), new ParameterDefaultValueAttribute("x"));
        Assert.AreEqual(new ParameterDefaultValueAttribute(null), new ParameterDefaultValueAttribute(null));
        Assert.AreNotEqual(new ParameterDefaultValueAttribute(null), new ParameterDefaultValueAttribute("x"));
        Assert.AreNotEqual(new ParameterDefaultValueAttribute("x"), new ParameterDefaultValueAttribute(null));
    }
}
