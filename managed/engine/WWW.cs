using System;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // A download. Only "file://" URLs and URLs the host serves in process
    // are reachable: the player has no network layer.
    public sealed class WWW : IDisposable
    {
        IntPtr m_Ptr;

        WWW(IntPtr download) { m_Ptr = download; }
        public WWW(string url) { m_Ptr = INTERNAL_Create(url); }

        // An asset bundle through the download cache: loaded from the cache
        // when this URL and version are there, else downloaded into it.
        public static WWW LoadFromCacheOrDownload(string url, int version, uint crc)
        {
            return new WWW(INTERNAL_CreateCached(url, version, crc));
        }
        public static WWW LoadFromCacheOrDownload(string url, int version) { return LoadFromCacheOrDownload(url, version, 0); }

        public bool isDone { get { return INTERNAL_IsDone(Checked()); } }
        public float progress { get { return INTERNAL_GetProgress(Checked()); } }
        // Null when there is none.
        public string error { get { return INTERNAL_GetError(Checked()); } }
        public string url { get { return INTERNAL_GetURL(Checked()); } }
        // Waits for the download when it has not finished.
        public AssetBundle assetBundle { get { return INTERNAL_GetAssetBundle(Checked()); } }

        public void Dispose()
        {
            if (m_Ptr != IntPtr.Zero)
                INTERNAL_Release(m_Ptr);
            m_Ptr = IntPtr.Zero;
            GC.SuppressFinalize(this);
        }
        ~WWW()
        {
            if (m_Ptr != IntPtr.Zero)
                INTERNAL_Release(m_Ptr);
        }

        IntPtr Checked()
        {
            if (m_Ptr == IntPtr.Zero)
                throw new ObjectDisposedException("WWW", "The download was disposed.");
            return m_Ptr;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern IntPtr INTERNAL_Create(string url);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern IntPtr INTERNAL_CreateCached(string url, int version, uint crc);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_IsDone(IntPtr download);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float INTERNAL_GetProgress(IntPtr download);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string INTERNAL_GetError(IntPtr download);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string INTERNAL_GetURL(IntPtr download);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern AssetBundle INTERNAL_GetAssetBundle(IntPtr download);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_Release(IntPtr download);
    }
}
