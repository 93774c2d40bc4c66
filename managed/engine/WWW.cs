using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Runtime.CompilerServices;
using System.Text;

namespace KavraEngine
{
    // A download: "file://" URLs from disk, http and https through the
    // network, other URLs from the host's in-process feeder.
    public sealed class WWW : IDisposable
    {
        IntPtr m_Ptr;

        const string StatusKey = "STATUS";

        WWW(IntPtr download) { m_Ptr = download; }

        public WWW(string url) { m_Ptr = INTERNAL_CreateRequest(url, null, null); }

        public WWW(string url, WWWRequestForm form)
        {
            if (form == null)
                throw new ArgumentNullException("form");
            string[] flattened = FlattenTableHeaders(form.headers);
            m_Ptr = INTERNAL_CreateRequest(url, form.data, flattened);
        }

        public WWW(string url, byte[] postData) { m_Ptr = INTERNAL_CreateRequest(url, postData, null); }

        public WWW(string url, byte[] postData, Hashtable headers)
        {
            m_Ptr = INTERNAL_CreateRequest(url, postData, FlattenTableHeaders(headers));
        }

        public WWW(string url, byte[] postData, Dictionary<string, string> headers)
        {
            m_Ptr = INTERNAL_CreateRequest(url, postData, FlattenDictionaryHeaders(headers));
        }

        // An asset bundle through the download cache: loaded from the cache
        // when this URL and version are there, else downloaded into it.
        public static WWW LoadFromCacheOrDownload(string url, int version, uint crc)
        {
            return new WWW(INTERNAL_CreateCached(url, version, crc));
        }
        public static WWW LoadFromCacheOrDownload(string url, int version) { return LoadFromCacheOrDownload(url, version, 0); }

        // The fixed protocol texts of requests are 7-bit ASCII.
        public static Encoding DefaultEncoding { get { return Encoding.ASCII; } }

        internal static string[] FlattenTableHeaders(Hashtable headers)
        {
            if (headers == null)
                return null;
            string[] result = new string[headers.Count * 2];
            int i = 0;
            IDictionaryEnumerator entries = headers.GetEnumerator();
            try
            {
                while (entries.MoveNext())
                {
                    result[i++] = entries.Key.ToString();
                    result[i++] = entries.Value.ToString();
                }
            }
            finally
            {
                IDisposable disposable = entries as IDisposable;
                if (disposable != null)
                    disposable.Dispose();
            }
            return result;
        }

        internal static string[] FlattenDictionaryHeaders(Dictionary<string, string> headers)
        {
            if (headers == null)
                return null;
            string[] result = new string[headers.Count * 2];
            int i = 0;
            foreach (KeyValuePair<string, string> entry in headers)
            {
                result[i++] = entry.Key;
                result[i++] = entry.Value;
            }
            return result;
        }

        public bool isDone { get { return INTERNAL_IsDone(Checked()); } }
        public float progress { get { return INTERNAL_GetProgress(Checked()); } }
        public float uploadProgress { get { return INTERNAL_GetUploadProgress(Checked()); } }
        public int bytesDownloaded { get { return INTERNAL_GetBytesDownloaded(Checked()); } }
        // Zero until done.
        public int size { get { return INTERNAL_GetSize(Checked()); } }
        // Null when there is none.
        public string error { get { return INTERNAL_GetError(Checked()); } }
        public string url { get { return INTERNAL_GetURL(Checked()); } }
        // A new array; empty until done.
        public byte[] bytes { get { return INTERNAL_GetBytes(Checked()); } }
        public string responseHeadersString { get { return INTERNAL_GetResponseHeaders(Checked()); } }
        public int threadPriority
        {
            get { return INTERNAL_GetThreadPriority(Checked()); }
            set { INTERNAL_SetThreadPriority(Checked(), value); }
        }
        // Waits for the download when it has not finished.
        public AssetBundle assetBundle { get { return INTERNAL_GetAssetBundle(Checked()); } }

        public string text
        {
            get
            {
                if (!isDone)
                    throw new KavraException("WWW is not ready downloading yet");
                byte[] data = bytes;
                if (data == null)
                    return null;
                return GetTextEncoding().GetString(data, 0, data.Length);
            }
        }
        public string data { get { return text; } }

        public Dictionary<string, string> responseHeaders
        {
            get
            {
                if (!isDone)
                    throw new KavraException("WWW is not finished downloading yet");
                return ParseResponseHeaders(responseHeadersString);
            }
        }

        // A new texture from the downloaded image, or an empty one before
        // the download is done.
        public Texture2D texture { get { return GetTexture(false); } }
        public Texture2D textureNonReadable { get { return GetTexture(true); } }

        Texture2D GetTexture(bool markNonReadable)
        {
            byte[] data = bytes;
            if (data == null)
                return null;
            Texture2D texture = new Texture2D(2, 2);
            if (data.Length != 0)
                texture.LoadImage(data);
            if (markNonReadable)
                texture.Apply(false, true);
            return texture;
        }

