using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Text;
using System.Threading;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

// Fetches a URL in a coroutine that yields the download.
public class YieldingFetcher : MonoBehaviour
{
    public bool resumed;
    public bool doneWhenResumed;
    public string text;
    public int framesWaited;

    public System.Collections.IEnumerator Fetch(string url)
    {
        WWW www = new WWW(url);
        yield return www;
        resumed = true;
        doneWhenResumed = www.isDone;
        text = www.text;
    }

    void Update()
    {
        if (!resumed)
            ++framesWaited;
    }
}

// Scripts' downloads against an HTTP server that the fixture starts on
// 127.0.0.1 (the server script's path comes from the test's environment).
[TestFixture]
public class WWWHttpTests
{
    Process server;
    string root;

    [TestFixtureSetUp]
    public void StartServer()
    {
        var start = new ProcessStartInfo("python3", "-u \"" + Environment.GetEnvironmentVariable("KAVRA_HTTP_TEST_SERVER") + "\"");
        start.UseShellExecute = false;
        start.RedirectStandardOutput = true;
        server = Process.Start(start);
        string[] first = server.StandardOutput.ReadLine().Split(' ');
        root = "http://127.0.0.1:" + first[0];
    }

    [TestFixtureTearDown]
    public void StopServer()
    {
        if (server != null && !server.HasExited)
            server.Kill();
    }

    [TearDown]
    public void StopCapture() { TestLog.End(); }

    static void Wait(WWW www)
    {
        var clock = Stopwatch.StartNew();
        while (!www.isDone)
        {
            Assert.Less(clock.Elapsed.TotalSeconds, 15.0, "the download did not finish");
            Thread.Sleep(10);
        }
    }

    [Test]
    public void GetDecodesWithTheAnsweredCharset()
    {
        using (var www = new WWW(root + "/echo", null, new Dictionary<string, string> { { "X-Custom", "yes" } }))
        {
            Wait(www);
            Assert.IsNull(www.error);
            TestLog.Begin();
            string text = www.text;
            Assert.AreEqual(0, TestLog.Messages().Length, string.Join("|", TestLog.Messages()));
            StringAssert.StartsWith("GET /echo HTTP/1.1\n", text);
            StringAssert.Contains("X-Custom: yes\n", text);
            StringAssert.Contains("X-Kavra-Version: 9.1.7q4\n", text);
            // The charset parameter is quoted and padded: ' "ISO-8859-1" '.
            StringAssert.EndsWith("\n\u00e9", text);
            Dictionary<string, string> headers = www.responseHeaders;
            Assert.AreEqual("HTTP/1.1 200 OK", headers["STATUS"]);
            Assert.AreEqual("kavra-test", headers["X-SERVED-BY"]);
            Assert.AreEqual(www.bytes.Length, www.size);
            Assert.AreEqual(www.size, www.bytesDownloaded);
        }
    }

    [Test]
    public void AnUnknownCharsetIsLoggedAndDecodedAsUtf8()
    {
        using (var www = new WWW(root + "/oddcharset"))
        {
            Wait(www);
            TestLog.Begin();
            Assert.AreEqual("\u00e9", www.text);
            Assert.AreEqual(1, TestLog.Messages().Length);
            StringAssert.Contains("no-such-charset", TestLog.Messages()[0]);
        }
    }

    [Test]
    public void PostSendsTheFormBody()
    {
        var form = new WWWRequestForm();
        form.AddField("a", "1");
        form.AddField("b", "x y");
        using (var www = new WWW(root + "/echo", form))
        {
            Wait(www);
            Assert.IsNull(www.error);
            StringAssert.StartsWith("POST /echo HTTP/1.1\n", www.text);
            StringAssert.Contains("Content-Type: application/x-www-form-urlencoded\n", www.text);
            StringAssert.Contains("\n\na=1&b=x+y\n", www.text);
        }
    }

