using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using KavraEngine.SocialPlatforms.Impl;

// Game Center as the engine reaches it. Requests return at once; the engine
// answers by calling the static methods below by name, during the request or
// later (one queued answer per frame). Each kind of request has one pending
// callback, which every later answer of that kind reaches.
namespace KavraEngine.SocialPlatforms.GameCenter
{
    public struct GcUserProfileData
    {
        public string userName;
        public string userID;
        public int isFriend;
        public Texture2D image;

        public UserProfile ToUserProfile() { return new UserProfile(userName, userID, isFriend == 1, UserState.Offline, image); }
    }

    public struct GcAchievementDescriptionData
    {
        public string m_Identifier;
        public string m_Title;
        public Texture2D m_Image;
        public string m_AchievedDescription;
        public string m_UnachievedDescription;
        public int m_Hidden;
        public int m_Points;

        public AchievementDescription ToAchievementDescription()
        {
            return new AchievementDescription(m_Identifier, m_Title, m_Image, m_AchievedDescription, m_UnachievedDescription,
                                              m_Hidden != 0, m_Points);
        }
    }

    public struct GcAchievementData
    {
        public string m_Identifier;
        public double m_PercentCompleted;
        public int m_Completed;
        public int m_Hidden;
        public int m_LastReportedDate;

        public Achievement ToAchievement()
        {
            return new Achievement(m_Identifier, m_PercentCompleted, m_Completed != 0, m_Hidden != 0,
                                   GameCenterPlatform.SecondsSince1970(m_LastReportedDate));
        }
    }

    public struct GcScoreData
    {
        public string m_Category;
        public int m_ValueLow;
        public int m_ValueHigh;
        public int m_Date;
        public string m_FormattedValue;
        public string m_PlayerID;
        public int m_Rank;

        // The low word is unsigned.
        public Score ToScore()
        {
            long value = ((long)m_ValueHigh << 32) + (long)(uint)m_ValueLow;
            return new Score(m_Category, value, m_PlayerID, GameCenterPlatform.SecondsSince1970(m_Date), m_FormattedValue, m_Rank);
        }
    }

    public class GameCenterPlatform : ISocialPlatform
    {
        static Action<bool> s_AuthenticateCallback;
        static Action<bool> s_FriendsCallback;
        static Action<IAchievementDescription[]> s_DescriptionsCallback;
        static Action<IAchievement[]> s_AchievementsCallback;
        static Action<bool> s_ProgressCallback;
        static Action<bool> s_ScoreCallback;
        static Action<IScore[]> s_ScoresCallback;
        static Action<bool> s_LeaderboardCallback;
        static Action<IUserProfile[]> s_UsersCallback;
        static AchievementDescription[] s_DescriptionCache = new AchievementDescription[0];
        static UserProfile[] s_Friends = new UserProfile[0];
        static UserProfile[] s_Users = new UserProfile[0];
        static Action<bool> s_ResetCallback;
        static LocalUser s_LocalUser;
        static List<GcLeaderboard> s_LeaderboardRequests = new List<GcLeaderboard>();

        static readonly DateTime s_Epoch = new DateTime(1970, 1, 1, 0, 0, 0, 0);

        public ILocalUser localUser
        {
            get
            {
                if (s_LocalUser == null)
                    s_LocalUser = new LocalUser();
                if (Internal_Authenticated() && s_LocalUser.id == UserProfile.DefaultID)
                    PopulateLocalUser();
                return s_LocalUser;
            }
        }

        // The callback is stored before the engine is asked: it may answer
        // during the call.
        public void Authenticate(ILocalUser user, Action<bool> callback)
        {
            s_AuthenticateCallback = callback;
            Internal_Authenticate();
        }

        public void LoadFriends(ILocalUser user, Action<bool> callback)
        {
            s_FriendsCallback = callback;
            Internal_LoadFriends();
        }