        public void LoadImageIntoTexture(Texture2D tex)
        {
            if (tex == null)
                throw new ArgumentNullException("tex");
            if (!isDone)
                return;
            byte[] data = bytes;
            if (data != null && data.Length != 0)
                tex.LoadImage(data);
        }

        // Such files are only loaded by the web player.
        public void LoadKavraWeb()
        {
            if (isDone)
                Debug.Log("Requested loading kavra web file " + url + ". This will only be loaded in the web player.");
        }

        public static Texture2D TextureFromUrl(string url) { return new WWW(url).texture; }

        public static string GetURL(string url)
        {
            using (WWW download = new WWW(url))
                return download.isDone ? download.text : "";
        }

        internal static Dictionary<string, string> ParseResponseHeaders(string headerText)
        {
            if (headerText == null)
                throw new ArgumentException("The response header text is null.", "headerText");
            Dictionary<string, string> result = new Dictionary<string, string>();
            StringReader reader = new StringReader(headerText);
            bool first = true;
            string line;
            while ((line = reader.ReadLine()) != null)
            {
                if (first)
                {
                    first = false;
                    if (line.StartsWith("HTTP", StringComparison.Ordinal))
                    {
                        result[StatusKey] = line;
                        continue;
                    }
                }
                int split = line.IndexOf(": ", StringComparison.Ordinal);
                if (split == -1)
                    continue;
                result[line.Substring(0, split).ToUpperInvariant()] = line.Substring(split + 2);
            }
            return result;
        }

        Encoding GetTextEncoding()
        {
            string contentType;
            if (!responseHeaders.TryGetValue("CONTENT-TYPE", out contentType))
                return Encoding.UTF8;
            int charset = contentType.IndexOf("charset", StringComparison.OrdinalIgnoreCase);
            if (charset == -1)
                return Encoding.UTF8;
            int equals = contentType.IndexOf('=', charset);
            if (equals == -1)
                return Encoding.UTF8;
            // Cut at the next parameter first, so that a quoted name followed
            // by another parameter still loses its closing quote.
            string name = contentType.Substring(equals + 1);
            int semicolon = name.IndexOf(';');
            if (semicolon > -1)
                name = name.Substring(0, semicolon);
            // Quotes and blanks in any nesting: ' "ISO-8859-1" ' names ISO-8859-1.
            name = name.Trim(' ', '\t', '\r', '\n', '\'', '"');
            try
            {
                return Encoding.GetEncoding(name);
            }
            catch (Exception)
            {
                Debug.Log("Unsupported encoding: '" + name + "'; the text is decoded as UTF-8.");
                return Encoding.UTF8;
            }
        }

        public static string UrlEscape(string s) { return UrlEscape(s, Encoding.UTF8); }
        public static string UrlEscape(string s, Encoding e)
        {
            if (s == null)
                return null;
            if (s == "")
                return "";
            if (e == null)
                return null;
            return WWWTextCodec.UrlEncode(s, e);
        }

        public static string UrlUnescape(string s) { return UrlUnescape(s, Encoding.UTF8); }
        public static string UrlUnescape(string s, Encoding e)
        {
            if (s == null)
                return null;
            if (s.IndexOf('%') == -1 && s.IndexOf('+') == -1)
                return s;
            return WWWTextCodec.UrlDecode(s, e);
        }

        // Cancels a running download before releasing it.
        public void Dispose()
        {
            IntPtr download = m_Ptr;
            m_Ptr = IntPtr.Zero;
            if (download != IntPtr.Zero)
                INTERNAL_Destroy(download, true);
            GC.SuppressFinalize(this);
        }
        ~WWW()
        {
            IntPtr download = m_Ptr;
            m_Ptr = IntPtr.Zero;
            if (download != IntPtr.Zero)
                INTERNAL_Destroy(download, false);
        }

        IntPtr Checked()
        {
            if (m_Ptr == IntPtr.Zero)
                throw new NullReferenceException("WWW class has already been disposed.");
            return m_Ptr;
        }

        // Raises ArgumentException for a header that could split the request.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern IntPtr INTERNAL_CreateRequest(string url, byte[] postData, string[] headers);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern IntPtr INTERNAL_CreateCached(string url, int version, uint crc);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_IsDone(IntPtr download);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float INTERNAL_GetProgress(IntPtr download);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float INTERNAL_GetUploadProgress(IntPtr download);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int INTERNAL_GetBytesDownloaded(IntPtr download);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int INTERNAL_GetSize(IntPtr download);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string INTERNAL_GetError(IntPtr download);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string INTERNAL_GetURL(IntPtr download);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern byte[] INTERNAL_GetBytes(IntPtr download);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string INTERNAL_GetResponseHeaders(IntPtr download);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int INTERNAL_GetThreadPriority(IntPtr download);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_SetThreadPriority(IntPtr download, int priority);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern AssetBundle INTERNAL_GetAssetBundle(IntPtr download);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_Destroy(IntPtr download, bool cancel);
    }
}
