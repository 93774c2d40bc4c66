using System;
using System.Reflection;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

[TestFixture]
public class UserAuthorizationTests
{
    // The answer comes from the engine's own dialog, inside the engine assembly.
    static void Reply(bool reply)
    {
        typeof(Application).GetMethod("ReplyToUserAuthorizationRequest", BindingFlags.Static | BindingFlags.NonPublic,
                                      null, new[] { typeof(bool) }, null).Invoke(null, new object[] { reply });
    }

    static UserAuthorization RequestedMode()
    {
        return (UserAuthorization)typeof(Application).GetMethod("GetUserAuthorizationRequestMode", BindingFlags.Static | BindingFlags.NonPublic).Invoke(null, null);
    }

    [TearDown]
    public void Restore() { TestHost.SetUserAuthorization(3); }

    [Test]
    public void GrantedModesNeedNoAnswer()
    {
        Assert.IsTrue(Application.HasUserAuthorization(UserAuthorization.WebCam | UserAuthorization.Microphone));
        AsyncOperation request = Application.RequestUserAuthorization(UserAuthorization.Microphone);
        Assert.IsTrue(request.isDone);
        Assert.AreEqual(1.0f, request.progress);
        Assert.IsFalse(typeof(Application).GetMethod("ReplyToUserAuthorizationRequest", new[] { typeof(bool) }) != null,
                       "game scripts cannot answer for the user");
    }

    [Test]
    public void ARequestWaitsForTheAnswer()
    {
        foreach (bool answer in new[] { true, false })
        {
            TestHost.SetUserAuthorization(0);
            Assert.IsFalse(Application.HasUserAuthorization(UserAuthorization.WebCam));
            AsyncOperation request = Application.RequestUserAuthorization(UserAuthorization.WebCam);
            Assert.IsFalse(request.isDone);
            Assert.AreEqual(UserAuthorization.WebCam, RequestedMode());

            TestLog.Begin();
            AsyncOperation second = Application.RequestUserAuthorization(UserAuthorization.Microphone);
            TestLog.End();
            CollectionAssert.AreEqual(new[] { "A RequestUserAuthorization is already pending." }, TestLog.Messages());
            // The refused request holds no operation.
            NullReferenceException empty = Assert.Throws<NullReferenceException>(() => { bool done = second.isDone; });
            Assert.AreEqual("GetRef", empty.Message);

            Reply(answer);
            Assert.IsTrue(request.isDone);
            Assert.AreEqual(answer, Application.HasUserAuthorization(UserAuthorization.WebCam));
            Assert.IsFalse(Application.HasUserAuthorization(UserAuthorization.Microphone));
            Assert.AreEqual((UserAuthorization)0, RequestedMode());
        }
    }

    // A coroutine that yields the request goes on only once the user answered.
    [Test]
    public void ACoroutineWaitsForTheAnswer()
    {
        TestHost.SetUserAuthorization(0);
        GameObject host = new GameObject("asker");
        try
        {
            AuthorizationAsker asker = host.AddComponent<AuthorizationAsker>();
            asker.StartCoroutine(asker.Ask());
            Assert.AreEqual(1, asker.step);
            TestHost.RunFrames(3);
            Assert.AreEqual(1, asker.step, "no answer yet");
            Reply(true);
            TestHost.RunFrames(1);
            Assert.AreEqual(2, asker.step);
            Assert.IsTrue(asker.granted);
        }
        finally
        {
            KavraEngine.Object.DestroyImmediate(host);
        }
    }
}

public class AuthorizationAsker : MonoBehaviour
{
    public int step;
    public bool granted;
    public System.Collections.IEnumerator Ask()
    {
        step = 1;
        yield return Application.RequestUserAuthorization(UserAuthorization.WebCam);
        granted = Application.HasUserAuthorization(UserAuthorization.WebCam);
        step = 2;
    }
}
