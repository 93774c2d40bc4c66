using System;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // The download cache of asset bundles fetched with WWW.LoadFromCacheOrDownload.
    public sealed class Caching
    {
        public static extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // False while the cache folder is still being scanned.
        public static extern bool ready { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern long spaceFree { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern long spaceOccupied { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static long spaceAvailable { get { return spaceFree; } }
        public static long spaceUsed { get { return spaceOccupied; } }
        public static extern long maximumAvailableDiskSpace { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // Seconds an unused entry is kept; at most 150 days.
        public static extern int expirationDelay { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // Every cache folder with its used bytes and expiry time.
        public static CacheIndex[] index
        {
            get
            {
                string[] names = INTERNAL_GetCacheNames();
                long[] used = INTERNAL_GetCacheNumbers(false);
                long[] expires = INTERNAL_GetCacheNumbers(true);
                CacheIndex[] result = new CacheIndex[names.Length];
                for (int i = 0; i < names.Length; ++i)
                {
                    result[i].name = names[i];
                    result[i].bytesUsed = (int)Math.Min(used[i], int.MaxValue);
                    result[i].expires = (int)expires[i];
                }
                return result;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool CleanCache();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool CleanNamedCache(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsVersionCached(string url, int version);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool MarkAsUsed(string url, int version);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetNoBackupFlag(string url, int version);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ResetNoBackupFlag(string url, int version);
        // Not backed by the cache.
        public static bool DeleteFromCache(string url) { return false; }
        public static int GetVersionFromCache(string url) { return -1; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string[] INTERNAL_GetCacheNames();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern long[] INTERNAL_GetCacheNumbers(bool expires);
    }
}
