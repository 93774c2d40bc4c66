using System;
using System.Collections.Generic;
using System.Reflection;
using KavraEngine;
using KavraEngine.SocialPlatforms;
using KavraEngine.SocialPlatforms.GameCenter;
using KavraEngine.SocialPlatforms.Impl;
using KavraTest;
using NUnit.Framework;

[TestFixture]
public class SocialTests
{
    [TearDown]
    public void Reset()
    {
        TestLog.End();
        Social.Active = null;
    }

    static object CallPlatform(string method, params object[] arguments)
    {
        return typeof(GameCenterPlatform).GetMethod(method, BindingFlags.Static | BindingFlags.NonPublic).Invoke(null, arguments);
    }

    [Test]
    public void TheActivePlatformIsGameCenterUntilChosen()
    {
        ISocialPlatform first = Social.Active;
        Assert.IsInstanceOf<GameCenterPlatform>(first);
        Assert.AreSame(first, Social.Active);
        Social.Active = null;
        Assert.IsInstanceOf<GameCenterPlatform>(Social.Active);
        Assert.AreNotSame(first, Social.Active);
        LocalSocialPlatform offline = new LocalSocialPlatform();
        Social.Active = offline;
        Assert.AreSame(offline, Social.Active);
    }

    [Test]
    public void FreshDataObjects()
    {
        Leaderboard board = new Leaderboard();
        Assert.AreEqual(1, board.range.from);
        Assert.AreEqual(10, board.range.count);
        Assert.AreEqual(UserScope.Global, board.userScope);
        Assert.AreEqual(TimeScope.AllTime, board.timeScope);
        Assert.AreEqual(0, board.scores.Length);
        Assert.AreEqual(0, board.GetUserFilter().Length);
        Score score = new Score("board", 12);
        Assert.AreEqual(-1, score.rank);
        Assert.AreEqual("", score.formattedValue);
        Assert.AreEqual(DateTime.MinValue, new Achievement("first", 10).lastReportedDate);
        TestLog.Begin();
        Assert.IsNotNull(new UserProfile("Bo", "G:3", true).image);
        TestLog.End();
        Assert.AreEqual(0, TestLog.Messages().Length);
        Assert.IsNotNull(new LocalUser().friends);
        Assert.AreEqual(0, new LocalUser().friends.Length);
    }

    // Game Center records: the low word of a score is unsigned, dates count
    // seconds from 1970.
    [Test]
    public void GameCenterRecordsConvert()
    {
        GcScoreData record = new GcScoreData();
        record.m_Category = "board";
        record.m_ValueHigh = 0;
        record.m_ValueLow = -1;
        record.m_PlayerID = "G:2";
        Score score = record.ToScore();
        Assert.AreEqual(4294967295L, score.value);
        Assert.AreEqual("board", score.leaderboardID);
        Assert.AreEqual("G:2", score.userID);
        record.m_ValueHigh = 1;
        record.m_ValueLow = 2;
        Assert.AreEqual((1L << 32) + 2, record.ToScore().value);
        Assert.AreEqual(new DateTime(1970, 1, 1), new GcAchievementData().ToAchievement().lastReportedDate);
    }

    // Without Game Center every request fails at once; the local user exists
    // as soon as it is asked for.
    [Test]
    public void GameCenterWhileUnavailable()
    {
        TestHost.SetGameCenter(false, "", "");
        ILocalUser user = Social.localUser;
        Assert.IsNotNull(user);
        bool? signedIn = null;
        user.Authenticate(ok => signedIn = ok);
        Assert.AreEqual(false, signedIn, "the answer comes during the call");
        Assert.IsFalse(user.authenticated);
        Assert.AreEqual(76, user.image.width, "the blank player picture");

        int achievements = -1;
        TestLog.Begin();
        Social.LoadAchievements(list => achievements = list.Length);
        TestLog.End();
        Assert.AreEqual(0, achievements);
        Assert.AreEqual(1, TestLog.Messages().Length);
        bool? reported = null;
        Social.ReportScore(5, "board", ok => reported = ok);
        Assert.AreEqual(false, reported);
        TestLog.Begin();
        Social.ReportScore(5, "board", null);
        Social.LoadScores("board", null);
        TestLog.End();
        Assert.AreEqual(2, TestLog.Messages().Length, "refused without a callback: only logged");
        Assert.IsFalse(Social.CreateLeaderboard().loading);
    }

