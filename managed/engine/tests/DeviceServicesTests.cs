using System;
using KavraEngine;
using KavraEngine.SocialPlatforms.GameCenter;
using KavraEngineInternal;
using KavraTest;
using NUnit.Framework;

[TestFixture]
public class DeviceServicesTests
{
    [TearDown]
    public void StopCapture() { TestLog.End(); }

    [Test]
    public void SystemFacts()
    {
        Assert.IsNotEmpty(SystemInfo.operatingSystem);
        Assert.IsNotEmpty(SystemInfo.processorType);
        Assert.That(SystemInfo.processorCount, Is.GreaterThanOrEqualTo(1));
        Assert.That(SystemInfo.systemMemorySize, Is.GreaterThan(0));
        Assert.AreEqual(SystemInfo.systemMemorySize, SystemInfo.systemMemorySize);
        Assert.AreEqual(DeviceType.Handheld, SystemInfo.deviceType);
        Assert.AreEqual(-1, SystemInfo.graphicsPixelFillrate);
        Assert.IsTrue(SystemInfo.supportsVertexPrograms);
        Assert.IsTrue(SystemInfo.supportsAccelerometer);
        Assert.IsTrue(SystemInfo.supportsLocationService);
        Assert.IsNotNull(SystemInfo.deviceModel);
        Assert.IsNotNull(SystemInfo.deviceUniqueIdentifier);
    }

    [Test]
    public void RenderTextureFormatsAreChecked()
    {
        foreach (int bad in new[] { 21, -1, int.MaxValue })
        {
            ArgumentException e = Assert.Throws<ArgumentException>(() => SystemInfo.SupportsRenderTextureFormat((RenderTextureFormat)bad));
            Assert.AreEqual("Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat", e.Message);
        }
        // The last valid format is answered, not refused.
        Assert.DoesNotThrow(() => SystemInfo.SupportsRenderTextureFormat(RenderTextureFormat.BGRA32));
        if (!SystemInfo.supportsRenderTextures)
        {
            Assert.IsFalse(SystemInfo.SupportsRenderTextureFormat(RenderTextureFormat.ARGB32));
            Assert.AreEqual(0, SystemInfo.supportedRenderTargetCount);
        }
    }

    [Test]
    public void TheProfilerIsAbsent()
    {
        TestLog.Begin();
        Profiler.enabled = true;
        Profiler.enableBinaryLog = true;
        Profiler.logFile = "profile.log";
        TestLog.End();
        CollectionAssert.AreEqual(new[] { "Profiler is not supported in this build", "Profiler is not supported in this build",
                                          "Profiler is not supported in this build" },
                                  TestLog.Messages());
        Assert.IsFalse(Profiler.enabled);
        Assert.IsFalse(Profiler.supported);
        Assert.IsNull(Profiler.logFile);
        Profiler.BeginSample("nothing");
        Profiler.EndSample();
        Assert.AreEqual(0u, Profiler.usedHeapSize);
        Assert.That(Profiler.GetTotalReservedMemory(), Is.GreaterThanOrEqualTo(Profiler.GetTotalAllocatedMemory()));
    }

    [Test]
    public void DevelopmentAndEditorHooksDoNothingHarmful()
    {
        KavraException e = Assert.Throws<KavraException>(() => Reproduction.CaptureScreenshot());
        Assert.AreEqual("This method only works with internal development builds.", e.Message);
        RuntimeUndo.RecordObject(null, "nothing");
        RuntimeUndo.RecordObjects(new KavraEngine.Object[0], "nothing");
        RuntimeUndo.SetTransformParent(null, null, "nothing");
        Cursor.SetCursor(null, Vector2.zero, CursorMode.Auto);
    }

    // Reports of an earlier run are read once, oldest first; one whose time no
    // date can hold is skipped, and an identifier never names a file outside
    // the report folder.
    [Test]
    public void CrashReportsOfEarlierRuns()
    {
        TestHost.ClearCrashReports();
        Assert.IsTrue(TestHost.WriteCrashReport("later", 100.0, "second crash"));
        Assert.IsTrue(TestHost.WriteCrashReport("earlier", 50.0, "first crash"));
        Assert.IsTrue(TestHost.WriteCrashReport("far", 1e300, "no date holds this"));
        Assert.IsFalse(TestHost.WriteCrashReport("../outside", 1.0, "x"));
        TestLog.Begin();
        CrashReport[] reports = CrashReport.allReports;
        TestLog.End();
        Assert.AreEqual(2, reports.Length);
        Assert.AreEqual("first crash", reports[0].text);
        Assert.AreEqual(new DateTime(1970, 1, 1, 0, 0, 50, DateTimeKind.Utc), reports[0].time);
        Assert.AreEqual("second crash", CrashReport.newestReport.text);
        Assert.AreEqual(new DateTime(1970, 1, 1, 0, 1, 40, DateTimeKind.Utc), CrashReport.newestReport.time);
        StringAssert.Contains("Crash report far has no valid time", string.Join("\n", TestLog.Messages()));

        Assert.IsTrue(TestHost.WriteCrashReport("after", 10.0, "written after the first read"));
        Assert.AreEqual(2, CrashReport.allReports.Length, "the list is loaded once per run");
        CrashReport.DeleteAll();
        Assert.AreEqual(0, CrashReport.allReports.Length);
        Assert.IsNull(CrashReport.newestReport);
        TestHost.ClearCrashReports();
    }

