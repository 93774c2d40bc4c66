using System;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // A preference write the store refused.
    public sealed class PlayerPrefsWriteException : Exception
    {
        public PlayerPrefsWriteException(string error) : base(error) {}
    }

    // Typed preferences kept across runs. A key with '@' names the same
    // preference as the key with '_' in its place; reading a value of
    // another kind gives the default.
    public sealed class PlayerPrefs
    {
        const string WriteFailed = "Could not store preference value";

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool TrySetInt(string key, int value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool TrySetFloat(string key, float value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool TrySetSetString(string key, string value);

        public static void SetInt(string key, int value)
        {
            if (!TrySetInt(key, value))
                throw new PlayerPrefsWriteException(WriteFailed);
        }
        public static void SetFloat(string key, float value)
        {
            if (!TrySetFloat(key, value))
                throw new PlayerPrefsWriteException(WriteFailed);
        }
        public static void SetString(string key, string value)
        {
            if (!TrySetSetString(key, value))
                throw new PlayerPrefsWriteException(WriteFailed);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetInt(string key, int defaultValue);
        public static int GetInt(string key) { return GetInt(key, 0); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GetFloat(string key, float defaultValue);
        public static float GetFloat(string key) { return GetFloat(key, 0.0f); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string GetString(string key, string defaultValue);
        public static string GetString(string key) { return GetString(key, ""); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool HasKey(string key);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DeleteKey(string key);
        // Every key of the store, whoever wrote it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DeleteAll();
        // Writes pending changes to storage now.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Save();
    }
}
