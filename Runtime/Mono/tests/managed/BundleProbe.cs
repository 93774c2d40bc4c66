using System;
using KavraEngine;

// Asset bundles, cached downloads and the download cache as scripts use them.
public static class BundleProbe
{
    static AssetBundleCreateRequest s_Request;

    static string Describe(AssetBundle bundle)
    {
        TextAsset text = bundle.Load("GREETING", typeof(TextAsset)) as TextAsset;
        string result = bundle.Contains("greeting") + " " + (text != null ? text.text : "null") + " " + (bundle.mainAsset == text) + " " +
                        bundle.LoadAll(typeof(TextAsset)).Length + " " + (bundle.Load("greeting", typeof(Texture)) == null);
        bundle.Unload(true);
        return result + " " + (text == null);
    }

    public static string FromMemory(byte[] bytes)
    {
        AssetBundle bundle = AssetBundle.CreateFromMemoryImmediate(bytes);
        return bundle == null ? "no bundle" : Describe(bundle);
    }

    // An asset whose slice is empty needs no background work.
    public static string LoadAsync(byte[] bytes)
    {
        AssetBundle bundle = AssetBundle.CreateFromMemoryImmediate(bytes);
        AssetBundleRequest request = bundle.LoadAsync("Greeting", typeof(TextAsset));
        string result = request.isDone + " " + request.progress + " " + ((TextAsset)request.asset).text;
        bundle.Unload(true);
        return result;
    }

    public static string LoadWithoutType(byte[] bytes)
    {
        AssetBundle bundle = AssetBundle.CreateFromMemoryImmediate(bytes);
        try
        {
            bundle.Load("greeting", null);
            return "no exception";
        }
        catch (NullReferenceException)
        {
            return "NullReferenceException";
        }
        finally
        {
            bundle.Unload(true);
        }
    }

    public static bool StartRequest(byte[] bytes)
    {
        s_Request = AssetBundle.CreateFromMemory(bytes);
        return s_Request.isDone;
    }

    public static bool RequestDone(object unused) { return s_Request.isDone; }

    public static string FinishRequest(object unused)
    {
        string result = s_Request.progress + " " + Describe(s_Request.assetBundle);
        s_Request = null;
        return result;
    }

    public static string Cached(string url)
    {
        WWW www = WWW.LoadFromCacheOrDownload(url, 3);
        AssetBundle bundle = www.assetBundle;
        string result = (bundle != null) + " " + www.isDone + " " + Caching.IsVersionCached(url, 3) + " " + (Caching.spaceOccupied > 0) + " [" + www.error + "]";
        if (bundle != null)
            result += " " + Describe(bundle);
        www.Dispose();
        return result;
    }

    public static string Settings(object unused)
    {
        Caching.expirationDelay = 12960001;
        string result = Caching.expirationDelay + " " + Caching.enabled + " " + Caching.ready + " " + Caching.index.Length + " " + Caching.GetVersionFromCache("x");
        Caching.enabled = false;
        result += " " + Caching.enabled;
        Caching.enabled = true;
        Caching.maximumAvailableDiskSpace = 1000;
        result += " " + Caching.maximumAvailableDiskSpace + " " + (Caching.spaceFree <= 1000) + " " + Caching.CleanCache();
        Caching.maximumAvailableDiskSpace = long.MaxValue;
        return result;
    }
}