        public void LoadUsers(string[] userIDs, Action<IUserProfile[]> callback)
        {
            if (!VerifyUser())
            {
                if (callback != null)
                    callback(new UserProfile[0]);
                return;
            }
            s_UsersCallback = callback;
            Internal_LoadUsers(userIDs);
        }

        public void ReportProgress(string id, double progress, Action<bool> callback)
        {
            if (!VerifyUser())
            {
                if (callback != null)
                    callback(false);
                return;
            }
            s_ProgressCallback = callback;
            Internal_ReportProgress(id, progress);
        }

        public void LoadAchievementDescriptions(Action<IAchievementDescription[]> callback)
        {
            if (!VerifyUser())
            {
                if (callback != null)
                    callback(new AchievementDescription[0]);
                return;
            }
            s_DescriptionsCallback = callback;
            Internal_LoadAchievementDescriptions();
        }

        public void LoadAchievements(Action<IAchievement[]> callback)
        {
            if (!VerifyUser())
            {
                if (callback != null)
                    callback(new Achievement[0]);
                return;
            }
            s_AchievementsCallback = callback;
            Internal_LoadAchievements();
        }

        public IAchievement CreateAchievement() { return new Achievement(); }

        public void ReportScore(long score, string board, Action<bool> callback)
        {
            if (!VerifyUser())
            {
                if (callback != null)
                    callback(false);
                return;
            }
            s_ScoreCallback = callback;
            Internal_ReportScore(score, board);
        }

        public void LoadScores(string category, Action<IScore[]> callback)
        {
            if (!VerifyUser())
            {
                if (callback != null)
                    callback(new Score[0]);
                return;
            }
            s_ScoresCallback = callback;
            Internal_LoadScores(category);
        }

        public ILeaderboard CreateLeaderboard() { return new Leaderboard(); }

        public void ShowAchievementsUI() { Internal_ShowAchievementsUI(); }
        public void ShowLeaderboardUI() { Internal_ShowLeaderboardUI(); }

        public void LoadScores(ILeaderboard board, Action<bool> callback)
        {
            if (!VerifyUser())
            {
                if (callback != null)
                    callback(false);
                return;
            }
            s_LeaderboardCallback = callback;
            Leaderboard leaderboard = (Leaderboard)board;
            GcLeaderboard request = new GcLeaderboard(leaderboard);
            s_LeaderboardRequests.Add(request);
            string[] filter = leaderboard.GetUserFilter();
            if (filter != null && filter.Length > 0)
                request.Internal_LoadScoresWithUsers(leaderboard.id, (int)leaderboard.timeScope, filter);
            else
                request.Internal_LoadScores(leaderboard.id, leaderboard.range.from, leaderboard.range.count,
                                            (int)leaderboard.userScope, (int)leaderboard.timeScope);
        }

        // The oldest request of this very leaderboard answers.
        public bool GetLoading(ILeaderboard board)
        {
            if (!VerifyUser())
                return false;
            foreach (GcLeaderboard request in s_LeaderboardRequests)
            {
                if (request.Contains((Leaderboard)board))
                    return request.Loading();
            }
            return false;
        }

        public static void ResetAllAchievements(Action<bool> callback)
        {
            s_ResetCallback = callback;
            Internal_ResetAllAchievements();
        }
        public static void ShowDefaultAchievementCompletionBanner(bool value) { Internal_ShowDefaultAchievementBanner(value); }
        public static void ShowLeaderboardUI(string leaderboardID, TimeScope timeScope)
        {
            Internal_ShowSpecificLeaderboardUI(leaderboardID, (int)timeScope);
        }

        // Refused requests still answer; a missing callback is no error.
        bool VerifyUser()
        {
            if (localUser.authenticated)
                return true;
            Debug.Log("Not authenticated to Game Center: sign in first.");
            return false;
        }