    // Answers of the engine arrive by name, some only on a later frame; every
    // answer of a kind reaches the callback of the latest request.
    [Test]
    public void GameCenterSignedIn()
    {
        TestHost.SetGameCenter(true, "Ada", "G:1");
        try
        {
            var answers = new List<string>();
            Social.localUser.Authenticate(ok => answers.Add("signed in " + ok));
            TestHost.RunFrames(2);
            CollectionAssert.IsEmpty(answers, "sign-in waits for the player");
            TestHost.CompleteGameCenterSignIn(true);
            TestHost.RunFrames(2);
            CollectionAssert.AreEqual(new[] { "signed in True" }, answers);
            Assert.IsTrue(Social.localUser.authenticated);
            Assert.AreEqual("G:1", Social.localUser.id);
            Assert.AreEqual("Ada", Social.localUser.userName);

            answers.Clear();
            Social.ReportScore(10, "board", ok => answers.Add("first " + ok));
            Social.ReportScore(20, "board", ok => answers.Add("second " + ok));
            TestHost.RunFrames(4);
            CollectionAssert.AreEqual(new[] { "second True", "second True" }, answers);

            // This device has no boards: a leaderboard load answers false a
            // frame later, and a board never loaded is not loading.
            answers.Clear();
            ILeaderboard board = Social.CreateLeaderboard();
            Assert.IsFalse(board.loading);
            board.id = "board";
            board.LoadScores(ok => answers.Add("board " + ok));
            TestHost.RunFrames(2);
            CollectionAssert.AreEqual(new[] { "board False" }, answers);

            // Receiving arrays: bad indexes are logged, never thrown.
            TestLog.Begin();
            CallPlatform("ClearFriends", 1);
            GcUserProfileData friend = new GcUserProfileData();
            friend.userName = "Bo";
            friend.userID = "G:3";
            friend.isFriend = 1;
            CallPlatform("SetFriends", friend, 0);
            CallPlatform("SetFriendImage", null, 1);
            CallPlatform("SetFriends", friend, -1);
            CallPlatform("ClearAchievementDescriptions", 1);
            CallPlatform("SetAchievementDescription", new GcAchievementDescriptionData(), 5);
            CallPlatform("SetAchievementDescriptionImage", null, 5);
            TestLog.End();
            Assert.AreEqual(5, TestLog.Messages().Length);
            CallPlatform("ClearFriends", 1);
            CallPlatform("TriggerFriendsCallbackWrapper", 1);
            Assert.AreEqual(1, Social.localUser.friends.Length);
            Assert.AreEqual("Bo", Social.localUser.friends[0].userName, "a same-size clear keeps the entries");
            Assert.IsTrue(Social.localUser.friends[0].isFriend);
        }
        finally
        {
            TestHost.SetGameCenter(false, "", "");
        }
    }

    static long[] Values(IScore[] scores)
    {
        long[] values = new long[scores.Length];
        for (int i = 0; i < scores.Length; i++)
            values[i] = scores[i].value;
        return values;
    }

    static int[] Ranks(IScore[] scores)
    {
        int[] ranks = new int[scores.Length];
        for (int i = 0; i < scores.Length; i++)
            ranks[i] = scores[i].rank;
        return ranks;
    }

    [Test]
    public void TheOfflinePlatform()
    {
        Social.Active = new LocalSocialPlatform();
        bool called = false;
        TestLog.Begin();
        Social.LoadAchievements(list => called = true);
        TestLog.End();
        Assert.IsFalse(called, "no answer before sign-in");
        Assert.AreEqual(1, TestLog.Messages().Length);

        bool? signedIn = null;
        Social.localUser.Authenticate(ok => signedIn = ok);
        Assert.AreEqual(true, signedIn);
        Assert.AreSame(Social.localUser, new LocalSocialPlatform().localUser, "one local user for every instance");

        IScore[] scores = null;
        Social.LoadScores("Leaderboard01", list => scores = list);
        CollectionAssert.AreEqual(new long[] { 300, 255, 55, 10 }, Values(scores));
        CollectionAssert.AreEqual(new[] { 1, 2, 3, 4 }, Ranks(scores));

        bool? reported = null;
        Social.ReportScore(400, "Leaderboard01", ok => reported = ok);
        Assert.AreEqual(true, reported);
        Social.LoadScores("Leaderboard01", list => scores = list);
        CollectionAssert.AreEqual(new long[] { 300, 255, 55, 10, 400 }, Values(scores));
        CollectionAssert.AreEqual(new[] { 2, 3, 4, 5, 1 }, Ranks(scores));

        ILeaderboard board = Social.CreateLeaderboard();
        board.id = "Leaderboard01";
        board.LoadScores(ok => reported = ok);
        Assert.AreEqual(5u, board.maxRange);
        Assert.AreEqual(400, board.localUserScore.value);
        Assert.IsFalse(board.loading);

        TestLog.Begin();
        Social.ReportScore(1, "nowhere", ok => reported = ok);
        IScore[] none = null;
        Social.LoadScores("nowhere", list => none = list);
        TestLog.End();
        Assert.AreEqual(false, reported);
        Assert.AreEqual(0, none.Length);
        Assert.AreEqual(2, TestLog.Messages().Length);

        // Progress: a described achievement is added, a lower percentage
        // skips the stored one.
        Social.ReportProgress("Achievement01", 100, ok => reported = ok);
        Social.ReportProgress("Achievement01", 50, ok => reported = ok);
        IAchievement[] achievements = null;
        Social.LoadAchievements(list => achievements = list);
        Assert.AreEqual(2, achievements.Length);
        Assert.IsTrue(achievements[0].completed);
        Assert.IsFalse(achievements[1].completed);

        Social.localUser.Authenticate(null);
        Social.localUser.LoadFriends(null);
        Assert.AreEqual(6, Social.localUser.friends.Length, "each sign-in appends the test data again");
    }
}