    [Test]
    public void ResultsBeforeTheEndRaiseAndDisposingTwiceIsHarmless()
    {
        var www = new WWW(root + "/slow");
        Assert.IsFalse(www.isDone);
        Assert.Throws<KavraException>(() => { string unused = www.text; });
        Assert.Throws<KavraException>(() => { var unused = www.responseHeaders; });
        Assert.AreEqual(0, www.bytes.Length);
        www.Dispose();
        www.Dispose();
        var disposed = Assert.Throws<NullReferenceException>(() => { bool unused = www.isDone; });
        Assert.AreEqual("WWW class has already been disposed.", disposed.Message);
    }

    [Test]
    public void FailuresAndRefusedHeaders()
    {
        using (var www = new WWW(root + "/missing"))
        {
            Wait(www);
            Assert.AreEqual("404 Not Found", www.error);
        }
        foreach (var bad in new[] { new Dictionary<string, string> { { "X-A", "1\r\nX-B: 2" } },
                                    new Dictionary<string, string> { { "Bad Name", "1" } } })
            Assert.Throws<ArgumentException>(() => new WWW(root + "/echo", null, bad));
    }

    [Test]
    public void ImagesLoadIntoTextures()
    {
        var source = new Texture2D(4, 2);
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 4; x++)
                source.SetPixel(x, y, Color.red);
        source.Apply();
        string path = System.IO.Path.Combine(System.IO.Path.GetTempPath(), "kavra-www-" + Guid.NewGuid().ToString("N") + ".png");
        System.IO.File.WriteAllBytes(path, source.EncodeToPNG());
        try
        {
            using (var www = new WWW("file://" + path))
            {
                Wait(www);
                Assert.IsNull(www.error);
                Texture2D texture = www.texture;
                Assert.AreEqual(4, texture.width);
                Assert.AreEqual(2, texture.height);
                Assert.AreEqual(Color.red, texture.GetPixel(3, 1));
                var existing = new Texture2D(1, 1);
                www.LoadImageIntoTexture(existing);
                Assert.AreEqual(4, existing.width);
            }
        }
        finally
        {
            System.IO.File.Delete(path);
        }
    }

    [Test]
    public void ACoroutineYieldingADownloadGoesOnOnlyWhenItIsDone()
    {
        GameObject host = new GameObject("fetcher");
        try
        {
            YieldingFetcher fetcher = host.AddComponent<YieldingFetcher>();
            fetcher.StartCoroutine(fetcher.Fetch(root + "/slow"));
            var clock = Stopwatch.StartNew();
            while (!fetcher.resumed)
            {
                Assert.Less(clock.Elapsed.TotalSeconds, 15.0, "the coroutine never went on");
                TestHost.RunFrames(1);
                Thread.Sleep(20);
            }
            Assert.IsTrue(fetcher.doneWhenResumed);
            Assert.AreEqual("late", fetcher.text);
            // The server answers after 2 s: many frames passed in between.
            Assert.Greater(fetcher.framesWaited, 10);
        }
        finally
        {
            KavraEngine.Object.DestroyImmediate(host);
        }
    }

    [Test]
    public void StoppingTheWaitingCoroutineReleasesItsWait()
    {
        GameObject host = new GameObject("fetcher");
        YieldingFetcher fetcher = host.AddComponent<YieldingFetcher>();
        fetcher.StartCoroutine(fetcher.Fetch(root + "/slow"));
        TestHost.RunFrames(2);
        fetcher.StopAllCoroutines();
        TestHost.RunFrames(2);
        Assert.IsFalse(fetcher.resumed);
        // Stopped alone while it waits: it never goes on, and nothing is
        // reported when the download ends.
        TestLog.Begin();
        fetcher.StartCoroutine("Fetch", root + "/slow");
        TestHost.RunFrames(1);
        fetcher.StopCoroutine("Fetch");
        var clock = Stopwatch.StartNew();
        while (clock.Elapsed.TotalSeconds < 2.6)
        {
            TestHost.RunFrames(1);
            Thread.Sleep(20);
        }
        Assert.IsFalse(fetcher.resumed);
        Assert.AreEqual(0, TestLog.Messages().Length, string.Join("|", TestLog.Messages()));
        KavraEngine.Object.DestroyImmediate(host);
        TestHost.RunFrames(1);
    }
}