        static void PopulateLocalUser()
        {
            if (s_LocalUser == null)
                s_LocalUser = new LocalUser();
            s_LocalUser.SetAuthenticated(Internal_Authenticated());
            s_LocalUser.SetUserName(Internal_UserName());
            s_LocalUser.SetUserID(Internal_UserID());
            s_LocalUser.SetUnderage(Internal_Underage());
            s_LocalUser.SetImage(Internal_UserImage());
        }

        // ---- answers of the engine, called by name

        static void AuthenticateCallbackWrapper(int result)
        {
            if (s_AuthenticateCallback == null)
                return;
            PopulateLocalUser();
            s_AuthenticateCallback(result == 1);
        }

        static void ClearFriends(int size) { SafeClearArray(ref s_Friends, size); }
        static void SetFriends(GcUserProfileData data, int index) { AddToArray(data, ref s_Friends, index); }
        static void SetFriendImage(Texture2D texture, int index) { SafeSetUserImage(ref s_Friends, texture, index); }
        static void TriggerFriendsCallbackWrapper(int result)
        {
            if (s_Friends != null)
            {
                if (s_LocalUser == null)
                    s_LocalUser = new LocalUser();
                s_LocalUser.SetFriendList(s_Friends);
            }
            if (s_FriendsCallback != null)
                s_FriendsCallback(result == 1);
        }

        static void ClearUsers(int size) { SafeClearArray(ref s_Users, size); }
        static void SetUser(GcUserProfileData data, int index) { AddToArray(data, ref s_Users, index); }
        static void SetUserImage(Texture2D texture, int index) { SafeSetUserImage(ref s_Users, texture, index); }
        static void TriggerUsersCallbackWrapper()
        {
            if (s_UsersCallback != null)
                s_UsersCallback(s_Users);
        }

        static void ClearAchievementDescriptions(int size)
        {
            if (size < 0)
                size = 0;
            if (s_DescriptionCache == null || s_DescriptionCache.Length != size)
                s_DescriptionCache = new AchievementDescription[size];
        }
        static void SetAchievementDescription(GcAchievementDescriptionData data, int index)
        {
            if (s_DescriptionCache == null || index < 0 || index >= s_DescriptionCache.Length)
            {
                Debug.Log("Achievement description index " + index + " is outside the received descriptions.");
                return;
            }
            s_DescriptionCache[index] = data.ToAchievementDescription();
        }
        static void SetAchievementDescriptionImage(Texture2D texture, int index)
        {
            if (s_DescriptionCache == null || index < 0 || index >= s_DescriptionCache.Length ||
                s_DescriptionCache[index] == null)
            {
                Debug.Log("Achievement description index " + index + " is outside the received descriptions.");
                return;
            }
            s_DescriptionCache[index].SetImage(texture);
        }
        static void TriggerAchievementDescriptionCallback()
        {
            if (s_DescriptionsCallback == null || s_DescriptionCache == null)
                return;
            if (s_DescriptionCache.Length == 0)
                Debug.Log("No achievement descriptions returned");
            s_DescriptionsCallback(s_DescriptionCache);
        }

        static void AchievementCallbackWrapper(GcAchievementData[] result)
        {
            if (s_AchievementsCallback == null)
                return;
            if (result == null)
                result = new GcAchievementData[0];
            if (result.Length == 0)
                Debug.Log("No achievements returned");
            Achievement[] achievements = new Achievement[result.Length];
            for (int i = 0; i < result.Length; i++)
                achievements[i] = result[i].ToAchievement();
            s_AchievementsCallback(achievements);
        }

