using KavraEngine;

// A script whose OnDestroy loads an asset while the loading thread may be
// reading from the same bundle.
public class LoadOnDestroy : MonoBehaviour
{
    public static AssetBundle bundle;
    public static string assetName;
    public static AssetBundleRequest request;

    public static void Open(byte[] bytes) { bundle = AssetBundle.CreateFromMemoryImmediate(bytes); }
    public static void Target(string name) { assetName = name; }
    public static bool StartLoad(string name)
    {
        request = bundle.LoadAsync(name, typeof(TextAsset));
        return request.isDone;
    }
    public static bool LoadDone(object unused) { return request.isDone; }
    public static string Close(object unused)
    {
        string last = request != null && request.asset != null ? ((TextAsset)request.asset).text : "null";
        request = null;
        bundle.Unload(true);
        bundle = null;
        return last;
    }

    void OnDestroy()
    {
        TextAsset text = bundle.Load(assetName, typeof(TextAsset)) as TextAsset;
        ProbeLog.Record("OnDestroy " + (text != null ? text.text : "null"));
    }
}