    // The platform's notifications reach the scripts' events on the next frame.
    [Test]
    public void PlatformNotificationsReachScriptEvents()
    {
        var seen = new System.Collections.Generic.List<string>();
        Display.DisplaysUpdatedDelegate displays = () => seen.Add("displays");
        ADBannerView.BannerWasLoadedDelegate banner = () => seen.Add("banner");
        ADInterstitialAd.InterstitialWasLoadedDelegate interstitial = () => seen.Add("interstitial");
        Display.onDisplaysUpdated += displays;
        ADBannerView.onBannerWasLoaded += banner;
        ADInterstitialAd.onInterstitialWasLoaded += interstitial;
        try
        {
            foreach (int which in new[] { 3, 2, 0 })
                TestHost.RaisePlatformNotification(which);
            Assert.IsEmpty(seen);
            TestHost.RunFrames(2);
        }
        finally
        {
            Display.onDisplaysUpdated -= displays;
            ADBannerView.onBannerWasLoaded -= banner;
            ADInterstitialAd.onInterstitialWasLoaded -= interstitial;
        }
        CollectionAssert.AreEqual(new[] { "displays", "banner", "interstitial" }, seen);
    }

    // A changed display list is made anew before the event fires.
    [Test]
    public void TheDisplayListIsRebuiltWhenItChanges()
    {
        Display before = Display.main;
        Display seenMain = null;
        Display.DisplaysUpdatedDelegate record = () => seenMain = Display.main;
        Display.onDisplaysUpdated += record;
        try
        {
            TestHost.RaisePlatformNotification(0);
            TestHost.RunFrames(1);
        }
        finally
        {
            Display.onDisplaysUpdated -= record;
        }
        Assert.AreEqual(1, Display.displays.Length);
        Assert.AreNotSame(before, Display.main);
        Assert.AreSame(Display.main, seenMain);
        Assert.AreEqual(before.renderingWidth, Display.main.renderingWidth);
    }

    // An empty or missing list leaves the displays alone; a handler added
    // twice is called twice.
    [Test]
    public void DisplayListChanges()
    {
        System.Reflection.MethodInfo recreate = typeof(Display).GetMethod("RecreateDisplayList",
            System.Reflection.BindingFlags.Static | System.Reflection.BindingFlags.NonPublic);
        System.Reflection.MethodInfo fire = typeof(Display).GetMethod("FireDisplaysUpdated",
            System.Reflection.BindingFlags.Static | System.Reflection.BindingFlags.NonPublic);
        Display main = Display.main;
        Display[] list = Display.displays;
        foreach (IntPtr[] handles in new[] { null, new IntPtr[0] })
        {
            recreate.Invoke(null, new object[] { handles });
            Assert.AreSame(list, Display.displays);
            Assert.AreSame(main, Display.main);
        }

        int calls = 0;
        Display.DisplaysUpdatedDelegate count = () => ++calls;
        Display.onDisplaysUpdated += count;
        Display.onDisplaysUpdated += count;
        fire.Invoke(null, null);
        Display.onDisplaysUpdated -= count;
        fire.Invoke(null, null);
        Display.onDisplaysUpdated -= count;
        fire.Invoke(null, null);
        Assert.AreEqual(3, calls);

        recreate.Invoke(null, new object[] { new[] { IntPtr.Zero, new IntPtr(1) } });
        Assert.AreEqual(2, Display.displays.Length);
        Assert.AreSame(Display.displays[0], Display.main);
        recreate.Invoke(null, new object[] { new[] { IntPtr.Zero } });
    }

    [Test]
    public void BannersKeepTheirPlaceButNeverLoad()
    {
        Assert.IsTrue(ADBannerView.IsAvailable(ADBannerView.Type.Banner));
        Assert.IsFalse(ADBannerView.IsAvailable((ADBannerView.Type)2));
        ADBannerView banner = new ADBannerView(ADBannerView.Type.Banner, ADBannerView.Layout.Manual);
        banner.position = new Vector2(0.9f, 0.5f);
        Vector2 right = banner.position;
        banner.position = new Vector2(0.1f, 0.5f);
        Assert.AreEqual(right, banner.position, "only y moves a banner");
        banner.visible = true;
        Assert.IsFalse(banner.loaded);
        Assert.IsFalse(banner.visible);

        // Pixels cross as fractions of the screen.
        ADBannerView centred = new ADBannerView(ADBannerView.Type.Banner, ADBannerView.Layout.BottomCenter);
        Assert.AreEqual(9, (int)centred.layout);
        centred.layout = ADBannerView.Layout.Manual;
        centred.position = new Vector2(0, Screen.height / 2f);
        Assert.AreEqual(Screen.height / 2f, centred.position.y, 0.5f);
        Assert.AreEqual(0f, centred.position.x);
    }

    [Test]
    public void InterstitialAdsAreUnavailable()
    {
        Assert.IsFalse(ADInterstitialAd.IsAvailable);
        TestLog.Begin();
        ADInterstitialAd ad = new ADInterstitialAd();
        TestLog.End();
        StringAssert.Contains("ADInterstitialAd is not available.", TestLog.ConsoleText());
        Assert.IsFalse(ad.loaded);
        ad.ReloadAd();
    }
}