        static void ProgressCallbackWrapper(bool success)
        {
            if (s_ProgressCallback != null)
                s_ProgressCallback(success);
        }
        static void ScoreCallbackWrapper(bool success)
        {
            if (s_ScoreCallback != null)
                s_ScoreCallback(success);
        }
        static void ScoreLoaderCallbackWrapper(GcScoreData[] result)
        {
            if (s_ScoresCallback == null)
                return;
            if (result == null)
                result = new GcScoreData[0];
            Score[] scores = new Score[result.Length];
            for (int i = 0; i < result.Length; i++)
                scores[i] = result[i].ToScore();
            s_ScoresCallback(scores);
        }
        static void LeaderboardCallbackWrapper(bool success)
        {
            if (s_LeaderboardCallback != null)
                s_LeaderboardCallback(success);
        }
        static void TriggerResetAchievementCallback(bool result)
        {
            if (s_ResetCallback != null)
                s_ResetCallback(result);
        }

        // ---- receiving arrays

        // An array of the right size keeps its entries until overwritten.
        static void SafeClearArray(ref UserProfile[] array, int size)
        {
            if (size < 0)
                size = 0;
            if (array == null || array.Length != size)
                array = new UserProfile[size];
        }

        static void AddToArray(GcUserProfileData data, ref UserProfile[] array, int index)
        {
            if (array == null || index < 0 || index >= array.Length)
            {
                Debug.Log("Profile index " + index + " is outside the received profiles.");
                return;
            }
            array[index] = data.ToUserProfile();
        }

        static void SafeSetUserImage(ref UserProfile[] array, Texture2D texture, int index)
        {
            if (array == null || index < 0 || index >= array.Length || array[index] == null)
            {
                Debug.Log("Failed to set the user image: index " + index + " is outside the received profiles.");
                Debug.Log("The image is dropped.");
                return;
            }
            array[index].SetImage(texture);
        }

        internal static DateTime SecondsSince1970(int seconds) { return s_Epoch.AddSeconds(seconds); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Authenticate();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool Internal_Authenticated();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string Internal_UserName();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string Internal_UserID();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool Internal_Underage();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Texture2D Internal_UserImage();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_LoadFriends();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_LoadAchievementDescriptions();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_LoadAchievements();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_ReportProgress(string id, double progress);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_ReportScore(long score, string category);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_LoadScores(string category);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_ShowAchievementsUI();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_ShowLeaderboardUI();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_LoadUsers(string[] userIds);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_ResetAllAchievements();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_ShowDefaultAchievementBanner(bool value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_ShowSpecificLeaderboardUI(string leaderboardID, int timeScope);
    }

    // One leaderboard request; the engine keeps it until Dispose. Sequential:
    // the engine's record pointer must stay the first field.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GcLeaderboard
    {
        IntPtr m_InternalLeaderboard;
        Leaderboard m_GenericLeaderboard;

        internal GcLeaderboard(Leaderboard board) { m_GenericLeaderboard = board; }
        ~GcLeaderboard() { Dispose(); }

        internal bool Contains(Leaderboard board) { return ReferenceEquals(m_GenericLeaderboard, board); }

        // ---- answers of the engine, called by name
        internal void SetScores(GcScoreData[] scoreDatas)
        {
            if (m_GenericLeaderboard == null || scoreDatas == null)
                return;
            Score[] scores = new Score[scoreDatas.Length];
            for (int i = 0; i < scoreDatas.Length; i++)
                scores[i] = scoreDatas[i].ToScore();
            m_GenericLeaderboard.SetScores(scores);
        }
        internal void SetLocalScore(GcScoreData scoreData)
        {
            if (m_GenericLeaderboard != null)
                m_GenericLeaderboard.SetLocalUserScore(scoreData.ToScore());
        }
        internal void SetMaxRange(uint maxRange)
        {
            if (m_GenericLeaderboard != null)
                m_GenericLeaderboard.SetMaxRange(maxRange);
        }
        internal void SetTitle(string title)
        {
            if (m_GenericLeaderboard != null)
                m_GenericLeaderboard.SetTitle(title);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void Internal_LoadScores(string category, int from, int count, int userScope, int timeScope);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void Internal_LoadScoresWithUsers(string category, int timeScope, string[] userIDs);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern bool Loading();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Dispose();
    }
}
