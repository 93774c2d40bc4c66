using System;
using System.Runtime.CompilerServices;

// Game Center as the engine reaches it. Requests return at once; the engine
// answers by calling the static methods below by name, during the request or
// later (one queued answer per frame). Each kind of request has one pending
// callback, which every answer of that kind reaches.
namespace KavraEngine.SocialPlatforms.GameCenter
{
    public struct GcUserProfileData
    {
        public string userName;
        public string userID;
        public int isFriend;
        public Texture2D image;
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
    }

    public struct GcAchievementData
    {
        public string m_Identifier;
        public double m_PercentCompleted;
        public int m_Completed;
        public int m_Hidden;
        public int m_LastReportedDate;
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
    }

    public class GameCenterPlatform
    {
        static Action<bool> s_AuthenticateCallback;
        static Action<bool> s_FriendsCallback;
        static Action<GcAchievementDescriptionData[]> s_DescriptionsCallback;
        static Action<GcAchievementData[]> s_AchievementsCallback;
        static Action<bool> s_ProgressCallback;
        static Action<bool> s_ScoreCallback;
        static Action<GcScoreData[]> s_ScoresCallback;
        static Action<bool> s_LeaderboardCallback;
        static Action<GcUserProfileData[]> s_UsersCallback;
        static GcAchievementDescriptionData[] s_DescriptionCache = new GcAchievementDescriptionData[0];
        static GcUserProfileData[] s_Users = new GcUserProfileData[0];
        static Action<bool> s_ResetCallback;

        // The callback is stored first: the engine may answer during the call.
        public static void Authenticate(Action<bool> callback)
        {
            s_AuthenticateCallback = callback;
            Internal_Authenticate();
        }
        public static void LoadFriends(Action<bool> callback)
        {
            s_FriendsCallback = callback;
            Internal_LoadFriends();
        }
        public static void LoadAchievementDescriptions(Action<GcAchievementDescriptionData[]> callback)
        {
            s_DescriptionsCallback = callback;
            Internal_LoadAchievementDescriptions();
        }
        public static void LoadAchievements(Action<GcAchievementData[]> callback)
        {
            s_AchievementsCallback = callback;
            Internal_LoadAchievements();
        }
        public static void ReportProgress(string id, double progress, Action<bool> callback)
        {
            s_ProgressCallback = callback;
            Internal_ReportProgress(id, progress);
        }
        public static void ReportScore(long score, string board, Action<bool> callback)
        {
            s_ScoreCallback = callback;
            Internal_ReportScore(score, board);
        }
        public static void LoadScores(string category, Action<GcScoreData[]> callback)
        {
            s_ScoresCallback = callback;
            Internal_LoadScores(category);
        }
        public static void LoadUsers(string[] userIDs, Action<GcUserProfileData[]> callback)
        {
            s_UsersCallback = callback;
            Internal_LoadUsers(userIDs);
        }
        public static void ResetAllAchievements(Action<bool> callback)
        {
            s_ResetCallback = callback;
            Internal_ResetAllAchievements();
        }
        public static void ShowAchievementsUI() { Internal_ShowAchievementsUI(); }
        public static void ShowLeaderboardUI() { Internal_ShowLeaderboardUI(); }
        public static void ShowLeaderboardUI(string leaderboardID, int timeScope)
        {
            Internal_ShowSpecificLeaderboardUI(leaderboardID, timeScope);
        }
        public static void ShowDefaultAchievementCompletionBanner(bool value) { Internal_ShowDefaultAchievementBanner(value); }
        public static bool authenticated { get { return Internal_Authenticated(); } }
        public static string userName { get { return Internal_UserName(); } }
        public static string userID { get { return Internal_UserID(); } }
        public static bool underage { get { return Internal_Underage(); } }
        public static Texture2D userImage { get { return Internal_UserImage(); } }

        static void AuthenticateCallbackWrapper(int result)
        {
            if (s_AuthenticateCallback != null)
                s_AuthenticateCallback(result == 1);
        }
        static void ClearFriends(int size) {}
        static void TriggerFriendsCallbackWrapper(int result)
        {
            if (s_FriendsCallback != null)
                s_FriendsCallback(result == 1);
        }
        static void ClearUsers(int size)
        {
            if (s_Users == null || s_Users.Length != size)
                s_Users = new GcUserProfileData[size];
        }
        static void TriggerUsersCallbackWrapper()
        {
            if (s_UsersCallback != null)
                s_UsersCallback(s_Users);
        }
        static void ClearAchievementDescriptions(int size)
        {
            if (s_DescriptionCache == null || s_DescriptionCache.Length != size)
                s_DescriptionCache = new GcAchievementDescriptionData[size];
        }
        static void TriggerAchievementDescriptionCallback()
        {
            if (s_DescriptionsCallback != null && s_DescriptionCache != null)
                s_DescriptionsCallback(s_DescriptionCache);
        }
        static void AchievementCallbackWrapper(GcAchievementData[] result)
        {
            if (s_AchievementsCallback != null)
                s_AchievementsCallback(result);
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
            if (s_ScoresCallback != null)
                s_ScoresCallback(result);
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

        internal static void SetLeaderboardCallback(Action<bool> callback) { s_LeaderboardCallback = callback; }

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

    // One leaderboard request; the engine keeps it until Dispose.
    public sealed class GcLeaderboard
    {
        IntPtr m_InternalLeaderboard;

        ~GcLeaderboard() { Dispose(); }

        public void LoadScores(string category, int from, int count, int userScope, int timeScope, Action<bool> callback)
        {
            GameCenterPlatform.SetLeaderboardCallback(callback);
            Internal_LoadScores(category, from, count, userScope, timeScope);
        }
        public void LoadScores(string category, int timeScope, string[] userIDs, Action<bool> callback)
        {
            GameCenterPlatform.SetLeaderboardCallback(callback);
            Internal_LoadScoresWithUsers(category, timeScope, userIDs);
        }
        public bool loading { get { return Loading(); } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_LoadScores(string category, int from, int count, int userScope, int timeScope);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_LoadScoresWithUsers(string category, int timeScope, string[] userIDs);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool Loading();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Dispose();
    }
}
